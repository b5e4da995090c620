// Uploading a recording to the stand-in unit: the bytes it stores equal the converter's own
// conversion, clipped to the section, in whole 2,640-byte chunks; the questions, the refusals and
// the clean-up on every way out.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include "audio_handlers.h"
#include "link/link_fixture.h"
#include "support/test_clock.h"
#include "pages/ops/audio_upload.h"
#include "sox_files.h"

namespace ondrel {
namespace {

using testing::make_tone;
using testing::sox_raw;

constexpr CommandCode kBegin = 0x20021, kData = 0x20022;

class AudioUpload : public LinkTest {
protected:
    QTemporaryDir work;

    void SetUp() override {
        LinkTest::SetUp();
        bind_audio_upload(ctx());
        tcp_unit();
    }

    sim::SimAudioStore& stored() { return sim::audio_store(engine()); }
    void section(AudioSection s) { c("cboAudioSection").setItemIndex(static_cast<int>(s)); }
    QString tone(double seconds, const QStringList& format = {"-r", "44100", "-c", "2", "-b", "16"}) {
        return make_tone(work.filePath(QString("tone_%1.wav").arg(seconds)), seconds, format);
    }
    // The converter's own raw output, clipped to the whole chunks an upload sends.
    QByteArray expected(const QString& wav, std::int64_t section_max) {
        QByteArray raw = sox_raw(wav, work.filePath("expected.raw"));
        const std::int64_t len = std::min<std::int64_t>(raw.size(), section_max);
        return raw.left(static_cast<int>(len - len % kAudioChunkBytes));
    }
    QByteArray unit_section(int number) {
        const Bytes& b = stored().sections[number];
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
    }
    // Nothing left behind: the page usable again, the panel gone, the link dropped.
    void expect_cleaned_up() {
        EXPECT_TRUE(c("pgcMain").enabled());
        EXPECT_FALSE(c("pnlULoad").visible());
        EXPECT_FALSE(c("btnFAbort").visible());
        EXPECT_EQ(c("btnFAbort").tag(), 0);
        EXPECT_FALSE(tcp_is_open(ctx()));
    }
    std::vector<QString> texts() const {
        std::vector<QString> t;
        for (const auto& m : app.op.messages) t.push_back(m.text);
        return t;
    }
    int count(CommandCode code) {
        int n = 0;
        for (const auto& r : engine().requests()) n += r.code == code;
        return n;
    }
    // Replaces the converter with a bundled script writing that many bytes (any converter found
    // beside the program is used).
    void fake_converter(const QString& script_body) {
        QDir(QString::fromStdString(app.folder.path())).mkpath("sox");
        const QString path = QString::fromStdString(app.folder.path()) + "sox/sox";
        testing::write_all(path, ("#!/bin/sh\n" + script_body + "\n").toUtf8());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

TEST_F(AudioUpload, StoresTheConvertersOutputInWholeChunks) {
    section(AudioSection::User1);
    // 5 s at 8 kHz = 80,000 bytes = 30 chunks + 800 bytes never sent.
    const QString wav = tone(5);
    const AudioUploadResult r = click_upload_audio(ctx(), wav);
    EXPECT_TRUE(r.done);
    const QByteArray want = expected(wav, kUserAudioMaxBytes);
    EXPECT_EQ(want.size(), 30 * kAudioChunkBytes);
    EXPECT_EQ(unit_section(2), want) << "the unit stores the converter's bytes";
    std::vector<std::uint32_t> offsets;
    for (std::uint32_t i = 0; i < 30; ++i) offsets.push_back(i * kAudioChunkBytes);
    EXPECT_EQ(stored().offsets, offsets);
    EXPECT_EQ(stored().end_commands, 1);
    EXPECT_TRUE(app.op.messages.empty());
    expect_cleaned_up();
}

TEST_F(AudioUpload, LongRecordingsAreClippedAfterTheQuestion) {
    const QString wav = tone(180, {"-r", "8000", "-c", "1", "-b", "16"});
    struct Case {
        AudioSection section;
        int number;
        std::int64_t max;
    };
    for (const Case& k : {Case{AudioSection::Eas, 1, kEasAudioMaxBytes}, Case{AudioSection::User2, 3, kUserAudioMaxBytes}}) {
        SCOPED_TRACE(k.number);
        section(k.section);
        app.op.answers = {true};
        EXPECT_TRUE(click_upload_audio(ctx(), wav).done);
        EXPECT_EQ(app.op.messages.back().title, "Warning, WAV File Will Be Truncated");
        EXPECT_EQ(unit_section(k.number), expected(wav, k.max));
    }
    EXPECT_EQ(unit_section(1).size(), 727 * kAudioChunkBytes);
    EXPECT_EQ(unit_section(3).size(), 363 * kAudioChunkBytes);
}

TEST_F(AudioUpload, CancellingEndsSilently) {
    const QString user_long = tone(61, {"-r", "8000", "-c", "1", "-b", "16"});
    const QString eas_long = tone(121, {"-r", "8000", "-c", "1", "-b", "16"});
    section(AudioSection::User3);
    EXPECT_FALSE(click_upload_audio(ctx(), user_long).done);  // question cancelled
    section(AudioSection::Eas);
    EXPECT_FALSE(click_upload_audio(ctx(), eas_long).done);
    EXPECT_FALSE(click_upload_audio(ctx()).done);  // file dialog cancelled
    ASSERT_EQ(app.op.messages.size(), 2u) << "only the two questions";
    EXPECT_TRUE(app.op.messages[0].text.contains("maximum length of 1 minute"));
    EXPECT_TRUE(app.op.messages[1].text.contains("maximum\nlength of 2 minutes"));
    EXPECT_TRUE(engine().requests().empty()) << "nothing reached the unit";
    expect_cleaned_up();
}

TEST_F(AudioUpload, DurationMustBeThreeTo599Seconds) {
    struct Case {
        double seconds;
        bool accepted;
    };
    for (const Case& k : {Case{2.9, false}, Case{3, true}, Case{599, true}, Case{600, false}}) {
        SCOPED_TRACE(k.seconds);
        app.op.messages.clear();
        app.op.answers = {false};  // a long file's question is cancelled: only the check matters here
        auto converted = select_audio_file(ctx(), AudioSection::Eas, tone(k.seconds, {"-r", "8000", "-c", "1", "-b", "8"}));
        const bool refused = !app.op.messages.empty() && app.op.messages[0].title == "WAV Audio File Error";
        EXPECT_EQ(refused, !k.accepted);
        if (refused) {
            EXPECT_EQ(app.op.messages[0].text, "Error Opening WAV Audio File");
        }
        if (k.seconds <= 120) {
            EXPECT_EQ(converted.has_value(), k.accepted);
        }
    }
}

TEST_F(AudioUpload, TwoSecondsOfConvertedAudioIsTheLeast) {
    // Two seconds of audio whose header's byte rate makes them three: the duration check lets them
    // through, and their whole conversion is 32,000 bytes.
    const QString wav = tone(2);
    QByteArray bytes_of_wav = testing::read_all(wav);
    ASSERT_EQ(bytes_of_wav.mid(36, 4), "data") << "a canonical header";
    bytes_of_wav[28] = static_cast<char>(0xAA);  // 10,666 (0x29AA) bytes a second, little-endian
    bytes_of_wav[29] = 0x29;
    bytes_of_wav[30] = bytes_of_wav[31] = 0;
    testing::write_all(wav, bytes_of_wav);
    for (int bytes : {32000, 31999}) {
        SCOPED_TRACE(bytes);
        app.op.messages.clear();
        fake_converter(QString("head -c %1 /dev/zero > eas_audio.raw").arg(bytes));
        const AudioUploadResult r = click_upload_audio(ctx(), wav);
        EXPECT_EQ(r.done, bytes == 32000);
        if (bytes == 31999) {
            EXPECT_EQ(texts(), std::vector<QString>{"Invalid Audio Data - Aborting Upload."});
        } else {
            EXPECT_EQ(r.bytes_sent, 12 * kAudioChunkBytes);
        }
        expect_cleaned_up();
    }
}

TEST_F(AudioUpload, ConverterFailures) {
    const QString wav = tone(4);
    fake_converter("exit 3");  // writes nothing
    EXPECT_FALSE(click_upload_audio(ctx(), wav).done);
    QFile::remove(QString::fromStdString(app.folder.path()) + "sox/sox");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", work.path().toUtf8());  // no converter anywhere
    EXPECT_FALSE(click_upload_audio(ctx(), wav).done);
    qputenv("PATH", path);
    ASSERT_EQ(app.op.messages.size(), 2u);
    EXPECT_EQ(app.op.messages[0].title, "Error - Converting Audio Format");
    EXPECT_EQ(app.op.messages[1].title, "Error - Cannot Convert Audio");
    EXPECT_TRUE(engine().requests().empty());
}

// A converter that fails part-way, or writes less than the recording while ending with 0 (as one does
// when its disk is full), has its output refused: nothing reaches the unit.
TEST_F(AudioUpload, AFailedOrShortConversionUploadsNothing) {
    const QString wav = tone(10);  // 160,000 bytes once converted
    struct Case {
        const char* what;
        const char* script;
        const char* said;
    };
    const Case cases[] = {
        {"exits 2 after part of its output", "head -c 40000 /dev/zero > eas_audio.raw; exit 2",
         "The converter ended with exit status 2."},
        {"crashes", "head -c 40000 /dev/zero > eas_audio.raw; kill -SEGV $$", "The converter crashed."},
        {"says FAIL and ends with 0", "head -c 60800 /dev/zero > eas_audio.raw; echo 'sox FAIL' >&2",
         "The converted audio lasts 3.8 s of the recording's 10.0 s."},
    };
    // The converter found on the PATH, as an installed one is.
    QDir().mkpath(work.filePath("bin"));
    const QString script = work.filePath("bin/sox");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", work.filePath("bin").toUtf8() + ":" + path);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        app.op.messages.clear();
        testing::write_all(script, QByteArray("#!/bin/sh\n") + k.script + "\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const AudioUploadResult r = click_upload_audio(ctx(), wav);
        EXPECT_FALSE(r.done);
        ASSERT_EQ(app.op.messages.size(), 1u);
        EXPECT_EQ(app.op.messages[0].title, "Error - Converting Audio Format");
        EXPECT_TRUE(app.op.messages[0].text.startsWith("An error occurred while converting the audio\nfile"));
        EXPECT_TRUE(app.op.messages[0].text.endsWith(k.said)) << app.op.messages[0].text.toStdString();
        expect_cleaned_up();
    }
    qputenv("PATH", path);
    EXPECT_TRUE(engine().requests().empty());
}

// The real converter with too little room for its file: it says FAIL and ends with 0 all the same.
TEST_F(AudioUpload, TheRealConverterCutShortUploadsNothing) {
    const QString wav = tone(10);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 50000;  // the converter's file stops growing at about 3 s
    const auto handler = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const AudioUploadResult r = click_upload_audio(ctx(), wav);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, handler);
    EXPECT_FALSE(r.done);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_TRUE(app.op.messages[0].text.contains("The converted audio lasts 3.1 s of the recording's 10.0 s."))
        << app.op.messages[0].text.toStdString();
    EXPECT_TRUE(engine().requests().empty());
}

TEST_F(AudioUpload, NameWithQuotesSpacesAndAccentsIsSafe) {
    const QString odd = work.filePath("it's a \"test\" $(touch pwned) é.wav");
    ASSERT_TRUE(QFile::copy(tone(3), odd));
    section(AudioSection::User1);
    EXPECT_TRUE(click_upload_audio(ctx(), odd).done);
    EXPECT_EQ(unit_section(2), expected(odd, kUserAudioMaxBytes));
    EXPECT_FALSE(QFile::exists(work.filePath("pwned")));
}

TEST_F(AudioUpload, NotYetIsAnsweredWithOneResend) {
    stored().not_yet_replies = 1;
    const QString wav = tone(3);
    EXPECT_TRUE(click_upload_audio(ctx(), wav).done);
    EXPECT_EQ(unit_section(1), expected(wav, kEasAudioMaxBytes));
    EXPECT_EQ(count(kData), 18 + 1 + 1) << "18 chunks, one of them twice, and the end command";
}

TEST_F(AudioUpload, RefusedChunkStopsWithTheUnitsReasonAndEnds) {
    stored().refuse_offset = 2 * kAudioChunkBytes;
    EXPECT_FALSE(click_upload_audio(ctx(), tone(5)).done);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].text, reply_message(ctx(), -4));
    EXPECT_EQ(stored().offsets.size(), 2u);
    EXPECT_EQ(stored().end_commands, 1) << "the unit is closed with the end command";
    expect_cleaned_up();
}

TEST_F(AudioUpload, SilentChunkStopsWithNoReplyAndEnds) {
    stored().silent_offset = 2 * kAudioChunkBytes;
    testing::TestClock clock;  // the 20-second reply time-out passes at once
    clock.jump_on(engine(), kData, 25000, [](const sim::Request& r) {
        return r.payload.size() > 8 && get_be32(r.payload, 4) == 2 * kAudioChunkBytes;
    });
    const AudioUploadResult r = click_upload_audio(ctx(), tone(5));
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.bytes_sent, 2 * kAudioChunkBytes);
    EXPECT_EQ(texts(), std::vector<QString>{reply_message(ctx(), kReplyNoReply)});
    EXPECT_EQ(count(kData), 2 + 1 + 1) << "two chunks, the silent one once, and the end command";
    EXPECT_EQ(stored().end_commands, 1);
    expect_cleaned_up();
}

