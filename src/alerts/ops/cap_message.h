// Reading a CAP 1.2 message into the EAS alert it carries, the way the EAS-CAP Industry Group's CAP
// EAS implementation guide (v1.0) maps it, so that this tool builds the same header as other
// CAP-to-EAS devices: originator ("EAS-ORG" parameter), event (eventCode "SAME"), locations (geocodes
// "SAME"), issue time from `sent` in UTC, duration from `expires` - `sent`, English and Spanish texts
// ("EASText" parameter, else description and instruction) and the "EAS Broadcast Content" audio of
// each language, taken only as the embedded `derefUri` data: a message never makes the sender read a
// file of the PC (a `<uri>` naming one is not followed).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace ondrel {

struct CapAudio {
    QByteArray data;  // embedded audio
    QString mime;
    bool empty() const { return data.isEmpty(); }
    // A file the converter can read: the embedded data written into the folder under `stem` with the
    // extension its type calls for. Empty when there is none or it cannot be written.
    QString as_file(const QString& folder, const QString& stem) const;
};

struct CapMessage {
    QString status;    // "Actual", "Exercise", "System", "Test", "Draft"
    QString msg_type;  // "Alert", "Update", "Cancel", "Ack", "Error"
    QString scope;     // "Public", "Restricted", "Private"
    QString originator;
    QString event;
    QStringList locations;
    QString issue_time;  // JJJHHMM
    QString duration;    // HHMM
    QString english_text;
    QString spanish_text;
    bool must_carry = false;  // the "EAS-Must-Carry" parameter is "True"
    CapAudio audio;           // English
    CapAudio spanish_audio;

    // "ZCZC-ORG-EEE-PSSCCC...+TTTT-JJJHHMM-LLLLLLLL-"
    QString eas_header(const QString& station) const;
    // An alert meant for air: status Actual, scope Public, and a message type of Alert or Update.
    bool live() const {
        return status == "Actual" && scope == "Public" && (msg_type == "Alert" || msg_type == "Update");
    }
    // The question asked before a message that is not live is used as an alert.
    QString not_live_question() const;
};

struct CapReadResult {
    std::optional<CapMessage> message;
    QString error;  // names the element that is missing or wrong
};

// The largest message file read: room for the texts and about two minutes of embedded audio even as
// uncompressed WAV; anything larger is refused unread.
inline constexpr qint64 kCapMaxMessageBytes = 16 * 1024 * 1024;

// A message that is not well-formed XML, not in an encoding the reader knows, or that uses an entity
// it does not define or that is not resolved (an external one) is refused, naming what is wrong.
CapReadResult read_cap_message(const QString& path);
CapReadResult parse_cap_message(const QByteArray& xml);

// The EAS duration for a valid period in minutes: rounded up to 15-minute steps up to an hour and to
// 30-minute steps beyond, at most 99:30. Empty for a period of 0 or less.
QString eas_duration(qint64 minutes);

// The alert text of an info block without "EASText": the description, then the instruction, within
// 1,800 characters; a part that had to be cut ends in "***".
QString cap_alert_text(const QString& description, const QString& instruction);

}  // namespace ondrel
