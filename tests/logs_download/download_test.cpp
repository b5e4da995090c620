// "DOWNLOAD" and "DELETE" on the " Logs " page, end to end against the stand-in unit.
#include "link/frames.h"
#include "link/reply_codes.h"
#include "log_fixture.h"
#include "logs/log_record_decoder.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using Outcome = LogDownloadResult::Outcome;

// Builds the header a download writes before its records. count_or_filter carries its own line
// breaks, for example ", 5 Records\r\n" or "\r\n" plus a filter description plus "\r\n". time is
// read back from the file, so the expected text does not depend on the clock.
std::string new_header(const std::string& time, const std::string& count_or_filter) {
    return kSep + time + " Download Encoder/Decoder Log" + count_or_filter +
           "Configuration Software Version 8.09\r\n"
           "EAS Encoder/Decoder Firmware Version 8.09\r\n"
           "Torvel Firmware Version 3.08\r\n";
}

// The index is written as four upper-case hex digits, so 10 becomes "000A". buf holds those four
// digits and the terminator for any index up to 0xFFFF. With its leading line break the marker is
// 2 + 13 + 4 + 2 + 8 + 2 = 31 characters, which is why later tests compare the last 31 characters
// of the file.
std::string marker(unsigned index, std::uint32_t time_stamp) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", index);
    return "\r\n<<LAST LOG = " + std::string(buf) + ", " + hex8(time_stamp) + ">>";
}

TEST_F(LogsTest, FirstDownloadStoresHeaderRecordsAndClosingMarker) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 5);
    // The memo starts with a stale line, so the comparison below proves the download replaced it
    // with the file's text.
    c("memo_eas_log").setLines({"stale"});
    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Completed);
    EXPECT_EQ(r.records_written, 5u);
    EXPECT_TRUE(app.op.messages.empty());

    const std::string text = log_text();
    const std::string time = header_time(text);
    EXPECT_FALSE(time.empty());
    EXPECT_EQ(text, new_header(time, ", 5 Records\r\n") + records_text(1, 5) +
                        marker(5, unit_log().records[4].time_stamp));
    // Neither a time stamp nor a filter: the size request is empty; records follow from index 1.
    auto sizes = requests_of(kLogSizeCommand);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_TRUE(sizes[0].payload.empty());
    EXPECT_FALSE(sizes[0].text);
    EXPECT_EQ(sizes[0].value, 0u);
    EXPECT_EQ(record_indexes(), (std::vector<unsigned>{1, 2, 3, 4, 5}));
    // A plain download sends no log-on command.
    EXPECT_TRUE(requests_of(cmd::kLogOn).empty());

    // The page afterwards: the log page active and showing the file, the busy panel put back.
    QString shown = QString::fromStdString(text).replace("\r\n", "\n");
    EXPECT_EQ(c("memo_eas_log").lines().join("\n"), shown);
    EXPECT_EQ(ViewModel::main_pages()[c("pgcMain").itemIndex()].first, "tab_logs");
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
    EXPECT_FALSE(c("pnlULoad").visible());
    EXPECT_FALSE(c("btnFAbort").visible());
    EXPECT_EQ(c("lblULoad").caption(), "... Wait a Moment ...\nUploading Data to the Encoder/Decoder");
    // The TCP link is closed once the download is over.
    EXPECT_FALSE(tcp_is_open(ctx()));
}

TEST_F(LogsTest, NewLogFilesAreTheOwnersOnlyAndExistingOnesKeepTheirMode) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 2);
    const QString path = QString::fromStdString(log_path());
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto shared = owner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Only read and write bits of owner, group and other are compared, so execute bits and the
    // user flags Qt also reports do not affect the result.
    const auto kinds = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    ASSERT_EQ(download().outcome, Outcome::Completed);
    // A file the download creates is readable and writable by its owner alone.
    EXPECT_EQ(QFile::permissions(path) & kinds, owner);

    QFile::remove(path);
    write(log_path(), "kept\r\n");
    // An existing file made readable by group and other must keep that mode after the download
    // appends to it.
    ASSERT_TRUE(QFile::setPermissions(path, shared));
    ASSERT_EQ(download().outcome, Outcome::Completed);
    EXPECT_EQ(QFile::permissions(path) & kinds, shared);
}

