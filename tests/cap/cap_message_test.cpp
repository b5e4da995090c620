// Reading CAP 1.2 messages written by others (tests/data/cap, sources in its README) into the EAS alert.
#include <QDir>
#include <QFile>
#include <functional>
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
        EXPECT_EQ(!r.message->audio.data.isEmpty(), k.has_audio);
    }
    const CapMessage rmt = *read_cap_message(data_file("ipaws-quebradillas-pr-rmt-audio.xml")).message;
    EXPECT_EQ(rmt.english_text, "This is an RMT of the Emergency Alert System. THIS IS ONLY A TEST - ESTO ES UNA PRUEBA");
    EXPECT_EQ(rmt.audio.mime, "audio/x-ipaws-audio-mp3");
    EXPECT_TRUE(rmt.audio.data.startsWith("ID3") || static_cast<unsigned char>(rmt.audio.data[0]) == 0xFF)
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
    CapReadResult r = parse_cap_message(xml);
    ASSERT_FALSE(r.message);
    EXPECT_TRUE(r.error.contains("expires")) << r.error.toStdString();
    xml.replace("</eventCode>", "</eventCode><expires>2003-06-11T23:39:00-07:00</expires>");
    r = parse_cap_message(xml);
    ASSERT_TRUE(r.message) << r.error.toStdString();
    EXPECT_EQ(r.message->eas_header("WXYZ"), "ZCZC-CIV-CAE-006037+0100-1630539-WXYZ    -");
    EXPECT_TRUE(r.message->english_text.startsWith("DATE/TIME: 06/11/03, 1915 HRS."));
    EXPECT_TRUE(r.message->spanish_text.startsWith("DATE/TIME: 06/11/03, 1915 HORAS."));
}

// A small CAP message whose parts each case replaces: the mapping rules of the CAP EAS
// implementation guide, one row each.
struct Fixture {
    QString ns = "1.2";
    QString sent = "2024-03-01T10:00:00-05:00";
    QString expires = "2024-03-01T11:10:00-05:00";
    QString status = "Actual", scope = "Public", msg_type = "Alert";
    QString parameters = "<parameter><valueName>EAS-ORG</valueName><value>CIV</value></parameter>";
    QString event = "<eventCode><valueName>SAME</valueName><value>CEM</value></eventCode>";
    QString geocodes = geocode("018097") + geocode("018057");
    QString text = "<description>Leave now.</description>";
    QString more_info;  // further <info> blocks

    static QString geocode(const QString& code, const QString& kind = "SAME") {
        return "<geocode><valueName>" + kind + "</valueName><value>" + code + "</value></geocode>";
    }
    QByteArray xml() const {
        return ("<alert xmlns=\"urn:oasis:names:tc:emergency:cap:" + ns + "\"><sent>" + sent + "</sent><status>" +
                status + "</status><msgType>" + msg_type + "</msgType><scope>" + scope +
                "</scope><info><language>en-US</language>" + event + "<expires>" + expires + "</expires>" + parameters +
                text + "<area><areaDesc>Here</areaDesc>" + geocodes + "</area></info>" + more_info + "</alert>")
            .toUtf8();
    }
};

struct Mapping {
    const char* rule;
    std::function<void(Fixture&)> change;
    const char* header;   // expected with the station "WXYZ", or empty when refused
    const char* refusal;  // a part of the refusal
};

