#include "alerts/ops/cap_message.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <new>

#include "alerts/cap_record.h"

namespace ondrel {
namespace {

// The section numbers below are those of the CAP EAS implementation guide v1.0.
constexpr int kMaxLocations = 31;  // 3.4.1.3: an EAS header carries the first 31
const QString kBroadcastContent = "EAS Broadcast Content";

struct Info {
    QString language = "en-US";  // CAP's default when the block names none
    std::optional<QString> event_code, originator, eas_text, must_carry;
    QString description, instruction, expires;
    QStringList locations;
    CapAudio audio;
};

// 3.3.1: of parameters sharing a name, only the first counts.
void keep_first(std::optional<QString>& slot, const QString& value) {
    if (!slot) slot = value;
}

// Reads a valueName/value pair of the element the reader is in.
std::pair<QString, QString> read_pair(QXmlStreamReader& x) {
    QString name, value;
    while (x.readNextStartElement()) {
        if (x.name() == u"valueName") name = x.readElementText().trimmed();
        else if (x.name() == u"value") value = x.readElementText().trimmed();
        else x.skipCurrentElement();
    }
    return {name, value};
}

void read_area(QXmlStreamReader& x, Info& info) {
    while (x.readNextStartElement()) {
        if (x.name() == u"geocode") {
            // 3.10: "FIPS6" geocodes of older senders count as "SAME"; 3.4.1.3: in the order met.
            auto [name, value] = read_pair(x);
            if (name == "SAME" || name == "FIPS6") info.locations << value;
        } else {
            x.skipCurrentElement();
        }
    }
}

// 3.5.1: the audio to air is the resource described as "EAS Broadcast Content"; a stream cannot be
// converted ahead of the alert.
void read_resource(QXmlStreamReader& x, Info& info) {
    QString description, mime;
    QByteArray data;
    while (x.readNextStartElement()) {
        if (x.name() == u"resourceDesc") description = x.readElementText().trimmed();
        else if (x.name() == u"mimeType") mime = x.readElementText().trimmed();
        else if (x.name() == u"derefUri") data = QByteArray::fromBase64(x.readElementText().toLatin1());
        else x.skipCurrentElement();  // <uri> too: what a message names is not fetched nor read
    }
    if (description != kBroadcastContent || !mime.startsWith("audio/") || mime.contains("streaming") ||
        !info.audio.mime.isEmpty())
        return;
    info.audio.mime = mime;
    info.audio.data = data;
}

Info read_info(QXmlStreamReader& x) {
    Info info;
    while (x.readNextStartElement()) {
        const auto n = x.name();
        if (n == u"language") info.language = x.readElementText().trimmed();
        else if (n == u"eventCode") {
            auto [name, value] = read_pair(x);
            if (name == "SAME") keep_first(info.event_code, value);
        } else if (n == u"parameter") {
            auto [name, value] = read_pair(x);
            if (name == "EAS-ORG") keep_first(info.originator, value);
            else if (name == "EASText") keep_first(info.eas_text, value);
            else if (name == "EAS-Must-Carry") keep_first(info.must_carry, value);
        } else if (n == u"expires") info.expires = x.readElementText().trimmed();
        else if (n == u"description") info.description = x.readElementText();
        else if (n == u"instruction") info.instruction = x.readElementText();
        else if (n == u"area") read_area(x, info);
        else if (n == u"resource") read_resource(x, info);
        else x.skipCurrentElement();
    }
    return info;
}

// 3.6.1: every text is trimmed and each run of white space becomes one space; 3.6.2: "EASText" is
// taken as it is.
QString text_of(const Info& i) {
    return i.eas_text ? i.eas_text->simplified() : cap_alert_text(i.description, i.instruction);
}

QString language_of(const Info& i) { return i.language.section('-', 0, 0).toLower(); }

// A CAP time must carry its zone; one without would be read in the PC's zone and shift the header.
std::optional<QDateTime> cap_time(const QString& text) {
    const QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid() || t.timeSpec() == Qt::LocalTime) return std::nullopt;
    return t;
}

QString cut(const QString& s, qsizetype n) { return s.size() <= n ? s : s.left(std::max<qsizetype>(n - 3, 0)) + "***"; }

CapReadResult refuse(const QString& why) { return CapReadResult{std::nullopt, why}; }

// What keeps the document from being read as it stands, or empty: not well-formed, an encoding the
// reader does not know or bytes that are not of it, an entity left unresolved (its text would vanish
// silently, so the message is refused rather than sent without it).
QString xml_fault(const QByteArray& xml) {
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::EntityReference)
            return "the entity &" + x.name().toString() + "; (line " + QString::number(x.lineNumber()) +
                   ") is not resolved, so its text would be missing";
        // An external entity is never fetched: its text would vanish where it is used.
        if (token == QXmlStreamReader::DTD)
            for (const QXmlStreamEntityDeclaration& e : x.entityDeclarations())
                if (!e.systemId().isEmpty() || !e.publicId().isEmpty())
                    return "the entity &" + e.name().toString() + "; is external and is not read, so its text "
                           "would be missing";
    }
    if (!x.hasError()) return {};
    return "the XML cannot be read at line " + QString::number(x.lineNumber()) + ": " + x.errorString();
}

}  // namespace

