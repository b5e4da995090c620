#include "config/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace ondrel {
namespace {

thread_local std::optional<LockConflict> last_conflict;
thread_local std::uint64_t conflict_count = 0;

// The locks are open-file-description locks: they keep out another process's record locks as POSIX
// locks do, and also this process's other threads reaching the file through a descriptor of their own
// (the fleet's sites run at once); closing one descriptor lets go of that descriptor's locks only.
//
// POSIX has no lock wait with a time limit: the wait blocks in F_OFD_SETLKW, and a one-shot timer aimed
// at this thread interrupts it at the deadline with a signal whose handler does nothing.
int lock_timer_signal() {
    static const int sig = [] {
        const int s = SIGRTMIN + 3;
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: the lock wait must return with EINTR
        ::sigaction(s, &sa, nullptr);
        return s;
    }();
    return sig;
}

// Takes the lock, waiting at most the limit for another process to let go of the range.
// False with errno EAGAIN when the wait ran out.
bool lock_within_limit(int fd, struct flock& fl, int limit_ms) {
    struct flock attempt = fl;
    if (::fcntl(fd, F_OFD_SETLK, &attempt) == 0) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
    if (limit_ms <= 0) {
        errno = EAGAIN;
        return false;
    }
    const int sig = lock_timer_signal();
    sigset_t only, before;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
    struct sigevent ev {};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = sig;
    ev.sigev_notify_thread_id = static_cast<pid_t>(::gettid());
    timer_t timer{};
    bool locked = false;
    if (::timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0) {
        struct itimerspec when {};
        when.it_value.tv_sec = limit_ms / 1000;
        when.it_value.tv_nsec = static_cast<long>(limit_ms % 1000) * 1000000L;
        struct timespec start {}, now {};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        ::timer_settime(timer, 0, &when, nullptr);
        for (;;) {
            attempt = fl;
            if (::fcntl(fd, F_OFD_SETLKW, &attempt) == 0) {
                locked = true;
                break;
            }
            if (errno != EINTR) break;
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
            if (waited >= limit_ms) {
                errno = EAGAIN;
                break;
            }
        }
        const int saved = errno;
        ::timer_delete(timer);
        errno = saved;
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return locked;
}

// Notes who holds the range that could not be locked, for the caller's message.
void note_conflict(int fd, const struct flock& wanted, const std::string& path) {
    struct flock probe = wanted;
    LockConflict c;
    c.path = path;
    // A POSIX lock names its process; an open-file-description lock does not (-1).
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) c.pid = probe.l_pid;
    last_conflict = c;
    ++conflict_count;
}

// Holds an advisory lock on a byte range for the time of one transfer.
class RangeLock {
public:
    RangeLock(int fd, short type, std::int64_t offset, std::size_t n, const std::string& path) : fd_(fd) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = offset;
        fl.l_len = static_cast<off_t>(n);
        range_ = fl;
        if (n == 0) return;
        locked_ = lock_within_limit(fd_, fl, lock_wait_limit_ms());
        if (!locked_ && errno == EAGAIN) {
            busy_ = true;
            note_conflict(fd_, range_, path);
        }
    }
    // Another process held the range for longer than the wait allows.
    bool busy() const { return busy_; }
    ~RangeLock() {
        if (!locked_) return;
        range_.l_type = F_UNLCK;
        ::fcntl(fd_, F_OFD_SETLK, &range_);
    }
    RangeLock(const RangeLock&) = delete;
    RangeLock& operator=(const RangeLock&) = delete;

private:
    int fd_;
    bool locked_ = false;
    bool busy_ = false;
    struct flock range_ {};
};

}  // namespace

int& lock_wait_limit_ms() {
    // Labs and the command-line tests shorten the wait for a whole program.
    static int limit = [] {
        const char* text = std::getenv("ONDREL_LOCK_WAIT_MS");
        if (!text || !*text) return 5000;
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        return *end == 0 && ms >= 0 && ms <= 5000 ? static_cast<int>(ms) : 5000;
    }();
    return limit;
}

std::uint64_t lock_conflicts_so_far() { return conflict_count; }

std::optional<LockConflict> take_lock_conflict() {
    std::optional<LockConflict> c = last_conflict;
    last_conflict.reset();
    return c;
}

