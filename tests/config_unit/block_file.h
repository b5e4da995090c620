// Shared helpers of the block tests: a configuration file in a temporary folder, the save-and-load
// round trip through it, and byte buffers built from (offset, bytes) pieces.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "config/config_block.h"
#include "config/file_io.h"

namespace ondrel::unit_test {

class TempConfigFile {
public:
    TempConfigFile() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("ondrel-blocks-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "site.cfg").string();
    }
    ~TempConfigFile() { std::filesystem::remove_all(dir_); }
    const std::string& path() const { return path_; }
    std::string contents() const {
        std::string s;
        read_whole_file(path_, s);
        return s;
    }

private:
    std::filesystem::path dir_;
    std::string path_;
};

// Writes the block into a newly created file and reads it back into `into`.
inline void save_and_load(ConfigBlock& block, ConfigBlock& into, const TempConfigFile& file) {
    ConfigFileHandle h;
    ASSERT_TRUE(create_config_file(file.path(), h));
    ASSERT_TRUE(save_block(block, h, file.path(), false));
    close_config_file(h);
    ASSERT_TRUE(open_for_update(file.path(), h));
    load_block(into, h);
    close_config_file(h);
}

// A zero buffer of the given size with the pieces written at their offsets.
inline Bytes bytes_with(std::size_t size, std::initializer_list<std::pair<std::size_t, Bytes>> pieces) {
    Bytes b(size, 0);
    for (const auto& [offset, piece] : pieces) std::copy(piece.begin(), piece.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
    return b;
}

inline Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace ondrel::unit_test