TEST_F(LogsTest, SecondDownloadWithNothingNewLeavesTheFileUnchanged) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 5);
    ASSERT_EQ(download().outcome, Outcome::Completed);
    const std::string before = log_text();
    // Requests are cleared so that only the second download's requests are checked.
    engine().clear_requests();

    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::NoNewLogs);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, "There are no new logs available in the Encoder/Decoder Log");
    EXPECT_EQ(log_text(), before);
    // The marker's time stamp went to the unit; no record was asked for.
    auto sizes = requests_of(kLogSizeCommand);
    ASSERT_EQ(sizes.size(), 1u);
    ASSERT_EQ(sizes[0].payload.size(), 4u);
    // The size request carries four big-endian bytes: the time stamp from the marker, which is
    // that of record 5.
    EXPECT_EQ(get_be32(sizes[0].payload, 0), unit_log().records[4].time_stamp);
    EXPECT_TRUE(record_indexes().empty());
}

TEST_F(LogsTest, DownloadAfterACompletedOneReplacesTheMarkerAndSkipsTheStoredRecord) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 5);
    ASSERT_EQ(download().outcome, Outcome::Completed);
    const std::string first = log_text();
    const std::string first_marker = marker(5, unit_log().records[4].time_stamp);
    ASSERT_EQ(first.substr(first.size() - first_marker.size()), first_marker);
    // Three more records are added, the first 60 after record 5's time stamp, so they become
    // records 6 to 8.
    sim::seed_event_log(unit_log(), 3, unit_log().records[4].time_stamp + 60);
    engine().clear_requests();

    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Completed);
    EXPECT_EQ(r.records_written, 3u);
    const std::string text = log_text();
    // The old marker is cut off before its tag (the line break in front of it stays).
    const std::string kept = first.substr(0, first.size() - first_marker.size() + 2);
    ASSERT_EQ(text.substr(0, kept.size()), kept);
    // Starting the search at kept.size() - 2 makes header_time read the new header rather than the
    // first one.
    const std::string time = header_time(text, kept.size() - 2);
    EXPECT_EQ(text.substr(kept.size()), new_header(time, ", 3 Records\r\n") + records_text(6, 8) +
                                            marker(8, unit_log().records[7].time_stamp));
    // The unit answers with the record after the marker's time stamp.
    EXPECT_EQ(record_indexes(), (std::vector<unsigned>{6, 7, 8}));
    // find equal to rfind means record 5's text appears exactly once.
    EXPECT_EQ(text.find(unit_log().records[4].text), text.rfind(unit_log().records[4].text));

    // A unit that answers with the record that carries the time stamp: it is passed over as stored.
    sim::seed_event_log(unit_log(), 2, unit_log().records[7].time_stamp + 60);
    sim::Handler size = engine().handler(kLogSizeCommand);
    // Lowering the 16-bit index at offset 6 of the size reply by one makes the unit point at
    // record 8, which carries the marker's time stamp. Record 8 is asked for but must be passed
    // over, so only 9 and 10 are written.
    engine().set_handler(kLogSizeCommand, [size](sim::UnitEngine& u, const sim::Request& q) {
        sim::Reply reply = size(u, q);
        put_be16(reply.payload, 6, static_cast<std::uint16_t>(get_be16(reply.payload, 6) - 1));
        return reply;
    });
    engine().clear_requests();
    r = download();
    EXPECT_EQ(r.records_written, 2u);
    EXPECT_EQ(record_indexes(), (std::vector<unsigned>{8, 9, 10}));
    const std::string third = log_text();
    for (const sim::SimLogRecord& record : unit_log().records)
        EXPECT_EQ(third.find(record.text), third.rfind(record.text)) << record.text;
}

