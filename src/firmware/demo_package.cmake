# The application carries its firmware package at the end of its own executable: after every link the
# demo package is appended to build/ondrel (an earlier one is replaced). Installing keeps it: the
# installed copy gets the package again after any stripping.
if(TARGET ondrel AND TARGET ondrel-make-package)
  add_dependencies(ondrel ondrel-make-package)
  # A changed package maker relinks ondrel, so the package it carries is always the maker's current one.
  set_property(TARGET ondrel APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:ondrel-make-package>)
  add_custom_command(TARGET ondrel POST_BUILD
    COMMAND $<TARGET_FILE:ondrel-make-package> --demo --append-to $<TARGET_FILE:ondrel>
    COMMENT "Appending the firmware package to ondrel")
  install(TARGETS ondrel RUNTIME DESTINATION bin)
  install(CODE "execute_process(COMMAND \"$<TARGET_FILE:ondrel-make-package>\" --demo --append-to
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:ondrel>\" RESULT_VARIABLE _r)
                if(NOT _r EQUAL 0)
                  message(FATAL_ERROR \"the firmware package could not be appended to the installed ondrel\")
                endif()")
endif()
