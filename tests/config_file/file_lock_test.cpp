// Positioned reads against another process's lock: a bounded wait that takes the range once it is let go,
// and gives up with the holder named when it is not.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "config/file_io.h"
#include "support/app_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace ondrel {
namespace {

// A process that locks the whole file for hold_s seconds (POSIX record lock), then exits.
class LockHolder {
public:
    LockHolder(const std::string& path, double hold_s) {
        p_.start("/usr/bin/python3",
                 {"-c", "import fcntl,sys,time\nf=open(sys.argv[1],'r+b')\nfcntl.lockf(f,fcntl.LOCK_EX)\n"
                        "print('locked',flush=True)\ntime.sleep(float(sys.argv[2]))\n",
                  QString::fromStdString(path), QString::number(hold_s)});
        p_.waitForReadyRead(10000);
    }
    ~LockHolder() {
        p_.kill();
        p_.waitForFinished(5000);
    }
    long pid() const { return static_cast<long>(p_.processId()); }

private:
    QProcess p_;
};

struct LockWaitLimit {
    explicit LockWaitLimit(int ms) : before(lock_wait_limit_ms()) { lock_wait_limit_ms() = ms; }
    ~LockWaitLimit() { lock_wait_limit_ms() = before; }
    int before;
};

TEST(FileLocks, AReadWaitsForTheHolderThenGivesUpNamingIt) {
    testing::qt_app();
    testing::TempFolder dir;
    const std::string file = dir.file("a.bin");
    testing::write_bytes(file, Bytes(64, 7));
    RawFile f;
    ASSERT_TRUE(f.open(file, RawFile::Mode::ReadOnly));
    Bytes buf(64);
    take_lock_conflict();
    {
        // Held past the limit: the read fails after about the limit, and says who holds the file.
        LockHolder holder(file, 60);
        LockWaitLimit limit(300);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(f.read_at(0, buf.data(), buf.size()), -1);
        EXPECT_GE(t.elapsed(), 250);
        EXPECT_LT(t.elapsed(), 3000);
        auto conflict = take_lock_conflict();
        ASSERT_TRUE(conflict);
        EXPECT_EQ(conflict->path, file);
        EXPECT_EQ(conflict->pid, holder.pid());
        EXPECT_NE(describe_lock_conflict(*conflict).find("locked by process " + std::to_string(holder.pid())),
                  std::string::npos);
    }
    {
        // Let go within the limit: the read waits and then goes through. (A file opened anew: one
        // that has given up on a lock does not wait again.)
        LockHolder holder(file, 0.4);
        LockWaitLimit limit(5000);
        RawFile g;
        ASSERT_TRUE(g.open(file, RawFile::Mode::ReadOnly));
        EXPECT_EQ(g.read_at(0, buf.data(), buf.size()), 64);
        EXPECT_EQ(buf, Bytes(64, 7));
        EXPECT_FALSE(take_lock_conflict());
    }
}

// Threads of one process (the fleet's sites at once) are kept apart as processes are: a range locked
// through another descriptor of this process is waited for by a transfer on another thread, and given up.
TEST(FileLocks, ARangeLockedThroughAnotherDescriptorOfThisProcessIsWaitedFor) {
    testing::TempFolder dir;
    const std::string file = dir.file("b.bin");
    testing::write_bytes(file, Bytes(64, 7));
    const int held = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_SETLK, &fl), 0);
    LockWaitLimit limit(300);
    std::int64_t read = 0;
    bool conflict = false;
    std::thread other([&] {
        RawFile f;
        Bytes buf(64);
        read = f.open(file, RawFile::Mode::ReadOnly) ? f.read_at(0, buf.data(), buf.size()) : -2;
        conflict = take_lock_conflict().has_value();
    });
    other.join();
    EXPECT_EQ(read, -1);
    EXPECT_TRUE(conflict);
    ::close(held);
    RawFile f;
    Bytes buf(64);
    ASSERT_TRUE(f.open(file, RawFile::Mode::ReadOnly));
    EXPECT_EQ(f.read_at(0, buf.data(), buf.size()), 64);
}

TEST(FileLocks, APipeIsRefusedAtOnce) {
    testing::TempFolder dir;
    const std::string fifo = dir.file("p");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    RawFile f;
    for (auto mode : {RawFile::Mode::ReadOnly, RawFile::Mode::ReadWrite}) EXPECT_FALSE(f.open(fifo, mode));
    std::string content;
    EXPECT_FALSE(read_whole_file(fifo, content));
    EXPECT_NE(input_file_refusal(fifo).find("not a regular file"), std::string::npos);
    EXPECT_NE(input_file_refusal(dir.path()).find("folder"), std::string::npos);
    testing::write_bytes(dir.file("big"), Bytes(100, 1));
    EXPECT_NE(input_file_refusal(dir.file("big"), 99).find("too long"), std::string::npos);
    EXPECT_EQ(input_file_refusal(dir.file("big"), 100), "");
}

}  // namespace
}  // namespace ondrel