// Records logged in the same second: the unit resumes after the first record that carries the marker's
// time stamp. Those the file holds are passed over, the others stored: none lost, none twice.
TEST_F(LogsTest, RecordsSharingTheMarkersTimeStampAreNeitherLostNorStoredTwice) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 3);
    // Appends a copy of the newest record with the same time stamp. It keeps the first 21
    // characters of the text and adds new words, so two records share one second but can still be
    // told apart.
    auto same_second = [&](const char* text) {
        sim::SimLogRecord r = unit_log().records.back();
        r.text = r.text.substr(0, 21) + text;
        unit_log().records.push_back(r);
    };
    // The file ends with the first of two records of one second; the second came after the download.
    ASSERT_EQ(download().outcome, Outcome::Completed);
    // Record 4 shares record 3's second, and record 3 closed the first download. Record 5 comes 60
    // later.
    same_second(" Transmit Log: EOM Generated by the User");
    sim::seed_event_log(unit_log(), 1, unit_log().records.back().time_stamp + 60);
    engine().clear_requests();
    LogDownloadResult r = download();
    EXPECT_EQ(r.records_written, 2u);
    // The unit resumes after record 3, the first record with the marker's stamp, so 4 and 5 are
    // asked for and both are new.
    EXPECT_EQ(record_indexes(), (std::vector<unsigned>{4, 5}));

    // The file ends with two records of one second, a third of that second and a newer one follow.
    same_second(" Transmit Log: EOM Generated by the User, once more");
    const std::uint32_t shared = unit_log().records.back().time_stamp;
    ASSERT_EQ(download().outcome, Outcome::Completed);
    same_second(" Alert Aborted by the User");
    sim::seed_event_log(unit_log(), 1, shared + 60);
    engine().clear_requests();
    r = download();
    // The unit resumes after record 5, the first with the shared stamp, and sends 6, 7 and 8.
    // Record 6 is already in the file and is passed over, so 7 and 8 are written.
    EXPECT_EQ(r.records_written, 2u);
    const std::string text = log_text();
    ASSERT_EQ(unit_log().records.size(), 8u);
    for (const sim::SimLogRecord& record : unit_log().records) {
        SCOPED_TRACE(record.text);
        ASSERT_NE(text.find(record.text), std::string::npos);
        EXPECT_EQ(text.find(record.text), text.rfind(record.text));
    }
    EXPECT_EQ(text.substr(text.size() - 31), marker(8, unit_log().records[7].time_stamp));
}

TEST_F(LogsTest, EachFilterStoresOnlyItsTypesUnderItsDescription) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 34);  // every type twice
    struct Case {
        LogFilterKind kind;
        std::uint16_t lowest, highest;
        std::string description;
    };
    const Case cases[] = {
        {LogFilterKind::AllAlertActivity, 60, 69, "All Alert Activity Information"},
        {LogFilterKind::AlertRxTx, 64, 69, "Receive and Transmit Alert Information Only"},
        {LogFilterKind::AlertStatus, 60, 62, "Alert Playback Status Information Only"},
        {LogFilterKind::SystemStatus, 51, 57, "System Activity Information Only"},
    };
    // The log file is removed on each pass, so every filter's file holds only its own header and
    // records.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.description);
        QFile::remove(QString::fromStdString(log_path()));
        engine().clear_requests();
        LogDownloadResult r = download(k.kind);
        EXPECT_EQ(r.outcome, Outcome::Completed);

        std::vector<unsigned> matching;
        std::string records;
        // Indexes are 1-based and the type range is inclusive at both ends, matching the lowest
        // and highest values sent to the unit.
        for (std::size_t i = 1; i <= unit_log().records.size(); ++i) {
            std::uint16_t type = unit_log().records[i - 1].type;
            if (type < k.lowest || type > k.highest) continue;
            matching.push_back(static_cast<unsigned>(i));
            records += kSep + unit_log().records[i - 1].text;
        }
        ASSERT_FALSE(matching.empty());
        EXPECT_EQ(r.records_written, matching.size());
        const std::string text = log_text();
        // After the last match the unit points past the end: the last index asked for is the last one.
        EXPECT_EQ(text, new_header(header_time(text), "\r\n" + k.description + "\r\n") + records +
                            marker(34, unit_log().records[matching.back() - 1].time_stamp));
        // The unit was asked only for matching records, each search starting behind the previous one.
        EXPECT_EQ(record_indexes(), matching);
        auto sizes = requests_of(kLogSizeCommand);
        // There is one size request per match, plus a final one that finds nothing more.
        ASSERT_EQ(sizes.size(), matching.size() + 1);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            ASSERT_GE(sizes[i].payload.size(), 10u);
            EXPECT_EQ(get_be32(sizes[i].payload, 0), 0u);
            // The start index is 0 for the first search and the previous match plus one after
            // that. If a match were at index 10, the next search would start at 11.
            EXPECT_EQ(get_be16(sizes[i].payload, 4), i == 0 ? 0u : matching[i - 1] + 1);
            EXPECT_EQ(get_be16(sizes[i].payload, 6), k.lowest);
            EXPECT_EQ(get_be16(sizes[i].payload, 8), k.highest);
        }
    }
}