std::string describe_lock_conflict(const LockConflict& c) {
    std::string text = c.path + ": locked by another process";
    if (c.pid > 0) text = c.path + ": locked by process " + std::to_string(c.pid);
    return text + " (waited " + std::to_string((lock_wait_limit_ms() + 999) / 1000) + " s); try again when it is done";
}

RawFile::~RawFile() { close(); }

RawFile::RawFile(RawFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), lock_refused_(other.lock_refused_) {
    other.fd_ = -1;
}

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        lock_refused_ = other.lock_refused_;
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
    // Anything but a regular file is refused before it is opened (opening a device can act on it), and
    // the open itself does not block, so a FIFO put in place meanwhile is refused instead of waited on.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        errno = EINVAL;
        return false;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    path_ = path;
    lock_refused_ = false;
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
    if (lock_refused_) return -1;
    RangeLock lock(fd_, F_RDLCK, offset, n, path_);
    if (lock.busy()) {
        lock_refused_ = true;
        return -1;
    }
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
    if (lock_refused_) return false;
    RangeLock lock(fd_, F_WRLCK, offset, n, path_);
    if (lock.busy()) {
        lock_refused_ = true;
        return false;
    }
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

std::string input_file_refusal(const std::string& path, std::int64_t max_bytes) {
    if (path.empty()) return "no file named";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "no such file";
        if (errno == EACCES || errno == EPERM) return "permission denied";
        return "cannot be read";
    }
    if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
    // Never opened: a FIFO would block the open, and opening a device can act on it.
    if (!S_ISREG(st.st_mode)) return "not a regular file (a pipe, socket or device is not read)";
    if (max_bytes >= 0 && st.st_size > max_bytes)
        return "too long: " + std::to_string(st.st_size) + " bytes, where this kind of file holds at most " +
               std::to_string(max_bytes);
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno == EACCES || errno == EPERM ? "permission denied" : "cannot be read";
    ::close(fd);
    return {};
}

bool read_whole_file(const std::string& path, std::string& out, std::int64_t max_bytes) {
    RawFile f;
    if (!f.open(path, RawFile::Mode::ReadOnly)) return false;
    std::int64_t n = f.size();
    if (n < 0 || (max_bytes >= 0 && n > max_bytes)) return false;
    out.resize(static_cast<std::size_t>(n));
    return f.read_at(0, out.data(), out.size()) == n;
}

bool read_file_head(const std::string& path, std::string& out, std::int64_t max_bytes) {
    RawFile f;
    if (!f.open(path, RawFile::Mode::ReadOnly)) return false;
    const std::int64_t n = std::min(f.size(), max_bytes);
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
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return NewFileResult::Exists;
    // Written whole beside its name first and then given the name, so a copy cut short (the process
    // killed, the disk full) never stands under it. Another writer of the same name in this process
    // holds the temporary: the name is taken.
    const std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    RawFile f;
    if (!f.open(tmp, RawFile::Mode::CreateNew)) return errno == EEXIST ? NewFileResult::Exists : NewFileResult::Failed;
    const bool ok = f.write_at(0, data, n) && f.sync();
    f.close();
    if (!ok) {
        ::unlink(tmp.c_str());
        return NewFileResult::Failed;
    }
    // The name is taken only where no file has it yet: a hard link, or on a file system without them a
    // rename that never replaces.
    if (::link(tmp.c_str(), path.c_str()) == 0) {
        ::unlink(tmp.c_str());
        return NewFileResult::Written;
    }
    if (errno != EEXIST && ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return NewFileResult::Written;
    const int error = errno;
    ::unlink(tmp.c_str());
    return error == EEXIST ? NewFileResult::Exists : NewFileResult::Failed;
}

std::optional<std::string> write_numbered_copy(const std::string& stem, const std::string& extension,
                                               const void* data, std::size_t n) {
    for (int copy = 1; copy < 100; ++copy) {
        std::string target = stem;
        if (copy > 1) target += (copy < 10 ? "_0" : "_") + std::to_string(copy);
        target += extension;
        switch (write_new_file(target, data, n)) {
            case NewFileResult::Written:
                return target;
            case NewFileResult::Exists:
                continue;
            case NewFileResult::Failed:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace ondrel
