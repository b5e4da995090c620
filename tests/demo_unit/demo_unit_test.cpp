// The simulated unit people try the application against holds what a unit in service holds, and the
// application's first steps with it succeed: as the two programs run by ./run.sh, and in-process.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>

#include "core/ops/event_pump.h"
#include "config_handlers.h"
#include "demo_unit.h"
#include "logs/log_file_format.h"
#include "logs/log_record_decoder.h"
#include "support/app_fixture.h"
#include "support/cli_environment.h"

namespace ondrel {
namespace {

using sim::SimEventLog;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DemoUnit, EventLogDecodesInOrderAndTellsAUnitsWeeks) {
    // Turns the demo seed text into coded records, one per record line.
    const std::vector<std::string> coded = sim::coded_records_from_text(sim::demo_event_log_text());
    ASSERT_GE(coded.size(), 20u);
    SimEventLog log;
    std::string bad;
    // false asks for decoded records, and bad receives the reason when a line is refused.
    ASSERT_TRUE(sim::set_event_log(log, coded, false, bad)) << bad;
    ASSERT_EQ(log.records.size(), coded.size());
    std::string all;
    for (std::size_t i = 0; i < log.records.size(); ++i) {
        SCOPED_TRACE(coded[i]);
        // Every record must carry a valid stamp later than the one before, so the seed runs in
        // strictly increasing time.
        EXPECT_TRUE(is_valid_log_time_stamp(log.records[i].time_stamp));
        if (i) {
            EXPECT_GT(log.records[i].time_stamp, log.records[i - 1].time_stamp);
        }
        // The decoded text starts with the same 17-character date and time as its coded line.
        EXPECT_EQ(log.records[i].text.substr(0, 17), coded[i].substr(0, 17));
        all += log.records[i].text + "\n";
    }
    for (const char* entry : {"Receive Log: EAS Message Received", "Transmit Log: EAS Message Auto Generated",
                              "Required Weekly Test", "Required Monthly Test", "Severe Thunderstorm Warning",
                              "EAS Message Retransmitted before Timeout", "Telephone Access Session has been Initiated",
                              "Baldwin GA", "Boot-Up"})
        EXPECT_TRUE(has(all, entry)) << entry;
    // The filters find something of each kind.
    for (LogFilterKind kind : {LogFilterKind::AlertRxTx, LogFilterKind::AlertStatus, LogFilterKind::SystemStatus}) {
        // Each filter kind must give a filter that matches at least one record's type.
        const LogFilter f = *log_filter(kind);
        EXPECT_TRUE(std::any_of(log.records.begin(), log.records.end(),
                                [&](const sim::SimLogRecord& r) { return f.matches(r.type); }))
            << f.description;
    }
    // A unit with old firmware keeps them coded.
    ASSERT_TRUE(sim::set_event_log(log, coded, true, bad));
    EXPECT_EQ(log.coded, coded);
    EXPECT_TRUE(log.records.empty());
}

// What an inspection asks of the demo log: every week's weekly tests from both monitored channels and the
// unit's own, every month's monthly test relayed within 60 minutes. The log spans more than ten weeks and
// three months and shows exactly one missed weekly test of a source and one late relay.
TEST(DemoUnit, EventLogShowsTheRequiredTestsWithOneGapAndOneLateRelay) {
    SimEventLog log;
    std::string bad;
    ASSERT_TRUE(sim::set_event_log(log, sim::coded_records_from_text(sim::demo_event_log_text()), false, bad)) << bad;
    struct Entry {
        QDateTime when;
        std::string source;  // "Channel N", or empty for a transmitted entry
        std::string header;
    };
    std::vector<Entry> entries;
    for (const sim::SimLogRecord& r : log.records) {
        // Only entries with an EAS header line count, and the rest are skipped.
        const std::size_t header = r.text.find("\r\nEAS Header: ");
        if (header == std::string::npos) continue;
        Entry e;
        // Qt reads a two-digit year into 1900–1999, so 100 years are added to reach the right
        // century.
        e.when = QDateTime::fromString(QString::fromStdString(r.text.substr(0, 17)), "MM/dd/yy HH:mm:ss").addYears(100);
        ASSERT_TRUE(e.when.isValid()) << r.text;
        // A receipt names its channel between this 48-character phrase and the header. Any other
        // entry must be a transmit entry, whose source stays empty.
        const std::size_t channel = r.text.find("Receive Log: EAS Message Received from Channel: ");
        if (channel != std::string::npos && channel < header)
            e.source = "Channel " + r.text.substr(channel + 48, header - channel - 48);
        else
            ASSERT_NE(r.text.find(" Transmit Log: "), std::string::npos) << r.text;
        // 14 is the length of "\r\nEAS Header: ", and the header runs to the next line break.
        e.header = r.text.substr(header + 14, r.text.find("\r\n", header + 2) - header - 14);
        entries.push_back(e);
    }
    ASSERT_FALSE(entries.empty());
    const QDate first = entries.front().when.date(), last = entries.back().when.date();
    EXPECT_GE(first.daysTo(last), 70);
    // The three characters from offset 9 of the header are its event code, such as "RWT" or "RMT".
    auto event = [](const Entry& e) { return e.header.substr(9, 3); };
    // Weeks from Monday to Sunday.
    std::map<QDate, std::map<std::string, int>> weeks;
    // Weeks are keyed by their Monday, and every week is created up front so that one with no
    // tests still counts. Qt numbers Monday as 1, so a Wednesday (3) goes back 2 days.
    for (QDate d = first.addDays(1 - first.dayOfWeek()); d <= last; d = d.addDays(7)) weeks[d];
    for (const Entry& e : entries)
        if (event(e) == "RWT") ++weeks[e.when.date().addDays(1 - e.when.date().dayOfWeek())][e.source];
    int missing = 0;
    for (const auto& [monday, counts] : weeks) {
        SCOPED_TRACE(monday.toString(Qt::ISODate).toStdString());
        // The unit's own weekly tests are the entries with an empty source.
        EXPECT_GE(counts.count("") ? counts.at("") : 0, 1) << "the unit's own weekly test";
        // Each week that lacks a receipt from a channel adds one to missing.
        for (const char* source : {"Channel 1", "Channel 2"}) missing += counts.count(source) ? 0 : 1;
    }
    EXPECT_GE(weeks.size(), 10u);
    EXPECT_EQ(missing, 1);
    // Months: each monthly test received is relayed, with the header apart from its last field.
    auto without_station = [](const std::string& h) { return h.substr(0, h.rfind('-', h.size() - 2)); };
    std::set<int> months;
    std::vector<qint64> delays;
    for (const Entry& e : entries) {
        months.insert(e.when.date().month());
        if (event(e) != "RMT" || e.source.empty()) continue;
        // The relay is the first transmitted entry after the receipt whose header matches apart
        // from its last field, which must differ. without_station starts rfind before the final
        // character, so "A-B-C-" becomes "A-B".
        auto relay = std::find_if(entries.begin(), entries.end(), [&](const Entry& t) {
            return t.source.empty() && t.when > e.when && without_station(t.header) == without_station(e.header) &&
                   t.header != e.header;
        });
        ASSERT_NE(relay, entries.end()) << e.header;
        // The delay is counted in seconds from receipt to relay.
        delays.push_back(e.when.secsTo(relay->when));
    }
    EXPECT_GE(months.size(), 3u);
    // There must be as many relays as months, one received monthly test per month.
    EXPECT_EQ(delays.size(), months.size()) << "one monthly test a month";
    // Exactly one relay takes more than an hour, and all the others come within 5 minutes.
    EXPECT_EQ(std::count_if(delays.begin(), delays.end(), [](qint64 s) { return s > 3600; }), 1);
    EXPECT_EQ(std::count_if(delays.begin(), delays.end(), [](qint64 s) { return s <= 300; }),
              static_cast<std::ptrdiff_t>(delays.size()) - 1)
        << "the others within minutes";
}

TEST(DemoUnit, LogSeedFilesAreCheckedRecordByRecord) {
    // A single valid coded record line.
    const std::string good = "03/01/26 06:00:12EST 1C00000000";
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        std::size_t records;
    };
    const Case cases[] = {
        {"comments, blank lines and CRLF", "# a comment\r\n\r\n" + good + "\r\n" + good + "\n", true, 2},
        {"a record of an unknown type", good + "\n03/01/26 06:00:12EST 3000000000\n", false, 0},
        {"a record too short", "03/01/26 06:00\n", false, 0},
        {"a time that is not one", "99/99/99 99:99:99EST 1C00000000\n", false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SimEventLog log;
        // A record already in the log shows that a refused seed leaves the log as it was, while an
        // accepted seed replaces it.
        log.records.push_back({51, 700000000, "kept on failure"});
        std::string bad;
        EXPECT_EQ(sim::set_event_log(log, sim::coded_records_from_text(k.text), false, bad), k.ok);
        if (k.ok) {
            EXPECT_EQ(log.records.size(), k.records);
        } else {
            EXPECT_FALSE(bad.empty());
            EXPECT_EQ(log.records.size(), 1u);
        }
    }
}

TEST(DemoUnit, ConfigurationPassesTheChecksOfProgramming) {
    sim::UnitOptions o;
    // demo_content fills the unit's configuration, and without it the engine starts empty, as the
    // last checks show.
    o.demo_content = true;
    sim::UnitEngine unit(o);
    const SiteConfig& cfg = sim::unit_config(unit).config;
    EXPECT_NE(cfg.network_card.ip.address, 0u);
    EXPECT_NE(cfg.network_card.ip.gateway, 0u);
    // The first county entry is expected to hold code 13009.
    EXPECT_EQ(cfg.counties.entries[0].code, 13009u);
    EXPECT_GE(cfg.counties.count(), 4u);
    EXPECT_GE(cfg.users.valid_users, 3u);
    EXPECT_GE(cfg.dvs168.count, 2u);
    EXPECT_GE(cfg.scte18.count, 2u);
    // Without the option the unit is as empty as before.
    sim::UnitEngine empty;
    EXPECT_EQ(sim::unit_config(empty).config.network_card.ip.address, 0u);
    EXPECT_TRUE(sim::event_log(empty).records.empty());
}

// Result of one command-line run, where status -1 means the process did not exit normally.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// Runs the command-line program from the build folder with the test environment, pumping events
// for up to 120 s while it runs.
CliRun cli(const QStringList& args) {
    QProcess p;
    p.setProcessEnvironment(testing::cli_environment());
    p.start(QString(ONDREL_BINARY_DIR) + "/ondrel-cli", args);
    EventPump::wait_until([&] { return p.state() == QProcess::NotRunning; }, 120000);
    // Both streams are read only after the wait, so each is read in full.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

// The simulator program started by the test, and the TCP port it listens on ("" when it did not start).
struct SimProcess {
    QProcess process;
    QString port;
    QByteArray output;

    explicit SimProcess(const QStringList& args) {
        // "--tcp 0" comes before the caller's arguments, and the port in use is read back from the
        // output.
        process.start(QString(ONDREL_BINARY_DIR) + "/ondrel-unit-sim", QStringList{"--tcp", "0"} + args);
        EventPump::wait_until(
            [&] {
                // Both streams gather in one buffer, so a refusal printed on either shows in
                // output.
                output += process.readAllStandardOutput() + process.readAllStandardError();
                return output.contains("ready\n") || process.state() == QProcess::NotRunning;
            },
            60000);
        // The port is the text after "tcp " up to the end of that line. It is set only once
        // "ready" was printed, and otherwise stays empty.
        if (output.contains("ready\n")) port = QString(output).section("tcp ", 1).section('\n', 0, 0);
    }
    // Kills the simulator whatever its state and waits up to 30 s, so no process outlives the
    // test.
    ~SimProcess() {
        process.kill();
        process.waitForFinished(30000);
    }
};

// The seed file is read by "logs decode" as the simulator reads it: comments and blank lines are no records.
TEST(DemoUnitProcesses, LogsDecodeReadsTheSeedFile) {
    testing::qt_app();
    // The demo seed file must decode with no error output.
    CliRun r = cli({"logs", "decode", QString(ONDREL_SOURCE_DIR) + "/data/demo_unit/event_log.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_TRUE(has(r.out, "Receive Log: EAS Message Received from Channel: 1")) << r.out.substr(0, 500);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString seed = dir.filePath("seed.txt");
    QFile f(seed);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# a comment\n\n   \n  # indented\r\n03/01/26 06:00:12EST 1C00000000\r\nnot a record\n");
    f.close();
    r = cli({"logs", "decode", seed});
    // A bad line gives status 1, yet the good record before it is still printed.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "03/01/26 06:00:12 EST Boot-Up")) << r.out;
    EXPECT_EQ(r.err, "ondrel-cli logs decode: " + seed.toStdString() + ":6: invalid log record\n");
}

TEST(DemoUnitProcesses, LogSeedFileReplacesTheDemoLog) {
    testing::qt_app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString seed = dir.filePath("seed.txt");
    {
        QFile f(seed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two records under a comment line.
        f.write("# two records\n03/01/26 06:00:12EST 1C00000000\n03/02/26 09:15:02EST 0100000200\n");
    }
    // The simulator serves this seed file in place of its demo log.
    SimProcess unit({"--log", seed});
    ASSERT_FALSE(unit.port.isEmpty()) << unit.output.toStdString();
    const QString log = dir.filePath("site.log");
    // The command line works on an existing site: the demo site reaches the unit.
    CliRun demo = cli({"site", "demo", "--app-folder", dir.path(), "--tcp", "127.0.0.1:" + unit.port, "--password",
                       "1234"});
    // "site demo" made a site in the temporary folder pointing at this simulator, and the download
    // below uses it.
    ASSERT_EQ(demo.status, 0) << demo.err;
    CliRun r = cli({"logs", "download", "--folder", dir.path(), "--tcp", "127.0.0.1:" + unit.port, "--log", log});
    EXPECT_EQ(r.status, 0) << r.err;
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    // The downloaded log holds only the two seed records, so no demo entries such as weekly tests
    // appear.
    EXPECT_TRUE(has(text, ", 2 Records")) << text;
    EXPECT_TRUE(has(text, "Boot-Up")) << text;
    EXPECT_FALSE(has(text, "Required Weekly Test"));

    // A file with a record that does not decode is refused at start.
    {
        QFile f(seed);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Appends a record of an unknown type, which makes the simulator refuse the whole file.
        f.write("03/02/26 09:15:02EST 3000000000\n");
    }
    SimProcess refused({"--log", seed});
    EXPECT_TRUE(refused.port.isEmpty());
    // The simulator exits with code 2 before printing "ready", so no port was read.
    EXPECT_EQ(refused.process.exitCode(), 2);
    EXPECT_TRUE(refused.output.contains("not a coded log record: 03/02/26 09:15:02EST 3000000000"))
        << refused.output.toStdString();
}

// What ./run.sh does, then what a newcomer does first: Retrieve, Program, Retrieve, and the log.
TEST(DemoUnitProcesses, RetrieveProgramRetrieveAndTheLogAgainstTheDefaultUnit) {
    testing::qt_app();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess unit;
    // Only standard output is read for the ready banner here.
    unit.start(QString(ONDREL_BINARY_DIR) + "/ondrel-unit-sim", {"--tcp", "0", "--password", "1234"});
    QByteArray banner;
    EventPump::wait_until(
        [&] {
            banner += unit.readAllStandardOutput();
            return banner.contains("ready\n") || unit.state() == QProcess::NotRunning;
        },
        60000);
    ASSERT_TRUE(banner.contains("ready\n")) << banner.toStdString();
    const QString port = QString(banner).section("tcp ", 1).section('\n', 0, 0);

    const QString folder = dir.path();
    CliRun demo = cli({"site", "demo", "--app-folder", folder, "--tcp", "127.0.0.1:" + port, "--password", "1234"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    const QStringList site = {"--app-folder", folder, "--site", "Demo Unit", "--tcp", "127.0.0.1:" + port, "--password", "1234"};
    // Each step runs as its own process against the same site and unit, in the order a newcomer
    // follows.
    for (const QStringList& step : {QStringList{"retrieve", "--yes"}, QStringList{"program", "--yes"},
                                    QStringList{"retrieve", "--yes"}}) {
        CliRun r = cli(step + site);
        EXPECT_EQ(r.status, 0) << step.join(' ').toStdString() << ": " << r.err << r.out;
    }
    // Without --tcp or --site the download relies on the site that "site demo" made in this
    // folder, and the log is written under Logs with the site's name.
    CliRun log = cli({"logs", "download", "--folder", folder});
    EXPECT_EQ(log.status, 0) << log.err;
    QFile file(folder + "/Logs/Demo Unit.log");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    EXPECT_TRUE(has(text, "Required Weekly Test")) << text.substr(0, 2000);
    EXPECT_TRUE(has(text, "Severe Thunderstorm Warning"));
    EXPECT_TRUE(has(text, "<<LAST LOG = "));
    // The saved log must not be readable by group or others.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // The site file now holds the unit's network card and county of license.
    CliRun dump = cli({"config", "dump", folder + "/Configs/Demo Unit.cfg"});
    // The address of the demo unit's network card reached the site file through Retrieve.
    EXPECT_TRUE(has(dump.out, "10.20.30.5")) << dump.out.substr(0, 500);
    unit.kill();
    unit.waitForFinished(30000);
}

}  // namespace
}  // namespace ondrel