TEST_F(LogsTest, FilterWithoutMatchesSaysSoAndWritesNothing) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 1);  // one system record (type 51)
    LogDownloadResult r = download(LogFilterKind::AlertStatus);
    // With no matching record the outcome is NoNewLogs and a filter-specific message. No header is
    // written, so the file is never created.
    EXPECT_EQ(r.outcome, Outcome::NoNewLogs);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text,
              "There are no new logs available in the Encoder/Decoder Log that match the requested log types");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(log_path())));
}

// "DOWNLOAD" asks for the kinds the page's filter shows; a command's request asks for its own,
// whatever the page shows.
TEST_F(LogsTest, DownloadButtonTakesThePagesFilterAndARequestItsOwn) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 1);  // one system record (type 51)
    // The radio group is set by the enum's numeric value, so the enum order must follow the page's
    // items.
    c("radbtn_log_filter").setItemIndex(static_cast<int>(LogFilterKind::AlertStatus));
    c("btn_get_log").click();
    auto sizes = requests_of(kLogSizeCommand);
    ASSERT_EQ(sizes.size(), 1u);
    ASSERT_GE(sizes[0].payload.size(), 10u);
    // 60 to 62 is the AlertStatus range, taken from the page. The only record has type 51, so
    // nothing is stored.
    EXPECT_EQ(get_be16(sizes[0].payload, 6), 60u);
    EXPECT_EQ(get_be16(sizes[0].payload, 8), 62u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(log_path())));

    engine().clear_requests();
    // A request naming All ignores the page's AlertStatus choice: the size request is empty and
    // the type-51 record is written.
    EXPECT_EQ(download_log(ctx(), {LogFilterKind::All}).records_written, 1u);
    sizes = requests_of(kLogSizeCommand);
    ASSERT_FALSE(sizes.empty());
    EXPECT_TRUE(sizes[0].payload.empty());
}

TEST_F(LogsTest, MarkerWithInvalidTimeStampFetchesEverything) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 3);
    for (const char* stamp : {"00000010", "FFFFFFFF"}) {
        SCOPED_TRACE(stamp);
        const std::string earlier = "Earlier download\r\n";
        // Each pass overwrites the file. Both stamps count as invalid here, so the size request is
        // empty and all records are fetched from 1.
        write(log_path(), earlier + "<<LAST LOG = 0003, " + stamp + ">>");
        engine().clear_requests();
        ASSERT_EQ(download().outcome, Outcome::Completed);
        EXPECT_TRUE(requests_of(kLogSizeCommand).at(0).payload.empty());
        EXPECT_EQ(record_indexes(), (std::vector<unsigned>{1, 2, 3}));
        const std::string text = log_text();
        // The invalid marker is cut off just as a valid one would be, leaving "Earlier
        // download\r\n" ahead of the new header.
        EXPECT_EQ(text, earlier + new_header(header_time(text), ", 3 Records\r\n") + records_text(1, 3) +
                            marker(3, unit_log().records[2].time_stamp));
    }
}

