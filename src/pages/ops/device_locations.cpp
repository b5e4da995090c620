// The location check lists of the device panels: the site's counties and user accounts, each ending in
// its five-digit code, at most 32 ticked, or "Enable All Locations" (the single location 0).
#include <QVariant>
#include <algorithm>

#include "pages/ops/device_editors.h"

namespace ondrel {
namespace {

constexpr int kMaxTicked = static_cast<int>(std::tuple_size_v<LocationList>);
const char* const kAcceptedTicks = "AcceptedTicks";

QString code_text(std::uint32_t code) { return QString("%1").arg(code, 5, 10, QChar('0')); }

QVariantList as_variant(const QList<int>& ticks) {
    QVariantList v;
    for (int i : ticks) v << i;
    return v;
}

}  // namespace

std::vector<std::uint32_t> location_choices(AppContext& ctx) {
    std::vector<std::uint32_t> codes;
    for (const CountyEntry& e : ctx.cfg().counties.entries)
        if (!e.empty()) codes.push_back(e.code);
    for (const UserEntry& u : ctx.cfg().users.users)
        if (u.complete()) codes.push_back(u.number);
    return codes;
}

void show_locations(AppContext& ctx, const QString& list, const QString& all_box, const LocationList& codes) {
    const SiteConfig& cfg = ctx.cfg();
    QStringList items;
    QList<int> ticks;
    const auto choices = location_choices(ctx);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const std::uint32_t code = choices[i];
        std::string name;
        if (UserEntry::is_user_number(code)) {
            for (const UserEntry& u : cfg.users.users)
                if (u.complete() && u.number == code) name = u.name;
        } else {
            name = cfg.counties.locations_text(std::span(&code, 1));
        }
        items << QString::fromStdString(name) + " (" + code_text(code) + ")";
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) ticks << static_cast<int>(i);
    }
    const bool all = codes[0] == 0 && std::all_of(codes.begin(), codes.end(), [](std::uint32_t c) { return c == 0; });
    Component& l = ctx.c(list);
    l.setMultiSelect(true);
    l.setLines(items);
    l.setSelected(ticks);
    l.setItemIndex(-1);
    l.setProperty(kAcceptedTicks, as_variant(ticks));
    l.setEnabled(!all);
    ctx.c(all_box).setChecked(all);
}

LocationList take_locations(AppContext& ctx, const QString& list, const QString& all_box, bool& none_ticked) {
    LocationList codes{};
    none_ticked = false;
    if (ctx.c(all_box).checked()) return codes;
    const auto choices = location_choices(ctx);
    QList<int> ticks = ctx.c(list).selected();
    std::sort(ticks.begin(), ticks.end());
    std::size_t n = 0;
    for (int i : ticks)
        if (i >= 0 && i < static_cast<int>(choices.size()) && n < codes.size()) codes[n++] = choices[static_cast<std::size_t>(i)];
    none_ticked = n == 0;
    return codes;
}

void check_location_limit(AppContext& ctx, const QString& list) {
    Component& l = ctx.c(list);
    QList<int> ticks = l.selected();
    if (ticks.size() <= kMaxTicked) {
        l.setProperty(kAcceptedTicks, as_variant(ticks));
        return;
    }
    if (ctx.op) ctx.op->message(kLocationLimitMessage, "", Operator::Icon::Warning);
    const int highlighted = l.itemIndex();
    if (ticks.contains(highlighted)) {
        ticks.removeAll(highlighted);
    } else {
        // No highlighted tick to take back: go back to the ticks accepted last.
        ticks.clear();
        for (const QVariant& v : l.property(kAcceptedTicks).toList()) ticks << v.toInt();
    }
    l.setSelected(ticks);
    l.setProperty(kAcceptedTicks, as_variant(ticks));
}

}  // namespace ondrel
