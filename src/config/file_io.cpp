#include "config/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace ondrel {
namespace {

// Holds an advisory lock on a byte range for the time of one transfer.
class RangeLock {
public:
    RangeLock(int fd, short type, std::int64_t offset, std::size_t n) : fd_(fd) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = static_cast<off_t>(n);
        locked_ = n > 0 && ::fcntl(fd_, F_SETLKW, &fl) == 0;
        range_ = fl;
    }
    ~RangeLock() {
        if (!locked_) return;
        range_.l_type = F_UNLCK;
        ::fcntl(fd_, F_SETLK, &range_);
    }
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

private:
    int fd_;
    bool locked_ = false;
    struct flock range_ {};
};

}  // namespace

RawFile::~RawFile() { close(); }

RawFile::RawFile(RawFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool RawFile::open(const std::string& path, Mode mode) {
    close();
    if (path.empty()) return false;
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::ReadOnly: flags |= O_RDONLY; break;
        case Mode::ReadWrite: flags |= O_RDWR; break;
        case Mode::ReadWriteCreate: flags |= O_RDWR | O_CREAT; break;
        case Mode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void RawFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::int64_t RawFile::size() const {
    if (fd_ < 0) return -1;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

std::int64_t RawFile::read_at(std::int64_t offset, void* dst, std::size_t n) const {
    if (fd_ < 0 || offset < 0) return -1;
    RangeLock lock(fd_, F_RDLCK, offset, n);
    std::size_t done = 0;
    auto* out = static_cast<char*>(dst);
    while (done < n) {
        ssize_t r = ::pread(fd_, out + done, n - done, offset + static_cast<std::int64_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<std::int64_t>(done);
}

bool RawFile::write_at(std::int64_t offset, const void* src, std::size_t n) {
    if (fd_ < 0 || offset < 0) return false;
    RangeLock lock(fd_, F_WRLCK, offset, n);
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(src);
    while (done < n) {
        ssize_t w = ::pwrite(fd_, in + done, n - done, offset + static_cast<std::int64_t>(done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool RawFile::truncate(std::int64_t length) { return fd_ >= 0 && ::ftruncate(fd_, length) == 0; }

bool RawFile::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool file_exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool write_file_atomically(const std::string& path, const void* data, std::size_t n) {
    if (path.empty()) return false;
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    RawFile f;
    if (!f.open(tmp, RawFile::Mode::CreateTruncate)) return false;
    bool ok = f.write_at(0, data, n) && f.sync();
    f.close();
    if (!ok || !take_mode_of(path, tmp) || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool read_whole_file(const std::string& path, std::string& out) {
    RawFile f;
    if (!f.open(path, RawFile::Mode::ReadOnly)) return false;
    std::int64_t n = f.size();
    if (n < 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return f.read_at(0, out.data(), out.size()) == n;
}

bool take_mode_of(const std::string& model, const std::string& path) {
    struct stat st {};
    if (::stat(model.c_str(), &st) != 0) return errno == ENOENT;
    return ::chmod(path.c_str(), st.st_mode & 07777) == 0;
}

NewFileResult write_new_file(const std::string& path, const void* data, std::size_t n) {
    RawFile f;
    if (!f.open(path, RawFile::Mode::CreateNew)) return errno == EEXIST ? NewFileResult::Exists : NewFileResult::Failed;
    bool ok = f.write_at(0, data, n) && f.sync();
    f.close();
    if (ok) return NewFileResult::Written;
    ::unlink(path.c_str());
    return NewFileResult::Failed;
}

}  // namespace ondrel