TEST_F(LogsTest, AbortStopsWithoutClosingMarker) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 10);
    // The operator presses "ABORT" while the third record is on its way.
    engine().on_request = [this](const sim::Request& q) {
        if (q.code == kLogRecordCommand && get_be16(q.payload, 0) == 3) c("btnFAbort").click();
    };
    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Aborted);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, "Log Download Aborted by the User");
    EXPECT_EQ(record_indexes(), (std::vector<unsigned>{1, 2, 3}));
    const std::string text = log_text();
    // The header still says 10 records, but only 3 follow and there is no closing marker.
    EXPECT_EQ(text, new_header(header_time(text), ", 10 Records\r\n") + records_text(1, 3));
    // The button's tag is reset to 0, so the next download does not start in the aborted state.
    EXPECT_EQ(c("btnFAbort").tag(), 0);
    EXPECT_TRUE(c("pgcMain").enabled());
    // Without a marker the next download finds the last record stored, walking back from the newest,
    // and stores only what follows it, asking for no record twice.
    engine().on_request = nullptr;
    engine().clear_requests();
    const std::string stopped = text;
    ASSERT_EQ(download().outcome, Outcome::Completed);
    // Without a marker the download walks back from record 10 and stops at 3, the last one found
    // in the file. It then writes 4 to 10 without asking for them again.
    EXPECT_EQ(record_indexes(), (std::vector<unsigned>{10, 9, 8, 7, 6, 5, 4, 3}));
    const std::string resumed = log_text();
    EXPECT_EQ(resumed, stopped + new_header(header_time(resumed, stopped.size()), ", 7 Records\r\n") +
                           records_text(4, 10) + marker(10, unit_log().records[9].time_stamp));
}

TEST_F(LogsTest, DownloadAfterOneThatWasKilledStoresNoRecordTwice) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 6);
    // The header uses a fixed time because these files are written by the test, not by a download.
    const std::string header = new_header("12/12/26 10:00", ", 6 Records\r\n");
    struct Case {
        const char* what;
        std::string file;           // as the killed download left it
        std::size_t first_new;      // the first record the next download stores
    };
    const Case cases[] = {
        {"killed after two records", header + records_text(1, 2), 3},
        {"killed between a separator and its record", header + records_text(1, 4) + kSep, 5},
        {"killed after the header of a resumed download",
         header + records_text(1, 5) + new_header("12/12/26 11:00", ", 1 Records\r\n"), 6},
        {"killed before any record", header, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write(log_path(), k.file);
        engine().clear_requests();
        LogDownloadResult r = download();
        ASSERT_EQ(r.outcome, Outcome::Completed);
        // With six records on the unit, starting at first_new leaves 6 - first_new + 1 to write;
        // the first case writes 3 to 6, which is 4 records.
        EXPECT_EQ(r.records_written, 6 - k.first_new + 1);
        const std::string text = log_text();
        ASSERT_EQ(text.substr(0, k.file.size()), k.file);
        const std::string added = text.substr(k.file.size());
        // Searching from position 1 skips the separator that opens the new header, so the
        // comparison starts at the first new record.
        EXPECT_EQ(added.substr(added.find(kSep, 1)), records_text(k.first_new, 6) + marker(6, unit_log().records[5].time_stamp));
    }
}

// Faults of the link or the unit that pass: the record asked for once more arrives, nothing is lost.
TEST_F(LogsTest, PassingRecordFaultsLoseNothing) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // lost replies' time-outs pass once nothing more comes
    // Each lost reply waits 200 ms. The setting outlives the test, so it is set back to 0 at the
    // end.
    log_request_timeout_ms() = 200;
    for (const char* fault : {"no-reply@0x50008*3", "error=-6@0x50008*1", "bad-header-sum@0x50008*2",
                              "bad-payload-sum@0x50008*2"}) {
        SCOPED_TRACE(fault);
        // Every fault gets a fresh serial unit with five records. Links are closed at the end of
        // each pass so the next pass opens its own.
        serial_unit();
        sim::seed_event_log(unit_log(), 5);
        engine().set_faults({*sim::parse_fault(fault)});
        // The file is removed so each pass's file can be compared whole.
        QFile::remove(QString::fromStdString(log_path()));
        app.op.messages.clear();
        LogDownloadResult r = download();
        EXPECT_EQ(r.outcome, Outcome::Completed);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r.records_written, 5u);
        EXPECT_EQ(r.records_unreadable, 0u);
        // front() is read only when the message list is not empty, that is, when the expectation
        // fails.
        EXPECT_TRUE(app.op.messages.empty()) << app.op.messages.front().text.toStdString();
        const std::string text = log_text();
        EXPECT_EQ(text, new_header(header_time(text), ", 5 Records\r\n") + records_text(1, 5) +
                            marker(5, unit_log().records[4].time_stamp));
        close_links(ctx());
    }
    log_request_timeout_ms() = 0;
}

