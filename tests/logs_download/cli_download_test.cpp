// ondrel-cli logs download, run as a nightly job runs it: a separate process, against the stand-in
// unit served by this test's event loop.
#include <QProcess>

#include "core/ops/event_pump.h"
#include "log_fixture.h"

namespace ondrel {
namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
};

class CliDownload : public LogsTest {
protected:
    CliRun cli(QStringList args) {
        // The second prepend puts "logs" ahead of "download", so the tool sees "logs download"
        // followed by the caller's arguments.
        args.prepend("download");
        args.prepend("logs");
        QProcess p;
        p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
        // The unit answers from this process's event loop while the tool runs.
        EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 60000);
        // A run that did not end normally reports -1, which no test accepts as a result. Both
        // streams are read only after the wait, so they hold everything the tool wrote.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString()};
    }
    QStringList where() {
        return {"--folder", QString::fromStdString(ctx().folders.app_folder), "--tcp",
                "127.0.0.1:" + QString::number(tcp_port)};
    }
};

TEST_F(CliDownload, DownloadsNewRecordsIntoTheSitesLogFile) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 4);
    CliRun r = cli(where());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "4 records written to " + log_path() + "\n");
    const std::string text = log_text();
    EXPECT_NE(text.find(" Download Encoder/Decoder Log, 4 Records\r\n"), std::string::npos);
    EXPECT_NE(text.find(records_text(1, 4)), std::string::npos);
    // The last ten characters are the eight hex digits of the fourth record's time stamp and the
    // closing ">>", so the file ends with the marker of the newest record.
    EXPECT_EQ(text.substr(text.size() - 10), hex8(unit_log().records[3].time_stamp) + ">>");

    // Nothing new: success, the message on the standard output, the file unchanged.
    r = cli(where());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("There are no new logs available in the Encoder/Decoder Log\n"), std::string::npos) << r.out;
    EXPECT_EQ(log_text(), text);
}

// Each record reaches the file as it comes: a download killed in the middle keeps what it stored.
TEST_F(CliDownload, AKilledDownloadKeepsTheRecordsItStored) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 40);
    bool asked_past_15 = false;
    sim::Handler records = engine().handler(kLogRecordCommand);
    // Records up to index 15 get their normal answers. Later ones get silence and set the flag, so
    // the tool is left waiting on record 16 when it is killed.
    engine().set_handler(kLogRecordCommand, [&asked_past_15, records](sim::UnitEngine& u, const sim::Request& q) {
        if (get_be16(q.payload, 0) <= 15) return records(u, q);
        asked_past_15 = true;
        return sim::Reply::silent();
    });
    QProcess p;
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", QStringList{"logs", "download"} + where());
    // Killing before the flag is set could stop the tool earlier, and fewer than 15 records would
    // then be on disk.
    ASSERT_TRUE(EventPump::wait_until([&] { return asked_past_15; }, 60000));
    p.kill();
    p.waitForFinished(30000);
    const std::string text = log_text();
    EXPECT_NE(text.find(records_text(1, 15)), std::string::npos) << text.size() << " bytes";
    // records[15] is record 16 in the zero-based list, which the unit never answered.
    EXPECT_EQ(text.find(unit_log().records[15].text), std::string::npos);
}

TEST_F(CliDownload, FilterAndLogFileOptions) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 17);
    const std::string other = ctx().folders.app_folder + "status.log";
    CliRun r = cli(where() << "--filter" << "alert-status" << "--log" << QString::fromStdString(other));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3 records written to " + other + "\n");
    EXPECT_NE(read(other).find("\r\nAlert Playback Status Information Only\r\n"), std::string::npos);
    // With --log naming another file, the site's own log file is not created.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(log_path())));
}

TEST_F(CliDownload, FailuresAndBadArguments) {
    sim::UnitOptions o;
    o.faults = {*sim::parse_fault("error=-3@0x50006")};
    tcp_unit(o);
    CliRun r = cli(where());
    // A download the unit refuses ends with status 1 and its reason on standard error.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Log Download Failed: Encoder/Decoder Busy Error"), std::string::npos) << r.err;

    // Each of these argument lists is a usage error. It must give status 2, distinct from the 1 of
    // a failed download, write a message on standard error and write nothing on standard output.
    for (const QStringList& args : {where() << "--filter" << "weekly", QStringList{"--site"},
                                    QStringList{"--folder", QString::fromStdString(ctx().folders.app_folder),
                                                "--site", "nosuch"},
                                    where() << "--serial" << "3"}) {
        r = cli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace ondrel