TEST(CapMessage, GuideMappingRules) {
    const QStringList many = [] {
        QStringList l;
        for (int i = 1; i <= 33; ++i) l << QString("018%1").arg(i, 3, 10, QChar('0'));
        return l;
    }();
    const Mapping cases[] = {
        {"the fixture as it is: 70 minutes round up to 1:30", [](Fixture&) {},
         "ZCZC-CIV-CEM-018097-018057+0130-0611500-WXYZ    -", ""},
        {"the first of two EAS-ORG parameters counts",
         [](Fixture& f) { f.parameters += "<parameter><valueName>EAS-ORG</valueName><value>WXR</value></parameter>"; },
         "ZCZC-CIV-CEM-018097-018057+0130-0611500-WXYZ    -", ""},
        {"an originator outside PEP, EAS, WXR, CIV",
         [](Fixture& f) { f.parameters = "<parameter><valueName>EAS-ORG</valueName><value>EAN</value></parameter>"; },
         "", "\"EAN\" is not an EAS originator"},
        {"CAP 1.2 without EAS-ORG", [](Fixture& f) { f.parameters.clear(); }, "", "EAS-ORG"},
        {"CAP 1.1 without EAS-ORG is a civil authority's",
         [](Fixture& f) {
             f.parameters.clear();
             f.ns = "1.1";
         },
         "ZCZC-CIV-CEM-018097-018057+0130-0611500-WXYZ    -", ""},
        {"an event code in small letters",
         [](Fixture& f) { f.event = "<eventCode><valueName>SAME</valueName><value>cem</value></eventCode>"; }, "",
         "\"cem\" is not three capital letters"},
        {"an event code of four letters",
         [](Fixture& f) { f.event = "<eventCode><valueName>SAME</valueName><value>CEMX</value></eventCode>"; }, "",
         "not three capital letters"},
        {"no SAME event code",
         [](Fixture& f) { f.event = "<eventCode><valueName>NWS</valueName><value>CEM</value></eventCode>"; }, "",
         "<eventCode> \"SAME\" is missing"},
        {"a location of five digits", [](Fixture& f) { f.geocodes += Fixture::geocode("18097"); }, "",
         "\"18097\" is not six digits"},
        {"FIPS6 geocodes count as SAME, in the order met, repeats kept",
         [](Fixture& f) {
             f.geocodes = Fixture::geocode("018001", "FIPS6") + Fixture::geocode("018097") + Fixture::geocode("018001");
         },
         "ZCZC-CIV-CEM-018001-018097-018001+0130-0611500-WXYZ    -", ""},
        {"no SAME location",
         [](Fixture& f) { f.geocodes = Fixture::geocode("IN097", "UGC"); }, "", "<geocode> \"SAME\" is missing"},
        {"a sent time without its zone", [](Fixture& f) { f.sent = "2024-03-01T10:00:00"; }, "",
         "<sent> is missing or not a time with its zone"},
        {"an expired alert", [](Fixture& f) { f.expires = f.sent; }, "", "the alert has expired"},
        {"a sent time in UTC, across midnight",
         [](Fixture& f) {
             f.sent = "2024-12-31T23:59:59-00:00";
             f.expires = "2025-01-01T00:00:00Z";
         },
         "ZCZC-CIV-CEM-018097-018057+0015-3662359-WXYZ    -", ""},
        {"more than a 99:30 period", [](Fixture& f) { f.expires = "2024-03-09T10:00:00-05:00"; },
         "ZCZC-CIV-CEM-018097-018057+9930-0611500-WXYZ    -", ""},
    };
    for (const Mapping& k : cases) {
        SCOPED_TRACE(k.rule);
        Fixture f;
        k.change(f);
        const CapReadResult r = parse_cap_message(f.xml());
        if (*k.header) {
            ASSERT_TRUE(r.message) << r.error.toStdString();
            EXPECT_EQ(r.message->eas_header("WXYZ"), k.header);
        } else {
            ASSERT_FALSE(r.message) << r.message->eas_header("WXYZ").toStdString();
            EXPECT_TRUE(r.error.contains(k.refusal)) << r.error.toStdString();
        }
    }

    // The station field is eight characters; a dash in a call sign is written as a slash.
    EXPECT_EQ(parse_cap_message(Fixture().xml()).message->eas_header("KAB-FM"),
              "ZCZC-CIV-CEM-018097-018057+0130-0611500-KAB/FM  -");

    // Only the first 31 locations fit an EAS header, in the order the message gives them.
    Fixture f;
    f.geocodes.clear();
    for (const QString& l : many) f.geocodes += Fixture::geocode(l);
    const CapReadResult r = parse_cap_message(f.xml());
    ASSERT_TRUE(r.message) << r.error.toStdString();
    EXPECT_EQ(r.message->locations, many.mid(0, 31));
}

