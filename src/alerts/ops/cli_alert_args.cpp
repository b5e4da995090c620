/*
 * Resolves the short names typed on the command line to entries of fixed item lists and parses
 * on/off words. Names are compared after dropping everything but letters and digits and lowering
 * the case, and item_names prints the same lists back for usage messages.
 */
#include "alerts/ops/cli_alert_args.h"

#include <QStringList>

namespace ondrel {
namespace {

QString letters_and_digits(const QString& text) {
    QString out;
    for (QChar ch : text)
        if (ch.isLetterOrNumber()) out += ch.toLower();
    return out;
}

QString item_text(std::string_view item) {
    return QString::fromLatin1(item.data(), static_cast<qsizetype>(item.size()));
}

}  // namespace

// An exact match wins at once, even over an earlier partial match. A partial match counts only if
// it is the only one.
std::optional<int> pick_item(const QString& name, std::span<const std::string_view> items) {
    const QString wanted = letters_and_digits(name);
    if (wanted.isEmpty()) return std::nullopt;
    std::optional<int> found;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString item = letters_and_digits(item_text(items[i]));
        if (item == wanted) return static_cast<int>(i);
        // For example, "board" is contained in both "querygpiboard" and "querycgboard", so it
        // picks neither. "gpiboard" is contained only in the first, so it picks that item.
        if (item.contains(wanted)) {
            if (found) return std::nullopt;
            found = static_cast<int>(i);
        }
    }
    return found;
}

std::optional<bool> on_off(const QString& word) {
    if (word.compare("on", Qt::CaseInsensitive) == 0) return true;
    if (word.compare("off", Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

QString item_names(std::span<const std::string_view> items) {
    QStringList names;
    for (std::string_view item : items) names << item_text(item).toLower().replace(' ', '-');
    return names.join(", ");
}

}  // namespace ondrel