TEST_F(AudioUpload, AbortStopsAfterTheChunkInFlight) {
    engine().on_request = [this](const sim::Request& r) {
        if (r.code == kData && r.payload.size() > 8 && get_be32(r.payload, 4) == 3 * kAudioChunkBytes)
            c("btnFAbort").click();
    };
    EXPECT_FALSE(click_upload_audio(ctx(), tone(5)).done);
    EXPECT_EQ(texts(), std::vector<QString>{"Upload audio file has been aborted by an operator"});
    EXPECT_EQ(stored().end_commands, 1);
    EXPECT_LT(stored().offsets.size(), 10u);
    expect_cleaned_up();
}

TEST_F(AudioUpload, RefusedBeginSendsTheAbortFrame) {
    engine().set_faults({sim::Fault{sim::FaultKind::ErrorCode, -3, kBegin, 0}});
    EXPECT_FALSE(click_upload_audio(ctx(), tone(3)).done);
    EXPECT_EQ(texts(), std::vector<QString>{reply_message(ctx(), -3)});
    EXPECT_EQ(stored().abort_commands, 1);
    EXPECT_TRUE(stored().offsets.empty());
    expect_cleaned_up();
}

TEST_F(AudioUpload, FirmwareBelow700IsRefused) {
    // 6.10 passed the old comparison with 0x7000 although the message asks for 7.00.
    for (std::uint32_t version : {0x6010Au, 0x70000u}) {
        SCOPED_TRACE(version);
        app.op.messages.clear();
        engine().options().firmware_version = version;
        engine().board().firmware_version = version;
        const bool done = click_upload_audio(ctx(), tone(3)).done;
        EXPECT_EQ(done, version >= 0x70000);
        const auto said = texts();
        EXPECT_EQ(!done, std::any_of(said.begin(), said.end(),
                                     [](const QString& t) { return t.contains("Version 7.00 or greater"); }));
        expect_cleaned_up();
    }
}

TEST_F(AudioUpload, OnlyOverEthernet) {
    st().link.transport = Transport::Serial;
    EXPECT_FALSE(click_upload_audio(ctx(), tone(3)).done);
    EXPECT_EQ(texts(), std::vector<QString>{"Audio can only be uploaded from the Ethernet Port\n"
                                            "Select Ethernet Communications and then try again"});
}

}  // namespace
}  // namespace ondrel
