// Text between the model's byte strings and Qt, in the encoding each kind of text is kept in: the
// names and paths of the operator's files in the local 8-bit encoding, the unit's texts in Latin-1,
// the built-in tables and the configuration's own texts in UTF-8. A source picks its kind with a
// using-declaration (using text::local8::q;), so q and s read the same everywhere.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ondrel::text {

namespace local8 {
inline QString q(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string s(const QString& t) { return t.toLocal8Bit().toStdString(); }
}  // namespace local8

namespace latin1 {
inline QString q(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string s(const QString& t) { return t.toLatin1().toStdString(); }
}  // namespace latin1

namespace utf8 {
inline QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string s(const QString& t) { return t.toStdString(); }
}  // namespace utf8

}  // namespace ondrel::text