// The unit answers every request, but one record never comes back readable.
TEST_F(LogsTest, UnreadableRecordLeavesALineInItsPlaceAndAWarning) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 5);
    sim::Handler records = engine().handler(kLogRecordCommand);
    engine().set_handler(kLogRecordCommand, [records](sim::UnitEngine& u, const sim::Request& q) {
        // Record 3 gets error -6 on every request, while the others get their normal answers.
        return get_be16(q.payload, 0) == 3 ? sim::Reply::with(-6) : records(u, q);
    });
    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Completed);
    // ok() is false because a record was unreadable, even though the outcome is Completed.
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.records_written, 4u);
    EXPECT_EQ(r.records_unreadable, 1u);
    // Record 3 is asked for twice, the second time as its one retry, then passed over.
    EXPECT_EQ(record_indexes(), (std::vector<unsigned>{1, 2, 3, 3, 4, 5}));
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, "Log Download Incomplete");
    EXPECT_EQ(app.op.messages[0].icon, Operator::Icon::Warning);
    EXPECT_EQ(app.op.messages[0].text,
              "1 log record could not be read from the Encoder/Decoder.\nThe log file marks each one.");
    const std::string text = log_text();
    // The reason is written into the file on one line, with its line breaks flattened.
    const std::string reason = reply_message(ctx(), -6).replace('\n', ' ').simplified().toStdString();
    EXPECT_EQ(text, new_header(header_time(text), ", 5 Records\r\n") + records_text(1, 2) + kSep +
                        "Log record 3 could not be read from the Encoder/Decoder: " + reason + records_text(4, 5) +
                        marker(5, unit_log().records[4].time_stamp));
}

TEST_F(LogsTest, HundredUnreadableRecordsInARowStopTheDownload) {
    sim::UnitOptions o;
    // Every record request gets error -3. The download stops after 100 unreadable records in a
    // row, although 120 are on the unit.
    o.faults = {*sim::parse_fault("error=-3@0x50008")};
    tcp_unit(o);
    sim::seed_event_log(unit_log(), 120);
    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_EQ(r.records_unreadable, 100u);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, "Log Download Failed");
    EXPECT_EQ(app.op.messages[0].text, "Encoder/Decoder Busy Error\n\nThe Encoder/Decoder is busy processing an alert");
    // Each record asked for twice, 100 records in all; nothing received, so no marker.
    EXPECT_EQ(record_indexes().size(), 200u);
    EXPECT_EQ(record_indexes().back(), 100u);
    const std::string text = log_text();
    EXPECT_EQ(text.find("<<LAST LOG"), std::string::npos);
    // Lines stand in for records 1 to 100 only. Record 101 is never reached.
    EXPECT_NE(text.find("Log record 100 could not be read"), std::string::npos);
    EXPECT_EQ(text.find("Log record 101 could not be read"), std::string::npos);
}

