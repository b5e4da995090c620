// Temporary files and folders of the harnesses that read through a file: named after the process, so
// parallel campaigns do not meet, and removed again, so campaigns leave nothing behind.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace ondrel::fuzz {

// The input written to a file for the time of one run.
class InputFile {
public:
    InputFile(const std::string& stem, const std::uint8_t* data, std::size_t size)
        : path_(std::filesystem::temp_directory_path() /
                ("ondrel-fuzz-" + stem + "-" + std::to_string(::getpid()) + ".cfg")) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ~InputFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A folder for the time of one run, removed with what it holds.
class TempFolder {
public:
    explicit TempFolder(const std::string& stem)
        : path_(std::filesystem::temp_directory_path() /
                ("ondrel-fuzz-" + stem + "-" + std::to_string(::getpid()))) {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_, ec);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ondrel::fuzz