QString CapAudio::as_file(const QString& folder, const QString& stem) const {
    if (data.isEmpty()) return {};
    const bool mp3 = mime.contains("mp3") || mime.contains("mpeg");
    const QString file = QDir(folder).filePath(stem + (mp3 ? ".mp3" : ".wav"));
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() ? file : QString();
}

QString eas_duration(qint64 minutes) {
    // 3.4.1.4: rounded up to the next valid EAS period.
    if (minutes <= 0) return {};
    qint64 m = minutes <= 60 ? (minutes + 14) / 15 * 15 : (minutes + 29) / 30 * 30;
    m = std::min<qint64>(m, 99 * 60 + 30);
    return QString("%1%2").arg(m / 60, 2, 10, QChar('0')).arg(m % 60, 2, 10, QChar('0'));
}

// 3.6.4: when both do not fit, each gets half of the room, and the room one of them leaves goes to
// the other; 3.6: a cut is marked with "***".
QString cap_alert_text(const QString& description, const QString& instruction) {
    const QString d = description.simplified(), i = instruction.simplified();
    const qsizetype room = static_cast<qsizetype>(kCapTextMax);
    if (d.isEmpty() || i.isEmpty()) return cut(d.isEmpty() ? i : d, room);
    if (d.size() + 1 + i.size() <= room) return d + " " + i;
    const qsizetype both = room - 1, half = both / 2;
    qsizetype max_d = half, max_i = both - half;
    if (d.size() < half) {
        max_d = d.size();
        max_i = both - max_d;
    } else if (i.size() < half) {
        max_i = i.size();
        max_d = both - max_i;
    }
    return cut(d, max_d) + " " + cut(i, max_i);
}

QString CapMessage::eas_header(const QString& station) const {
    // A dash would end the field early: call signs write it as a slash ("KABC/FM").
    const QString l = QString(station.left(8)).replace('-', '/').leftJustified(8, ' ');
    return "ZCZC-" + originator + "-" + event + "-" + locations.join('-') + "+" + duration + "-" + issue_time + "-" +
           l + "-";
}

QString CapMessage::not_live_question() const {
    return "This CAP message is not a live alert (status " + status + ", scope " + scope + ", type " + msg_type +
           ").\nSend it to the unit as an alert anyway?";
}

