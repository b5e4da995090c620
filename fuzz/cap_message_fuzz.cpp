// Hostile CAP messages: the reader must refuse with a reason or give an alert whose header is well
// formed, whatever the XML, and building the unit's record from it must stay inside its limits.
#include <QByteArray>
#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

#include "alerts/cap_record.h"
#include "alerts/ops/cap_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray xml(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ondrel::CapReadResult r = ondrel::parse_cap_message(xml);
    if (!r.message) {
        if (r.error.isEmpty()) std::abort();
        return 0;
    }
    const ondrel::CapMessage& m = *r.message;
    static const QRegularExpression kHeader(
        "^ZCZC-(PEP|EAS|WXR|CIV)-[A-Z]{3}(-[0-9]{6})+\\+[0-9]{4}-[0-9]{7}-[^-]{8}-$");
    const QString header = m.eas_header("KABC-FM");
    if (!kHeader.match(header).hasMatch()) std::abort();
    // A unit's record holds at most its texts' limit, whatever the message carried.
    ondrel::CapAlert alert;
    alert.header = header.toStdString();
    alert.call_sign = "KABC";
    alert.english_text = ondrel::crlf_lines(m.english_text.toStdString());
    alert.spanish_text = ondrel::crlf_lines(m.spanish_text.toStdString());
    const ondrel::Bytes record = ondrel::cap_alert_record(alert);
    if (record.size() > header.size() + 2 * ondrel::kCapTextMax + 256) std::abort();
    (void)m.not_live_question();
    return 0;
}