// A unit that stops answering ends the download after two unanswered requests; the marker stays at the
// last record stored, so the next download takes up from there.
TEST_F(LogsTest, SilentUnitEndsTheDownloadAndTheNextOneResumesAtTheLastGoodRecord) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the silent unit's time-outs pass once nothing more comes
    log_request_timeout_ms() = 200;
    serial_unit();
    sim::seed_event_log(unit_log(), 5);
    ASSERT_EQ(download().outcome, Outcome::Completed);
    // Records 6 to 10 follow, the first 60 after record 5's stamp.
    sim::seed_event_log(unit_log(), 5, unit_log().records[4].time_stamp + 60);
    const std::string first = log_text();
    sim::Handler records = engine().handler(kLogRecordCommand);
    engine().set_handler(kLogRecordCommand, [records](sim::UnitEngine& u, const sim::Request& q) {
        // From record 8 on the unit stays silent, so only 6 and 7 reach the file.
        return get_be16(q.payload, 0) >= 8 ? sim::Reply::silent() : records(u, q);
    });
    engine().clear_requests();

    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.records_written, 2u);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, "Log Download Failed");
    EXPECT_EQ(app.op.messages[0].text, reply_message(ctx(), kReplyNoReply));
    // Record 8 asked for twice (each request with its one retry), then no more.
    EXPECT_EQ(record_indexes(), (std::vector<unsigned>{6, 7, 8, 8, 8, 8}));
    // The old marker is cut off at its tag. The new header follows, and the new marker stands at
    // record 7.
    const std::string kept = first.substr(0, first.rfind("<<LAST LOG"));
    std::string text = log_text();
    EXPECT_EQ(text, kept + new_header(header_time(text, kept.size() - 2), ", 5 Records\r\n") + records_text(6, 7) +
                        marker(7, unit_log().records[6].time_stamp));

    // The unit answers again: records 8 to 10 follow, none twice.
    engine().set_handler(kLogRecordCommand, records);
    app.op.messages.clear();
    r = download();
    EXPECT_EQ(r.outcome, Outcome::Completed);
    EXPECT_EQ(r.records_written, 3u);
    text = log_text();
    for (std::size_t i = 0; i < unit_log().records.size(); ++i)
        EXPECT_EQ(text.find(unit_log().records[i].text), text.rfind(unit_log().records[i].text)) << "record " << i + 1;
    EXPECT_EQ(text.substr(text.size() - 31), marker(10, unit_log().records[9].time_stamp));

    // Silent from the first record on: the marker the previous download left is kept.
    sim::seed_event_log(unit_log(), 1, unit_log().records[9].time_stamp + 60);
    // Every record request gets silence. The download fails, and the file still ends with record
    // 10's marker, so the next download starts from there.
    engine().set_handler(kLogRecordCommand, [](sim::UnitEngine&, const sim::Request&) { return sim::Reply::silent(); });
    r = download();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    text = log_text();
    EXPECT_EQ(text.substr(text.size() - 31), marker(10, unit_log().records[9].time_stamp));
    log_request_timeout_ms() = 0;
}

TEST_F(LogsTest, RefusedSizeRequestFailsWithoutTouchingTheFile) {
    sim::UnitOptions o;
    o.faults = {*sim::parse_fault("error=-3@0x50006")};
    tcp_unit(o);
    sim::seed_event_log(unit_log(), 3);
    // The file and the memo stay exactly "kept" when the size request is refused.
    write(log_path(), "kept");
    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, "Log Download Failed");
    // Only the start of the message is compared; more text follows it.
    EXPECT_EQ(app.op.messages[0].text.left(26), "Encoder/Decoder Busy Error");
    EXPECT_EQ(log_text(), "kept");
    EXPECT_EQ(c("memo_eas_log").lines(), QStringList{"kept"});
}

TEST_F(LogsTest, EraseAsksThenErasesTheUnitsLogInASession) {
    tcp_unit();
    sim::seed_event_log(unit_log(), 4);
    write(log_path(), "downloaded before");
    c("edit_comm_password").setText("1234");

    // The operator declines the warning. The click returns false and no request reaches the unit.
    app.op.answers = {false};
    EXPECT_FALSE(btn_erase_log_click(ctx()));
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, "Warning - About to Delete the Internal Encoder/Decoder Log");
    EXPECT_EQ(app.op.messages[0].text.left(59), "WARNING - Deleting the Encoder/Decoder Log will Remove All\n");
    EXPECT_TRUE(engine().requests().empty());

    // Once confirmed, the erase request is sent with value 1000 and an empty payload. A log-off
    // command follows, the unit's log is emptied and the local file is left as it was.
    app.op.answers = {true};
    EXPECT_TRUE(btn_erase_log_click(ctx()));
    auto erase = requests_of(kLogEraseCommand);
    ASSERT_EQ(erase.size(), 1u);
    EXPECT_EQ(erase[0].value, 1000u);
    EXPECT_TRUE(erase[0].payload.empty());
    EXPECT_EQ(requests_of(cmd::kLogOff).size(), 1u);
    EXPECT_TRUE(unit_log().records.empty());
    EXPECT_EQ(log_text(), "downloaded before");
    EXPECT_EQ(app.op.messages.size(), 2u);
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());

    // The fault on the erase request is expected to produce the reply message for
    // reply::kNotPermitted.
    engine().set_faults({*sim::parse_fault("error=-7@0x40015")});
    app.op.answers = {true};
    EXPECT_FALSE(btn_erase_log_click(ctx()));
    EXPECT_EQ(app.op.messages.back().title, "Erase Log Failed");
    EXPECT_EQ(app.op.messages.back().text, reply_message(ctx(), reply::kNotPermitted));
    EXPECT_EQ(requests_of(kLogEraseCommand).size(), 2u);  // no retry
}

