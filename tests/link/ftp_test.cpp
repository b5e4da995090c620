// The FTP client against a real FTP server started on the loopback for the test.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "config/ip_text.h"
#include "link_fixture.h"
#include "support/ftp_server.h"

namespace ondrel {
namespace {

class Ftp : public LinkTest {
protected:
    testing::FtpServer server;
    int port = 0;
    QString root;

    void SetUp() override {
        LinkTest::SetUp();
        root = QString::fromStdString(app.folder.file("ftp"));
        QDir().mkpath(root + "/firmware");
        port = server.start(root, "ondrel", "secret");
        if (port == 0) GTEST_SKIP() << "no FTP server: " << server.log();
    }
    void TearDown() override {
        ftp_close(ctx(), 10);
        server.stop();
        LinkTest::TearDown();
    }
    QString local_file(const QByteArray& content) {
        QString path = QString::fromStdString(app.folder.file("upload.bin"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

const std::uint32_t kLoopback = *ip_from_text("127.0.0.1");

TEST_F(Ftp, UploadsAFileIntoAFolderAndReplacesIt) {
    ASSERT_TRUE(ftp_connect(ctx(), kLoopback, "ondrel", 5000, "secret", port));
    QByteArray content(100000, 'x');
    for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    EXPECT_TRUE(ftp_put(ctx(), local_file(content), "card.bin", "firmware"));
    EXPECT_EQ(read(root + "/firmware/card.bin"), content);
    EXPECT_TRUE(ftp_put(ctx(), local_file("second"), "card.bin", "firmware"));
    EXPECT_EQ(read(root + "/firmware/card.bin"), QByteArray("second"));
    // A folder that cannot be entered is passed over; the name defaults to the local file's.
    EXPECT_TRUE(ftp_put(ctx(), local_file("top"), {}, "no-such-folder"));
    EXPECT_EQ(read(root + "/upload.bin"), QByteArray("top"));
    ftp_close(ctx(), 1000);
    EXPECT_EQ(links(ctx()).com_ftp.state(), FtpClient::kDisconnected);
    EXPECT_FALSE(ftp_put(ctx(), local_file("late"), "late.bin"));
}

TEST_F(Ftp, RefusalsAndAMissingFile) {
    EXPECT_FALSE(ftp_connect(ctx(), kLoopback, "ondrel", 5000, "wrong", port));
    EXPECT_EQ(links(ctx()).com_ftp.state(), FtpClient::kDisconnected);
    EXPECT_FALSE(ftp_connect(ctx(), 0, "ondrel", 5000, "secret", port));
    EXPECT_FALSE(ftp_connect(ctx(), kLoopback, "", 5000, "secret", port));
    ASSERT_TRUE(ftp_connect(ctx(), kLoopback, "ondrel", 5000, "secret", port));
    EXPECT_FALSE(ftp_put(ctx(), QString::fromStdString(app.folder.file("missing.bin")), "x.bin"));
    EXPECT_FALSE(QFile::exists(root + "/x.bin"));
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

// Over a slow link the last data still drains after it was handed to the system; the card's final
// reply comes only then. The card upload's read time-out (30 s) and small send buffer let it arrive.
TEST_F(Ftp, ASlowLinkStoresTheWholeFileWithTheUploadSettings) {
    testing::FtpServer slow;
    const QString slow_root = QString::fromStdString(app.folder.file("slow"));
    QDir().mkpath(slow_root);
    const int slow_port = slow.start_throttled(slow_root, "ondrel", "secret", 16 * 1024);
    if (slow_port == 0) GTEST_SKIP() << "no FTP server: " << slow.log();
    ftp_settings(ctx(), 4096, 30000);
    ASSERT_TRUE(ftp_connect(ctx(), kLoopback, "ondrel", 5000, "secret", slow_port));
    QByteArray content(180000, 'x');
    for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13);
    EXPECT_TRUE(ftp_put(ctx(), local_file(content), "card.bin")) << links(ctx()).com_ftp.last_error().toStdString();
    EXPECT_EQ(read(slow_root + "/card.bin").size(), content.size());
    EXPECT_EQ(read(slow_root + "/card.bin"), content);
}

}  // namespace
}  // namespace ondrel