TEST(CapMessage, LiveOnlyWhenActualPublicAlertOrUpdate) {
    struct Case {
        const char* status;
        const char* scope;
        const char* type;
        bool live;
    };
    const Case cases[] = {{"Actual", "Public", "Alert", true},   {"Actual", "Public", "Update", true},
                          {"Actual", "Public", "Cancel", false}, {"Actual", "Public", "Ack", false},
                          {"Test", "Public", "Alert", false},    {"Exercise", "Public", "Alert", false},
                          {"Draft", "Public", "Alert", false},   {"Actual", "Restricted", "Alert", false}};
    for (const Case& k : cases) {
        Fixture f;
        f.status = k.status;
        f.scope = k.scope;
        f.msg_type = k.type;
        const CapReadResult r = parse_cap_message(f.xml());
        ASSERT_TRUE(r.message) << r.error.toStdString();
        EXPECT_EQ(r.message->live(), k.live) << k.status << " " << k.scope << " " << k.type;
    }
}

TEST(CapMessage, TextAndFlagsOfTheBlocks) {
    Fixture f;
    f.text = "<description>  Leave\n\tnow. </description><instruction>Go north.</instruction>";
    f.parameters += "<parameter><valueName>EAS-Must-Carry</valueName><value>TRUE</value></parameter>";
    // A second English block is not read; the Spanish one gives the Spanish text and its own audio.
    f.more_info = "<info><language>en-US</language><description>Ignored</description></info>"
                  "<info><language>es-US</language><parameter><valueName>EASText</valueName><value>Salga "
                  "ahora.</value></parameter><description>Otra</description><resource><resourceDesc>EAS Broadcast "
                  "Content</resourceDesc><mimeType>audio/x-ipaws-audio-wav</mimeType><uri>es.wav</uri></resource>"
                  "<resource><resourceDesc>EAS Broadcast Content</resourceDesc><mimeType>audio/x-ipaws-streaming-audio-mp3"
                  "</mimeType><uri>http://x/stream</uri></resource></info>";
    // An audio resource not described as EAS Broadcast Content is not aired.
    f.text += "<resource><resourceDesc>Map</resourceDesc><mimeType>audio/wav</mimeType><uri>map.wav</uri></resource>";
    f.more_info.replace("<uri>es.wav</uri>", "<derefUri>UklGRg==</derefUri>");
    const CapReadResult r = parse_cap_message(f.xml());
    ASSERT_TRUE(r.message) << r.error.toStdString();
    EXPECT_EQ(r.message->english_text, "Leave now. Go north.");
    EXPECT_EQ(r.message->spanish_text, "Salga ahora.");
    EXPECT_TRUE(r.message->must_carry);
    EXPECT_TRUE(r.message->audio.empty());
    EXPECT_EQ(r.message->spanish_audio.data, "RIFF");
}

// Only audio the message carries is taken: a <uri> never makes the sender read a file of the PC.
TEST(CapMessage, AudioIsTakenOnlyEmbedded) {
    for (const char* uri : {"/etc/passwd", "../../secret.wav", "es.wav", "file:///home/op/alert.wav"}) {
        Fixture f;
        f.text += QString("<resource><resourceDesc>EAS Broadcast Content</resourceDesc><mimeType>audio/x-ipaws-audio-wav"
                          "</mimeType><uri>%1</uri></resource>").arg(uri);
        const CapReadResult r = parse_cap_message(f.xml());
        ASSERT_TRUE(r.message) << r.error.toStdString();
        EXPECT_TRUE(r.message->audio.empty()) << uri;
        EXPECT_TRUE(r.message->audio.as_file(QDir::tempPath(), "never").isEmpty()) << uri;
    }
}