// Coded records of an old unit, as the unit sends them.
std::string coded(unsigned type, const std::string& data) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", type);
    return "01/15/09 12:34:56EST " + std::string(buf) + "ABCD" + data;
}

TEST_F(LogsTest, OldFirmwareDownloadDecodesRecordsAndStopsOnTheSecondFailureInARow) {
    sim::UnitOptions o;
    o.firmware_version = 0x6005E;  // binary frames, coded log records
    tcp_unit(o);
    // Records 3, 5 and 6 cannot be decoded. Record 3 is followed by a good one, so it only leaves
    // a line. Record 5 leaves a line too, and record 6, the second failure in a row, ends the
    // download without one.
    const std::vector<std::string> records = {coded(0x01, "0201"), coded(0x1C, "0000"), "too short",
                                              coded(0x02, "0108"), coded(0x30, "0000"), "x",
                                              coded(0x01, "0301")};
    unit_log().coded = records;
    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    // coded reports that the unit sent coded records, which are decoded before they are written.
    EXPECT_TRUE(r.coded);
    EXPECT_EQ(r.records_written, 3u);
    EXPECT_EQ(r.records_unreadable, 2u);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, "Log Download Failed");
    EXPECT_EQ(app.op.messages[0].text, "An error occurred while trying to download the log.");
    // One failed record is passed over, leaving a line in its place; the second in a row (index 6)
    // ends the download.
    EXPECT_EQ(record_indexes(kLogQueryCommand), (std::vector<unsigned>{1, 2, 3, 4, 5, 6}));
    // These units are read with the query command; the record command is never sent.
    EXPECT_TRUE(requests_of(kLogRecordCommand).empty());
    const std::string text = log_text();
    const std::string time = header_time(text);
    ASSERT_EQ(time.substr(0, 1), " ");
    // The old-firmware header has no version lines. Each decoded record is written as
    // decode_log_record returns it, and no marker closes the file.
    EXPECT_EQ(text, kSep + time + " Download Encoder/Decoder Log, 7 Records\r\n" + *decode_log_record(records[0]) +
                        *decode_log_record(records[1]) + kSep +
                        "Log record 3 could not be read from the Encoder/Decoder: the record could not be decoded: "
                        "too short" +
                        *decode_log_record(records[3]) + kSep +
                        "Log record 5 could not be read from the Encoder/Decoder: the record could not be decoded: " +
                        records[4]);
    EXPECT_EQ(text.find("<<LAST LOG"), std::string::npos);
}

TEST_F(LogsTest, OldFirmwareDownloadOverTextFrames) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // lost replies' time-outs pass once nothing more comes
    // An old unit over the serial link: each size and query request must go out as a text frame.
    serial_unit(sim::UnitOptions::old_unit());
    sim::seed_coded_event_log(unit_log(), 3);
    LogDownloadResult r = download();
    EXPECT_EQ(r.outcome, Outcome::Completed) << (app.op.messages.empty() ? "" : app.op.messages[0].text.toStdString());
    EXPECT_EQ(r.records_written, 3u);
    for (CommandCode code : {kLogSizeCommand, kLogQueryCommand})
        for (const auto& q : requests_of(code)) EXPECT_TRUE(q.text);
    EXPECT_EQ(record_indexes(kLogQueryCommand), (std::vector<unsigned>{1, 2, 3}));
    const std::string text = log_text();
    std::string expected = kSep + header_time(text) + " Download Encoder/Decoder Log, 3 Records\r\n";
    for (const auto& rec : unit_log().coded) expected += *decode_log_record(rec);
    // The file holds a header without version lines, the three decoded records and no marker.
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find("EOM Received from Audio Channel: 2"), std::string::npos);
}

}  // namespace
}  // namespace ondrel
