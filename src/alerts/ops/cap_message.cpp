#include "alerts/ops/cap_message.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QXmlStreamReader>

#include "alerts/cap_record.h"

namespace ondrel {
namespace {

struct Info {
    QString language = "en-US";  // CAP's default when the block names none
    QString event_code, originator, eas_text, description, expires;
    QStringList locations;
    QString audio_uri, audio_mime;
    QByteArray audio_data;
};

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
            auto [name, value] = read_pair(x);
            if (name == "SAME" && !info.locations.contains(value)) info.locations << value;
        } else {
            x.skipCurrentElement();
        }
    }
}

void read_resource(QXmlStreamReader& x, Info& info) {
    QString mime, uri;
    QByteArray data;
    while (x.readNextStartElement()) {
        if (x.name() == u"mimeType") mime = x.readElementText().trimmed();
        else if (x.name() == u"uri") uri = x.readElementText().trimmed();
        else if (x.name() == u"derefUri") data = QByteArray::fromBase64(x.readElementText().toLatin1());
        else x.skipCurrentElement();
    }
    if (!mime.startsWith("audio/") || !info.audio_mime.isEmpty()) return;
    info.audio_mime = mime;
    info.audio_uri = uri;
    info.audio_data = data;
}

Info read_info(QXmlStreamReader& x) {
    Info info;
    while (x.readNextStartElement()) {
        const auto n = x.name();
        if (n == u"language") info.language = x.readElementText().trimmed();
        else if (n == u"eventCode") {
            auto [name, value] = read_pair(x);
            if (name == "SAME") info.event_code = value;
        } else if (n == u"parameter") {
            auto [name, value] = read_pair(x);
            if (name == "EAS-ORG") info.originator = value;
            else if (name == "EASText") info.eas_text = value;
        } else if (n == u"expires") info.expires = x.readElementText().trimmed();
        else if (n == u"description") info.description = x.readElementText().trimmed();
        else if (n == u"area") read_area(x, info);
        else if (n == u"resource") read_resource(x, info);
        else x.skipCurrentElement();
    }
    return info;
}

QString text_of(const Info& i) { return (i.eas_text.isEmpty() ? i.description : i.eas_text).simplified(); }

CapReadResult refuse(const QString& why) { return CapReadResult{std::nullopt, why}; }

}  // namespace

QString eas_duration(qint64 minutes) {
    if (minutes <= 0) return {};
    qint64 m = minutes <= 60 ? (minutes + 14) / 15 * 15 : (minutes + 29) / 30 * 30;
    m = std::min<qint64>(m, 99 * 60 + 30);
    return QString("%1%2").arg(m / 60, 2, 10, QChar('0')).arg(m % 60, 2, 10, QChar('0'));
}

QString CapMessage::eas_header(const QString& station) const {
    const QString l = station.left(8).leftJustified(8, ' ');
    return "ZCZC-" + originator + "-" + event + "-" + locations.join('-') + "+" + duration + "-" + issue_time + "-" +
           l + "-";
}

CapReadResult parse_cap_message(const QByteArray& xml, const QString& folder) {
    QXmlStreamReader x(xml);
    if (!x.readNextStartElement() || x.name() != u"alert") return refuse("not a CAP message: no <alert> element");
    CapMessage m;
    QString sent;
    std::vector<Info> infos;
    while (x.readNextStartElement()) {
        const auto n = x.name();
        if (n == u"sent") sent = x.readElementText().trimmed();
        else if (n == u"status") m.status = x.readElementText().trimmed();
        else if (n == u"msgType") m.msg_type = x.readElementText().trimmed();
        else if (n == u"info") infos.push_back(read_info(x));
        else x.skipCurrentElement();
    }
    if (x.hasError()) return refuse("the XML cannot be read: " + x.errorString());
    if (infos.empty())
        return refuse(m.msg_type == "Cancel" ? "a Cancel message without an <info> block: there is no alert to send"
                                             : "the message has no <info> block");

    const Info* english = nullptr;
    const Info* spanish = nullptr;
    for (const Info& i : infos) {
        if (!english && i.language.startsWith("en", Qt::CaseInsensitive)) english = &i;
        if (!spanish && i.language.startsWith("es", Qt::CaseInsensitive)) spanish = &i;
    }
    const Info& main = english ? *english : infos.front();
    m.originator = main.originator;
    m.event = main.event_code;
    m.locations = main.locations;
    if (m.originator.size() != 3) return refuse("no EAS originator: <parameter> \"EAS-ORG\" is missing");
    if (m.event.size() != 3) return refuse("no EAS event: <eventCode> \"SAME\" is missing or not three letters");
    if (m.locations.isEmpty()) return refuse("no EAS location: <geocode> \"SAME\" is missing");
    if (m.locations.size() > 31) m.locations = m.locations.mid(0, 31);  // an EAS header carries at most 31
    const QDateTime sent_at = QDateTime::fromString(sent, Qt::ISODate);
    if (!sent_at.isValid()) return refuse("<sent> is missing or not a time");
    const QDateTime expires_at = QDateTime::fromString(main.expires, Qt::ISODate);
    if (!expires_at.isValid()) return refuse("<expires> is missing or not a time");
    m.duration = eas_duration((expires_at.toSecsSinceEpoch() - sent_at.toSecsSinceEpoch() + 59) / 60);
    if (m.duration.isEmpty()) return refuse("<expires> is not after <sent>");
    m.issue_time = QString::fromStdString(eas_issue_time(sent_at.toSecsSinceEpoch()));
    m.english_text = text_of(main);
    if (spanish) m.spanish_text = text_of(*spanish);
    for (const Info* i : {&main, spanish}) {
        if (!i || i->audio_mime.isEmpty()) continue;
        m.audio_mime = i->audio_mime;
        m.audio_data = i->audio_data;
        if (m.audio_data.isEmpty() && !i->audio_uri.isEmpty() && !i->audio_uri.contains("://"))
            m.audio_path = QDir(folder).absoluteFilePath(i->audio_uri);
        break;
    }
    return CapReadResult{m, {}};
}

CapReadResult read_cap_message(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return refuse("cannot read " + path);
    return parse_cap_message(f.readAll(), QFileInfo(path).absolutePath());
}

}  // namespace ondrel