// A message that cannot be read as it stands is refused with what is wrong, never read in part.
TEST(CapMessage, UnreadableXmlIsRefusedNamingWhy) {
    const QByteArray good = Fixture().xml();
    QByteArray undefined = good, external = good, bad_utf8 = good, unknown = good;
    undefined.replace("Leave now.", "Leave &zone; now.");
    external.replace("Leave now.", "Leave &zone; now.");
    external.prepend("<!DOCTYPE alert [<!ENTITY zone SYSTEM \"file:///etc/hostname\">]>");
    bad_utf8.replace("Leave now.", "Leave \xC3\x28 now.");
    unknown.prepend("<?xml version=\"1.0\" encoding=\"X-NONESUCH-8\"?>");
    const std::pair<QByteArray, const char*> cases[] = {
        {undefined, "zone"},
        {external, "the entity &zone; is external"},
        {bad_utf8, "encod"},
        {unknown, "X-NONESUCH-8"},
    };
    for (const auto& [xml, named] : cases) {
        const CapReadResult r = parse_cap_message(xml);
        EXPECT_FALSE(r.message) << named;
        EXPECT_TRUE(r.error.contains(named)) << r.error.toStdString();
        EXPECT_FALSE(r.error.contains("no <alert> element")) << r.error.toStdString();
    }
}

// A file is read only as far as a message with its audio can go: neither a huge file nor an endless
// device is taken whole.
TEST(CapMessage, ReadingIsBounded) {
    testing::AppFixture app;
    const QString big = QString::fromStdString(app.folder.file("big.xml"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(kCapMaxMessageBytes + 1));
    f.close();
    for (const QString& path : {big, QString("/dev/zero")}) {
        const CapReadResult r = read_cap_message(path);
        EXPECT_FALSE(r.message);
        EXPECT_TRUE(r.error.contains("is larger than 16 MB")) << r.error.toStdString();
    }
}

TEST(CapMessage, AlertTextSharesTheRoomAndMarksCuts) {
    const QString d1000(1000, 'd'), i1000(1000, 'i'), d500(500, 'd'), i2000(2000, 'i');
    struct Case {
        const char* what;
        QString description, instruction, text;
    };
    const Case cases[] = {
        {"both fit", "A.", "B.", "A. B."},
        {"one alone is cut at 1,800", QString(1801, 'd'), "", QString(1797, 'd') + "***"},
        {"both long: half each", d1000, i1000, QString(896, 'd') + "*** " + QString(897, 'i') + "***"},
        {"a short description leaves its room to the instruction", d500, i2000,
         d500 + " " + QString(1296, 'i') + "***"},
        {"a short instruction leaves its room to the description", i2000, d500,
         QString(1296, 'i') + "*** " + d500},
    };
    for (const Case& k : cases) {
        const QString text = cap_alert_text(k.description, k.instruction);
        EXPECT_EQ(text, k.text) << k.what;
        EXPECT_LE(text.size(), 1800) << k.what;
    }
}

TEST(CapMessage, DurationRounding) {
    const std::pair<int, const char*> cases[] = {{1, "0015"}, {15, "0015"}, {16, "0030"}, {60, "0100"},
                                                 {45, "0045"}, {46, "0100"},
                                                 {61, "0130"}, {120, "0200"}, {5970, "9930"}, {6000, "9930"}};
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
    f.write(rmt.audio.data);
    f.close();
    const auto raw = convert_audio(*app.ctx, mp3);
    ASSERT_TRUE(raw) << (app.op.messages.empty() ? "" : app.op.messages[0].text.toStdString());
    // About 9 s of speech at 16,000 bytes a second: more than the two seconds a CAP stream needs.
    EXPECT_GT(QFileInfo(raw->raw_path).size(), 16000 * 8);
    EXPECT_EQ(QFileInfo(raw->raw_path).size() % 2, 0);
}

}  // namespace
}  // namespace ondrel
