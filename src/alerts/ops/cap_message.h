// Reading a CAP 1.2 message into the EAS alert it carries: originator ("EAS-ORG" parameter), event
// (eventCode "SAME"), locations (geocodes "SAME"), issue time from `sent` in UTC, duration from
// `expires` - `sent`, English and Spanish texts ("EASText" parameter, else the description) and the
// first audio resource (a file beside the message, or the embedded `derefUri` data).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace ondrel {

struct CapMessage {
    QString status;    // "Actual", "Exercise", "System", "Test", "Draft"
    QString msg_type;  // "Alert", "Update", "Cancel", "Ack", "Error"
    QString originator;
    QString event;
    QStringList locations;
    QString issue_time;  // JJJHHMM
    QString duration;    // HHMM
    QString english_text;
    QString spanish_text;
    QString audio_path;       // a file the message names, made absolute
    QByteArray audio_data;    // embedded audio
    QString audio_mime;

    // "ZCZC-ORG-EEE-PSSCCC...+TTTT-JJJHHMM-LLLLLLLL-"
    QString eas_header(const QString& station) const;
    // A live alert: status Actual and a message type that is not Cancel.
    bool live() const { return status == "Actual" && msg_type != "Cancel"; }
};

struct CapReadResult {
    std::optional<CapMessage> message;
    QString error;  // names the element that is missing or wrong
};

CapReadResult read_cap_message(const QString& path);
CapReadResult parse_cap_message(const QByteArray& xml, const QString& folder);

// The EAS duration for a valid period in minutes: rounded up to 15-minute steps up to an hour and to
// 30-minute steps beyond, at most 99:30. Empty for a period of 0 or less.
QString eas_duration(qint64 minutes);

}  // namespace ondrel
