// The one small file layer of the model: positioned reads and writes with byte-range locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
    std::string path_;  // for the message when another process holds a lock on it
    // Another process held a lock past the wait: the file's later transfers fail at once instead of
    // waiting again, so a reader of many pieces waits once.
    mutable bool lock_refused_ = false;
};

// Every positioned read and write locks its range. A lock another process holds is waited for at most
// this long (milliseconds); the transfer then fails and the conflict is noted for the caller's message.
int& lock_wait_limit_ms();
struct LockConflict {
    std::string path;
    long pid = 0;  // the holder, when the system tells it
};
// The last lock wait that ran out on this thread since the last call, if any.
std::optional<LockConflict> take_lock_conflict();
// How many lock waits have run out on this thread: a reader compares it before and after reading a file,
// and stops trying other ways to read a file another process keeps locked.
std::uint64_t lock_conflicts_so_far();
// "PATH: locked by process N (waited 5 s); try again when it is done".
std::string describe_lock_conflict(const LockConflict& c);

// Why a file named as input cannot be read, or empty when it can. Never blocks: a FIFO, a device or a
// folder is refused as not a regular file, and a file longer than max_bytes (when not -1) as longer
// than its format can hold.
std::string input_file_refusal(const std::string& path, std::int64_t max_bytes = -1);

bool file_exists(const std::string& path);
// Writes a complete new file beside the target and renames it over the target, so a reader
// sees either the old file or the whole new one, never a half-written file.
bool write_file_atomically(const std::string& path, const void* data, std::size_t n);
// Reads a regular file whole; false for anything else and for a file longer than max_bytes (when not -1).
bool read_whole_file(const std::string& path, std::string& out, std::int64_t max_bytes = -1);
// Reads at most max_bytes from the start of a regular file: for formats that never look further, so a
// file padded to gigabytes costs no more than the part its reader uses.
bool read_file_head(const std::string& path, std::string& out, std::int64_t max_bytes);
// Gives the file at path the permission bits of model, so a rewrite keeps the mode an operator chose.
// True when done, or when model does not exist (the new file keeps its owner-only mode).
bool take_mode_of(const std::string& model, const std::string& path);

enum class NewFileResult { Written, Exists, Failed };
// Writes a file that must not exist yet (owner-only). It appears under its name only once written
// whole: it is written beside the name (NAME.tmp-PID) and then linked to it.
NewFileResult write_new_file(const std::string& path, const void* data, std::size_t n);
// Writes a copy named stem + extension, or stem + "_02" + extension and on while those exist, so two
// writers at the same moment never share a copy. The name written, or nothing when no copy was made.
std::optional<std::string> write_numbered_copy(const std::string& stem, const std::string& extension,
                                               const void* data, std::size_t n);

}  // namespace ondrel
