// A file written where none may be yet (a site file's dated backup, a copy kept aside) appears under
// its name whole or not at all: a writer stopped part-way leaves nothing under the name, and the next
// writer takes the name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/file_io.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

TEST(NewFile, AWriterKilledPartWayLeavesNoCopyUnderTheName) {
    testing::TempFolder dir;
    const std::string stem = dir.path() + "Alpha_20240101_120000_000";
    const std::string content(256 * 1024, 'x');
    // The writer is a process of its own, killed by the file-size limit in the middle of the copy.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const struct rlimit size_limit {64 * 1024, 64 * 1024};
        const struct rlimit no_core {0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::setrlimit(RLIMIT_FSIZE, &size_limit);
        ::signal(SIGXFSZ, SIG_DFL);
        write_numbered_copy(stem, ".cfg", content.data(), content.size());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer was not stopped part-way";
    EXPECT_FALSE(file_exists(stem + ".cfg")) << "a part of the copy stands under its name";

    const auto written = write_numbered_copy(stem, ".cfg", content.data(), content.size());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, stem + ".cfg");
    std::string back;
    ASSERT_TRUE(read_whole_file(*written, back));
    EXPECT_EQ(back, content);
    EXPECT_EQ(write_new_file(*written, "y", 1), NewFileResult::Exists);
}

}  // namespace
}  // namespace ondrel
