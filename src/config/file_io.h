// The one small file layer of the model: positioned reads and writes with byte-range locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ondrel {

class RawFile {
public:
    // Files created here are readable and writable by their owner only: they hold scrambled passwords.
    // CreateNew fails when the file exists already.
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate, CreateTruncate, CreateNew };

    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    RawFile(RawFile&& other) noexcept;
    RawFile& operator=(RawFile&& other) noexcept;

    bool open(const std::string& path, Mode mode);
    bool is_open() const { return fd_ >= 0; }
    void close();

    // Current length of the file, or -1 when it cannot be told.
    std::int64_t size() const;
    // Reads up to n bytes at the offset; returns the count read (short at the end of the file), -1 on error.
    std::int64_t read_at(std::int64_t offset, void* dst, std::size_t n) const;
    // Writes all n bytes at the offset; false on any failure.
    bool write_at(std::int64_t offset, const void* src, std::size_t n);
    bool truncate(std::int64_t length);
    // Flushes the file's data to the disk.
    bool sync();

private:
    int fd_ = -1;
};

bool file_exists(const std::string& path);
// Writes a complete new file beside the target and renames it over the target, so a reader
// sees either the old file or the whole new one, never a half-written file.
bool write_file_atomically(const std::string& path, const void* data, std::size_t n);
bool read_whole_file(const std::string& path, std::string& out);
// Gives the file at path the permission bits of model, so a rewrite keeps the mode an operator chose.
// True when done, or when model does not exist (the new file keeps its owner-only mode).
bool take_mode_of(const std::string& model, const std::string& path);

enum class NewFileResult { Written, Exists, Failed };
// Writes a file that must not exist yet (owner-only); a file that could not be written whole is removed.
NewFileResult write_new_file(const std::string& path, const void* data, std::size_t n);

}  // namespace ondrel
