// The file an export writes, from the path the operator chose.
#pragma once

#include <optional>
#include <string>

namespace ondrel {

// The chosen path with its file name cut before the file name's first full stop and ".cfg" appended
// ("a.b.cfg" and "a.txt" both give "a.cfg"); full stops in folder names are kept. nullopt for a path of
// two characters or fewer, or a file name with nothing before its first full stop.
std::optional<std::string> config_export_path(const std::string& chosen);

}  // namespace ondrel