CapReadResult parse_cap_message(const QByteArray& xml) {
    if (const QString fault = xml_fault(xml); !fault.isEmpty()) return refuse(fault);
    QXmlStreamReader x(xml);
    if (!x.readNextStartElement() || x.name() != u"alert") return refuse("not a CAP message: no <alert> element");
    const bool older_cap = x.namespaceUri().endsWith(u"cap:1.1") || x.namespaceUri().endsWith(u"cap:1.0");
    CapMessage m;
    QString sent;
    std::vector<Info> infos;
    while (x.readNextStartElement()) {
        const auto n = x.name();
        if (n == u"sent") sent = x.readElementText().trimmed();
        else if (n == u"status") m.status = x.readElementText().trimmed();
        else if (n == u"msgType") m.msg_type = x.readElementText().trimmed();
        else if (n == u"scope") m.scope = x.readElementText().trimmed();
        else if (n == u"info") infos.push_back(read_info(x));
        else x.skipCurrentElement();
    }
    if (x.hasError()) return refuse("the XML cannot be read: " + x.errorString());
    if (infos.empty())
        return refuse(m.msg_type == "Cancel" ? "a Cancel message without an <info> block: there is no alert to send"
                                             : "the message has no <info> block");

    // 3.7: the first block of each language; English is the primary one.
    const Info* english = nullptr;
    const Info* spanish = nullptr;
    for (const Info& i : infos) {
        if (!english && language_of(i) == "en") english = &i;
        if (!spanish && language_of(i) == "es") spanish = &i;
    }
    const Info& main = english ? *english : infos.front();

    // 3.4.1.1; 3.10: a CAP 1.1 message without an originator is taken as a civil authority's.
    static const QStringList kOriginators = {"PEP", "EAS", "WXR", "CIV"};
    m.originator = main.originator.value_or(older_cap ? "CIV" : QString());
    if (!main.originator && !older_cap) return refuse("no EAS originator: <parameter> \"EAS-ORG\" is missing");
    if (!kOriginators.contains(m.originator))
        return refuse("\"EAS-ORG\" \"" + m.originator + "\" is not an EAS originator (PEP, EAS, WXR or CIV)");
    // 3.4.1.2: three capital letters, case as sent.
    m.event = main.event_code.value_or(QString());
    static const QRegularExpression kEvent("^[A-Z]{3}$");
    if (!main.event_code) return refuse("no EAS event: <eventCode> \"SAME\" is missing");
    if (!kEvent.match(m.event).hasMatch())
        return refuse("<eventCode> \"SAME\" \"" + m.event + "\" is not three capital letters");
    // 3.4.1.3
    static const QRegularExpression kLocation("^[0-9]{6}$");
    if (main.locations.isEmpty()) return refuse("no EAS location: <geocode> \"SAME\" is missing");
    for (const QString& l : main.locations)
        if (!kLocation.match(l).hasMatch()) return refuse("<geocode> \"SAME\" \"" + l + "\" is not six digits");
    m.locations = main.locations.mid(0, kMaxLocations);
    // 3.4.1.4 and 3.4.1.5: the duration runs from <sent>, the issue time is <sent> in UTC.
    const auto sent_at = cap_time(sent);
    if (!sent_at) return refuse("<sent> is missing or not a time with its zone");
    const auto expires_at = cap_time(main.expires);
    if (!expires_at) return refuse("<expires> is missing or not a time with its zone");
    m.duration = eas_duration((expires_at->toSecsSinceEpoch() - sent_at->toSecsSinceEpoch() + 59) / 60);
    if (m.duration.isEmpty()) return refuse("the alert has expired: <expires> is not after <sent>");
    m.issue_time = QString::fromStdString(eas_issue_time(sent_at->toSecsSinceEpoch()));
    m.must_carry = main.must_carry && main.must_carry->compare("True", Qt::CaseInsensitive) == 0;

    // A Spanish-only message keeps its text in the Spanish field.
    if (&main != spanish) {
        m.english_text = text_of(main);
        m.audio = main.audio;
    }
    if (spanish) {
        m.spanish_text = text_of(*spanish);
        m.spanish_audio = spanish->audio;
    }
    return CapReadResult{m, {}};
}

CapReadResult read_cap_message(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return refuse("cannot read " + path);
    try {
        // Read with a bound, so a huge file or an endless device costs no more than the bound.
        const QByteArray xml = f.read(kCapMaxMessageBytes + 1);
        if (xml.size() > kCapMaxMessageBytes)
            return refuse(path + " is larger than " + QString::number(kCapMaxMessageBytes / (1024 * 1024)) +
                          " MB, more than a CAP message with its audio holds");
        return parse_cap_message(xml);
    } catch (const std::bad_alloc&) {
        return refuse("not enough memory to read " + path);
    }
}

}  // namespace ondrel
