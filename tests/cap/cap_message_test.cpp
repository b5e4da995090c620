// Reading CAP 1.2 messages written by others (tests/data/cap, sources in its README) into the EAS alert.
#include <QFile>
#include <gtest/gtest.h>

#include <QFileInfo>

#include "alerts/ops/cap_message.h"
#include "pages/ops/audio_upload.h"
#include "support/app_fixture.h"

namespace ondrel {
namespace {

QString data_file(const char* name) { return QString(ONDREL_SOURCE_DIR) + "/tests/data/cap/" + name; }

struct Readable {
    const char* file;
    const char* header;  // with the station "CAP_TEST"
    bool live;
    bool has_audio;
};

TEST(CapMessage, RealMessagesGiveTheirHeader) {
    const Readable cases[] = {
        // sent 14:58 -05:00 = 19:58 UTC on day 30; expires two hours later.
        {"ipaws-mcduffie-ga-lae.xml", "ZCZC-CIV-LAE-013189+0200-0301958-CAP_TEST-", true, false},
        // 15:55 UTC on day 150 of 2019; 9 min 19 s of validity rounds up to 15 minutes; MP3 audio embedded.
        {"ipaws-quebradillas-pr-rmt-audio.xml", "ZCZC-CIV-RMT-072115+0015-1501555-CAP_TEST-", true, true},
    };
    for (const Readable& k : cases) {
        SCOPED_TRACE(k.file);
        const CapReadResult r = read_cap_message(data_file(k.file));
        ASSERT_TRUE(r.message) << r.error.toStdString();
        EXPECT_EQ(r.message->eas_header("CAP_TEST"), k.header);
        EXPECT_EQ(r.message->live(), k.live);
        EXPECT_EQ(!r.message->audio_data.isEmpty(), k.has_audio);
    }
    const CapMessage rmt = *read_cap_message(data_file("ipaws-quebradillas-pr-rmt-audio.xml")).message;
    EXPECT_EQ(rmt.english_text, "This is an RMT of the Emergency Alert System. THIS IS ONLY A TEST - ESTO ES UNA PRUEBA");
    EXPECT_EQ(rmt.audio_mime, "audio/x-ipaws-audio-mp3");
    EXPECT_TRUE(rmt.audio_data.startsWith("ID3") || static_cast<unsigned char>(rmt.audio_data[0]) == 0xFF)
        << "the embedded data decodes to MP3";
}

TEST(CapMessage, RefusedNamingWhatIsMissing) {
    const std::pair<const char*, const char*> cases[] = {
        {"ipaws-nevada-cancel-no-info.xml", "Cancel"},
        {"nws-ipaws-beach-hazards-update-6-locations.xml", "EAS-ORG"},
        {"oasis-cap12-a2-severe-thunderstorm-no-eas-org.xml", "EAS-ORG"},
        {"oasis-cap12-a4-amber-en-es-no-eas-org.xml", "EAS-ORG"},
        {"no-such-file.xml", "cannot read"},
    };
    for (const auto& [file, named] : cases) {
        const CapReadResult r = read_cap_message(data_file(file));
        EXPECT_FALSE(r.message) << file;
        EXPECT_TRUE(r.error.contains(named)) << file << ": " << r.error.toStdString();
    }
}

// The CAP 1.2 example A.4 with an originator added: English and Spanish texts by language, and a
// message without expires refused.
TEST(CapMessage, TextsByLanguageAndStatus) {
    QFile f(data_file("oasis-cap12-a4-amber-en-es-no-eas-org.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    const QByteArray org = "<parameter><valueName>EAS-ORG</valueName><value>CIV</value></parameter>";
    xml.replace("</eventCode>", "</eventCode>" + org);
    CapReadResult r = parse_cap_message(xml, {});
    ASSERT_FALSE(r.message);
    EXPECT_TRUE(r.error.contains("expires")) << r.error.toStdString();
    xml.replace("</eventCode>", "</eventCode><expires>2003-06-11T23:39:00-07:00</expires>");
    r = parse_cap_message(xml, {});
    ASSERT_TRUE(r.message) << r.error.toStdString();
    EXPECT_EQ(r.message->eas_header("WXYZ"), "ZCZC-CIV-CAE-006037+0100-1630539-WXYZ    -");
    EXPECT_TRUE(r.message->english_text.startsWith("DATE/TIME: 06/11/03, 1915 HRS."));
    EXPECT_TRUE(r.message->spanish_text.startsWith("DATE/TIME: 06/11/03, 1915 HORAS."));
}

TEST(CapMessage, DurationRounding) {
    const std::pair<int, const char*> cases[] = {{1, "0015"}, {15, "0015"}, {16, "0030"}, {60, "0100"},
                                                 {61, "0130"}, {120, "0200"}, {6000, "9930"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(eas_duration(minutes), text) << minutes;
    EXPECT_EQ(eas_duration(0), "");
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

// The IPAWS message's own MP3 converts to the unit's raw format (sox with its MP3 support).
TEST(CapMessage, EmbeddedMp3Converts) {
    const CapMessage rmt = *read_cap_message(data_file("ipaws-quebradillas-pr-rmt-audio.xml")).message;
    testing::AppFixture app;
    const QString mp3 = QString::fromStdString(app.folder.file("rmt.mp3"));
    QFile f(mp3);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rmt.audio_data);
    f.close();
    const auto raw = convert_audio(*app.ctx, mp3);
    ASSERT_TRUE(raw) << (app.op.messages.empty() ? "" : app.op.messages[0].text.toStdString());
    // About 9 s of speech at 16,000 bytes a second: more than the two seconds a CAP stream needs.
    EXPECT_GT(QFileInfo(raw->raw_path).size(), 16000 * 8);
    EXPECT_EQ(QFileInfo(raw->raw_path).size() % 2, 0);
}

}  // namespace
}  // namespace ondrel
