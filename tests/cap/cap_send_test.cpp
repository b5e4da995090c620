// Sending a CAP alert to the stand-in unit: the record, the audio streams on its audio port, the start
// command; the refusals and the messages.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "alerts/ops/cap_sender.h"
#include "cap_handlers.h"
#include "support/test_clock.h"
#include "audio/sox_files.h"
#include "link/link_fixture.h"

namespace ondrel {
namespace {

constexpr CommandCode kRecord = 0x10010, kPrepareSpanish = 0xC000B, kStart = 0x10012;

class CapSend : public LinkTest {
public:  // the refusal table arranges the unit through the fixture
    using LinkTest::st;

    QTemporaryDir work;
    sim::SimAudioPort audio_port;

    void SetUp() override {
        LinkTest::SetUp();
        bind_cap_panel(ctx());
        tcp_unit();
        c("edit_comm_password").setText("1234");  // the unit's password
        const quint16 port = audio_port.listen();
        ASSERT_NE(port, 0);
        ctx().cfg().network_card.main_settings.audio_port = port;
    }
    sim::SimCapStore& unit_cap() { return sim::cap_store(engine()); }
    // Raw audio of a recognisable pattern.
    QString raw_file(const char* name, int bytes, char seed) {
        QByteArray b(bytes, '\0');
        for (int i = 0; i < bytes; ++i) b[i] = static_cast<char>(seed + i * 7);
        const QString path = work.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
        return path;
    }
    QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    CapSendPlan plan() {
        CapSendPlan p;
        p.alert.header = cap_test_header(1709251200);
        p.alert.call_sign = "WXYZ";
        p.alert.english_text = "Test alert";
        p.alert.spanish_text = "Alerta";
        return p;
    }
    std::vector<CommandCode> codes_of(std::initializer_list<CommandCode> wanted) {
        std::vector<CommandCode> out;
        for (auto c : engine().request_codes())
            if (std::find(wanted.begin(), wanted.end(), c) != wanted.end()) out.push_back(c);
        return out;
    }
    void expect_cleaned_up() {
        EXPECT_TRUE(c("pgcMain").enabled());
        EXPECT_FALSE(c("pnlULoad").visible());
        EXPECT_FALSE(c("btnFAbort").visible());
        EXPECT_FALSE(tcp_is_open(ctx()));
    }
};

TEST_F(CapSend, RecordThenBothStreamsThenStart) {
    CapSendPlan p = plan();
    p.english_raw = raw_file("eng.raw", 40000, 1);
    p.spanish_raw = raw_file("spa.raw", 32000, 5);
    ASSERT_TRUE(send_cap_alert(ctx(), p));
    EXPECT_EQ(codes_of({kRecord, kPrepareSpanish, kStart}), (std::vector<CommandCode>{kRecord, kPrepareSpanish, kStart}));
    ASSERT_EQ(unit_cap().records.size(), 1u);
    const Bytes& record = unit_cap().records[0];
    EXPECT_EQ(get_be32(record, 8), 40000u);
    EXPECT_EQ(get_be32(record, 12), 32000u);
    ASSERT_EQ(unit_cap().started.size(), 1u);
    EXPECT_EQ(unit_cap().started[0], get_be32(record, 4)) << "the start command names the record";
    EXPECT_TRUE(EventPump::wait_until([&] { return audio_port.streams().size() == 2 && audio_port.streams()[1].size() == 32000; }, 5000));
    ASSERT_EQ(audio_port.streams().size(), 2u);
    EXPECT_EQ(audio_port.streams()[0], contents(p.english_raw));
    EXPECT_EQ(audio_port.streams()[1], contents(p.spanish_raw));
    EXPECT_TRUE(app.op.messages.empty());
    expect_cleaned_up();
}

TEST_F(CapSend, ShortOrMissingAudioIsNotSent) {
    CapSendPlan p = plan();
    p.english_raw = raw_file("eng.raw", 16000, 1);  // one second
    ASSERT_TRUE(send_cap_alert(ctx(), p));
    EXPECT_EQ(codes_of({kRecord, kPrepareSpanish, kStart}), (std::vector<CommandCode>{kRecord, kStart}));
    EXPECT_EQ(get_be32(unit_cap().records.at(0), 8), 0u);
    EXPECT_TRUE(audio_port.streams().empty());
}

TEST_F(CapSend, NotYetIsAskedAgain) {
    unit_cap().not_yet_replies = 2;
    // The one-second pauses before each new ask pass once nothing more comes from the unit.
    testing::TestClock clock;
    clock.skip_idle_waits();
    ASSERT_TRUE(send_cap_alert(ctx(), plan()));
    EXPECT_EQ(codes_of({kRecord}).size(), 3u);
    EXPECT_EQ(unit_cap().started.size(), 1u);
}

// "Not yet" is asked again for two minutes from the first send; then the unit is taken to have the
// record, and gets the audio and the start command anyway.
TEST_F(CapSend, NotYetForTwoMinutesStillStreamsAndStarts) {
    unit_cap().not_yet_replies = 1000;
    // Each answer takes 18 s of the two minutes (less than the reply time-out, which the exchange
    // itself measures), each pause 1 s: the sixth answer comes at 113 s, the seventh at 132 s.
    testing::TestClock clock;
    clock.jump_on(engine(), kRecord, 18000);
    clock.skip_idle_waits();
    CapSendPlan p = plan();
    p.english_raw = raw_file("eng.raw", 40000, 1);
    ASSERT_TRUE(send_cap_alert(ctx(), p));
    EXPECT_EQ(codes_of({kRecord}).size(), 7u);
    EXPECT_EQ(codes_of({kStart}).size(), 1u);
    EXPECT_TRUE(unit_cap().records.empty());
    EXPECT_EQ(unit_cap().started.size(), 1u);
    EXPECT_TRUE(EventPump::wait_until(
        [&] { return !audio_port.streams().empty() && audio_port.streams()[0].size() == 40000; }, 5000));
    EXPECT_TRUE(app.op.messages.empty());
    expect_cleaned_up();
}

// A unit that never answers one of the steps: each is tried twice, the reply time-out (moved on at
// once here) ends it with the no-reply message, and the clean-up runs.
TEST_F(CapSend, SilentUnitAtEachStep) {
    struct Case {
        const char* step;
        CommandCode silent;
        bool started;          // the alert still goes on to its start
        std::size_t streams;  // audio connections the unit saw
    };
    const Case cases[] = {
        {"alert record", kRecord, false, 0},
        {"Spanish recording: that stream is left out", kPrepareSpanish, true, 1},
        {"start command", kStart, false, 2},
    };
    c("cbRXdsp").setChecked(true);  // the terminal window shows what the send adds to it
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        tcp_unit();  // a fresh unit for each step
        app.op.messages.clear();
        const std::size_t streams_before = audio_port.streams().size();
        engine().set_faults({*sim::parse_fault(QString("no-reply@0x%1").arg(k.silent, 0, 16).toStdString())});
        testing::TestClock clock;
        clock.jump_on(engine(), k.silent, 25000);
        CapSendPlan p = plan();
        p.english_raw = raw_file("eng.raw", 40000, 1);
        p.spanish_raw = raw_file("spa.raw", 32000, 5);
        EXPECT_EQ(send_cap_alert(ctx(), p), k.started);
        ASSERT_EQ(app.op.messages.size(), 1u);
        EXPECT_EQ(app.op.messages[0].text, reply_message(ctx(), kReplyNoReply));
        // A failed Spanish preparation is in the terminal window too.
        EXPECT_EQ(c("mmoRXtx").lines().join('\n').contains(reply_message(ctx(), kReplyNoReply)),
                  k.silent == kPrepareSpanish);
        EXPECT_EQ(codes_of({k.silent}).size(), 2u) << "one retry";
        EXPECT_EQ(codes_of({kStart}).size(), k.silent == kStart ? 2u : k.started ? 1u : 0u);
        EventPump::wait_until([] { return false; }, 50);
        EXPECT_EQ(audio_port.streams().size() - streams_before, k.streams);
        expect_cleaned_up();
    }
}

// A unit that stops taking its audio port's stream: the send gives up after the stall limit with a
// message, sends no start command and cleans up, instead of waiting for ever.
TEST_F(CapSend, AUnitThatStopsTakingTheAudioIsGivenUp) {
    audio_port.stop_reading();
    const int stall_before = cap_stream_stall_ms();
    cap_stream_stall_ms() = 300;
    CapSendPlan p = plan();
    p.english_raw = raw_file("eng.raw", static_cast<int>(kCapMaxAudioBytes), 1);
    const bool started = send_cap_alert(ctx(), p);
    cap_stream_stall_ms() = stall_before;
    EXPECT_FALSE(started);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_TRUE(app.op.messages[0].text.startsWith("The Varnix stopped accepting the CAP audio stream"))
        << app.op.messages[0].text.toStdString();
    EXPECT_TRUE(unit_cap().started.empty());
    expect_cleaned_up();
}

TEST_F(CapSend, Refusals) {
    struct Case {
        const char* name;
        std::function<void(CapSend&, CapSendPlan&)> arrange;
        QString message;
    };
    const Case cases[] = {
        {"rejected record", [](CapSend& t, CapSendPlan&) { t.unit_cap().reject = true; }, "CAP Message was Rejected"},
        {"short header", [](CapSend&, CapSendPlan& p) { p.alert.header = std::string(41, 'Z'); },
         "Invalid EAS Header Text, enter valid header text and try again\nEnter Valid EAS Header Text and then try again"},
        {"serial link", [](CapSend& t, CapSendPlan&) { t.st().link.transport = Transport::Serial; },
         "CAP Alerts can only be uploaded from the Ethernet Port\nSelect Ethernet Communications and then try again"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        app.op.messages.clear();
        CapSendPlan p = plan();
        k.arrange(*this, p);
        EXPECT_FALSE(send_cap_alert(ctx(), p));
        ASSERT_EQ(app.op.messages.size(), 1u);
        EXPECT_EQ(app.op.messages[0].text, k.message);
        EXPECT_TRUE(unit_cap().started.empty());
        unit_cap().reject = false;
        st().link.transport = Transport::Tcp;
    }
}

TEST_F(CapSend, LoopedEanStreamsUntilAbort) {
    CapSendPlan p = plan();
    p.alert.loop_english = true;
    p.english_raw = raw_file("eng.raw", 4096 * 8, 1);
    p.spanish_raw = raw_file("spa.raw", 32000, 5);
    // The pause between the looped blocks passes once the unit has taken the block.
    testing::TestClock clock;
    clock.skip_idle_waits();
    // The operator stops the EAN once the unit has the file three times over.
    QObject::connect(&c("barUload"), &Component::changed, &c("barUload"), [this] {
        if (!audio_port.streams().empty() && audio_port.streams()[0].size() >= 3 * 4096 * 8) c("btnFAbort").click();
    });
    EXPECT_FALSE(send_cap_alert(ctx(), p));
    EXPECT_EQ(get_be32(unit_cap().records.at(0), 8), kCapLoopedAudioLength);
    EXPECT_EQ(get_be32(unit_cap().records.at(0), 12), 0u) << "no Spanish audio with a looped EAN";
    EXPECT_EQ(app.op.messages.back().text, "The EAN Alert has been stopped by an operator");
    EventPump::wait_until([] { return false; }, 100);
    const QByteArray once = contents(p.english_raw);
    const QByteArray got = audio_port.streams().at(0);
    ASSERT_GE(got.size(), 3 * once.size());
    for (int i = 0; i + once.size() <= got.size(); i += static_cast<int>(once.size()))
        EXPECT_EQ(got.mid(i, once.size()), once) << "repeat at " << i;
    expect_cleaned_up();
}

TEST_F(CapSend, PanelHandlers) {
    click_default_cap_text(ctx(), false);
    click_default_cap_text(ctx(), true);
    EXPECT_EQ(c("memo_cap_text").lines().join('\n').toStdString(), cap_default_english_text());
    EXPECT_EQ(c("memo_cap_spanish_text").lines().join('\n').toStdString(), cap_default_spanish_text());
    click_make_cap_eas_header(ctx());
    EXPECT_TRUE(c("edit_cap_header").text().startsWith("ZCZC-EAS-RMT-018000+0015-"));
    c("edit_cap_audio").setText("old.wav");
    click_open_cap_debug(ctx(), true);
    EXPECT_TRUE(c("panel_cap_debug").visible());
    EXPECT_TRUE(c("edit_cap_audio").text().isEmpty()) << "opening the panel forgets the audio";
    ASSERT_TRUE(click_send_cap_msg(ctx()));
    const Bytes& r = unit_cap().records.at(0);
    EXPECT_EQ(r[17], 8) << "CAP_TEST";
    EXPECT_EQ(get_be16(r, 20), cap_default_english_text().size());
}

// While the converter runs, the busy dialog says what the wait is for.
TEST_F(CapSend, ConvertingAudioIsShownWhileTheConverterRuns) {
    const QString wav = testing::make_tone(work.filePath("tone.wav"), 4);  // 64,000 bytes once converted
    const QString converter = QString::fromStdString(app.folder.path()) + "sox/sox";
    QDir().mkpath(QFileInfo(converter).path());
    testing::write_all(converter, "#!/bin/sh\nsleep 1\nhead -c 64000 /dev/zero > eas_audio.raw\n");
    QFile::setPermissions(converter, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString shown;
    bool dialog = false, pages = true;
    QTimer::singleShot(300, [&] {
        shown = c("lblULoad").caption();
        dialog = c("Tondrel_dialog_wnd").visible() && c("pnlULoad").visible();
        pages = c("pgcMain").enabled();
    });
    click_select_cap_audio(ctx(), false, wav);
    EXPECT_EQ(shown, "... Wait a Moment ...\nConverting Audio File");
    EXPECT_TRUE(dialog);
    EXPECT_FALSE(pages);
    EXPECT_TRUE(app.op.messages.empty());
    EXPECT_EQ(c("edit_cap_audio").text(), "tone.wav");
    EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
    EXPECT_TRUE(c("pgcMain").enabled());
}

QString cap_data(const char* name) { return QString(ONDREL_SOURCE_DIR) + "/tests/data/cap/" + name; }

// "Load CAP message…" fills the panel through the file dialog; what it filled goes to the unit as is.
TEST_F(CapSend, LoadedMessageFillsThePanelAndIsSent) {
    app.op.files.push_back(cap_data("ipaws-mcduffie-ga-lae.xml"));
    c("btn_load_cap_message").click();
    EXPECT_EQ(c("edit_cap_header").text(), "ZCZC-CIV-LAE-013189+0200-0301958-CAP_TEST-");
    EXPECT_TRUE(app.op.messages.empty()) << "a live alert loads without a question";
    ASSERT_TRUE(click_send_cap_msg(ctx()));
    const Bytes& r = unit_cap().records.at(0);
    const std::string header = "ZCZC-CIV-LAE-013189+0200-0301958-CAP_TEST-";
    EXPECT_EQ(std::string(r.begin() + 24 + 8, r.begin() + 24 + 8 + static_cast<long>(header.size())), header);

    // The message's own MP3 becomes the English audio beside the program.
    ASSERT_TRUE(click_load_cap_message(ctx(), cap_data("ipaws-quebradillas-pr-rmt-audio.xml")));
    EXPECT_EQ(c("edit_cap_audio").text(), "(from ipaws-quebradillas-pr-rmt-audio.xml)");
    EXPECT_TRUE(c("memo_cap_text").lines().join('\n').startsWith("This is an RMT"));
    EXPECT_TRUE(c("edit_cap_spanish_audio").text().isEmpty());
}

TEST_F(CapSend, LoadingAskedOrRefusedLeavesThePanel) {
    QFile source(cap_data("ipaws-mcduffie-ga-lae.xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString test_message = work.filePath("test-status.xml");
    QFile out(test_message);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(source.readAll().replace("<status>Actual</status>", "<status>Test</status>"));
    out.close();
    const QString before = c("edit_cap_header").text();

    EXPECT_FALSE(click_load_cap_message(ctx())) << "cancelled file dialog";
    EXPECT_TRUE(app.op.messages.empty());
    EXPECT_FALSE(click_load_cap_message(ctx(), test_message)) << "question declined";
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_TRUE(app.op.messages[0].text.startsWith(
        "This CAP message is not a live alert (status Test, scope Public, type Alert)."));
    EXPECT_FALSE(click_load_cap_message(ctx(), cap_data("ipaws-nevada-cancel-no-info.xml")));
    ASSERT_EQ(app.op.messages.size(), 2u);
    EXPECT_EQ(app.op.messages[1].title, "CAP Alert");
    EXPECT_TRUE(app.op.messages[1].text.contains("Cancel message without an <info> block"));
    EXPECT_EQ(c("edit_cap_header").text(), before);

    app.op.answers.push_back(true);
    ASSERT_TRUE(click_load_cap_message(ctx(), test_message));
    EXPECT_EQ(c("edit_cap_header").text(), "ZCZC-CIV-LAE-013189+0200-0301958-CAP_TEST-");
}

}  // namespace
}  // namespace ondrel
