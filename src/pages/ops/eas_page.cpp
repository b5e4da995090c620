// The EAS page: originator, station identifier, EAN settings and the automatic weekly test window
// (system settings block), the EAN/EAT texts, and the event table (events block).
#include <algorithm>

#include "core/ops/qt_text.h"
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

std::uint8_t u8(const QVariant& v) { return static_cast<std::uint8_t>(v.toInt()); }
using text::utf8::q;

const QStringList kOriginators = {"CIV - Civil Authorities", "EAS - EAS Participant", "WXR - National Weather Service"};
const QStringList kMinDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday"};
const QStringList kMaxDays = {"Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr int kMinHourMax = 20, kMaxHourMin = 3, kMaxHourMax = 23, kHourGap = 3;

PageField flag_field(const QString& name, const QString& cli, std::uint8_t SystemSettingsBlock::*member) {
    return check_field(
        name, system_settings_of, cli, [member](const SiteConfig& c) { return c.system_settings.*member != 0; },
        [member](SiteConfig& c, const QVariant& v) { c.system_settings.*member = u8(v); });
}

// The RWT rules between the mode, the days and the hours, applied to the controls.
void apply_rwt_rules(AppContext& ctx, const QString& changed) {
    Component& mode = ctx.c("combo_auto_rwt_mode");
    Component& min_day = ctx.c("combo_rwt_min_day");
    Component& max_day = ctx.c("combo_rwt_max_day");
    Component& min_hour = ctx.c("spin_rwt_min_hour");
    Component& max_hour = ctx.c("spin_rwt_max_hour");
    if (changed == "combo_auto_rwt_mode" && mode.itemIndex() <= 0) {
        min_day.setItemIndex(0);
        max_day.setItemIndex(static_cast<int>(kMaxDays.size()) - 1);
        min_hour.setPosition(0);
        max_hour.setPosition(kMaxHourMax);
    } else if (changed == "combo_rwt_min_day") {
        // The minimum day is stored index + 1 and the maximum index + 3, so equal indexes keep the
        // window's two days that the block requires.
        if (min_day.itemIndex() > max_day.itemIndex()) max_day.setItemIndex(min_day.itemIndex());
    } else if (changed == "combo_rwt_max_day") {
        if (max_day.itemIndex() < min_day.itemIndex()) min_day.setItemIndex(max_day.itemIndex());
    } else if (changed == "spin_rwt_min_hour") {
        if (max_hour.position() < min_hour.position() + kHourGap)
            max_hour.setPosition(std::min(min_hour.position() + kHourGap, kMaxHourMax));
    } else if (changed == "spin_rwt_max_hour") {
        if (max_hour.position() < min_hour.position() + kHourGap)
            min_hour.setPosition(std::max(max_hour.position() - kHourGap, 0));
    }
}

void enable_rwt_controls(AppContext& ctx) {
    bool on = ctx.c("combo_auto_rwt_mode").itemIndex() > 0;
    for (const char* name : {"combo_rwt_min_day", "combo_rwt_max_day", "spin_rwt_min_hour", "spin_rwt_max_hour"})
        ctx.c(name).setEnabled(on);
}

}  // namespace

SettingsPage eas_page() {
    SettingsPage page;
    page.tab = "tab_eas_cfg";
    page.other_components = {"grid_events", "btn_edit_event"};
    page.fields = {
        combo_field("combo_originator", system_settings_of, "system_settings.originator", kOriginators,
                    [](const SiteConfig& c) {
                        for (int i = 0; i < kOriginators.size(); ++i)
                            if (kOriginators[i].startsWith(q(c.system_settings.originator) + " ")) return i;
                        return 1;
                    },
                    [](SiteConfig& c, const QVariant& v) {
                        c.system_settings.originator = kOriginators.value(v.toInt()).left(3).toStdString();
                    }),
        edit_field("edit_station_id", system_settings_of, "system_settings.station_id", 8,
                   // The block pads the identifier with blanks; the control shows it without them.
                   [](const SiteConfig& c) { return q(c.system_settings.station_id).trimmed(); },
                   [](SiteConfig& c, const QVariant& v) { c.system_settings.station_id = v.toString().toStdString(); }),
        combo_field("combo_ean_chan", system_settings_of, "system_settings.ean_audio_channel",
                    {"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6"},
                    [](const SiteConfig& c) { return c.system_settings.ean_audio_channel - 1; },
                    [](SiteConfig& c, const QVariant& v) { c.system_settings.ean_audio_channel = u8(v.toInt() + 1); }),
        flag_field("cb_ean_united_states", "system_settings.ean_united_states", &SystemSettingsBlock::ean_united_states),
        flag_field("cb_ean_all_equipment", "system_settings.ean_all_equipment", &SystemSettingsBlock::ean_all_equipment),
        flag_field("cb_ean_ignore_location", "system_settings.ean_filter_ignores_location",
                   &SystemSettingsBlock::ean_filter_ignores_location),
        flag_field("cb_national_location_code", "system_settings.national_location_code",
                   &SystemSettingsBlock::national_location_code),
        flag_field("cb_short_rwt_text", "system_settings.short_weekly_test_text",
                   &SystemSettingsBlock::short_weekly_test_text),
        flag_field("cb_rwt_all_counties", "system_settings.rwt_all_counties", &SystemSettingsBlock::rwt_all_counties),
        combo_field("combo_auto_rwt_mode", system_settings_of, "system_settings.rwt_mode",
                    {"Disabled", "Enabled using County of License", "Enabled using Selected Counties"},
                    [](const SiteConfig& c) { return c.system_settings.rwt_mode; },
                    [](SiteConfig& c, const QVariant& v) { c.system_settings.rwt_mode = u8(v); }),
        combo_field("combo_rwt_min_day", system_settings_of, "system_settings.rwt_earliest_day", kMinDays,
                    [](const SiteConfig& c) { return c.system_settings.rwt_earliest_day - 1; },
                    [](SiteConfig& c, const QVariant& v) { c.system_settings.rwt_earliest_day = u8(v.toInt() + 1); }),
        combo_field("combo_rwt_max_day", system_settings_of, "system_settings.rwt_latest_day", kMaxDays,
                    [](const SiteConfig& c) { return c.system_settings.rwt_latest_day - 3; },
                    [](SiteConfig& c, const QVariant& v) { c.system_settings.rwt_latest_day = u8(v.toInt() + 3); }),
        spin_field("spin_rwt_min_hour", system_settings_of, "system_settings.rwt_earliest_hour", 0, kMinHourMax,
                   [](const SiteConfig& c) { return c.system_settings.rwt_earliest_hour; },
                   [](SiteConfig& c, const QVariant& v) { c.system_settings.rwt_earliest_hour = u8(v); }),
        spin_field("spin_rwt_max_hour", system_settings_of, "system_settings.rwt_latest_hour", kMaxHourMin,
                   kMaxHourMax, [](const SiteConfig& c) { return c.system_settings.rwt_latest_hour; },
                   [](SiteConfig& c, const QVariant& v) { c.system_settings.rwt_latest_hour = u8(v); }),
        edit_field("edit_ean_text", text_ean_of, "text_ean.ean_text", 255,
                   [](const SiteConfig& c) { return q(c.text_ean.ean_text); },
                   [](SiteConfig& c, const QVariant& v) { c.text_ean.ean_text = v.toString().toStdString(); }),
        edit_field("edit_eat_text", text_ean_of, "text_ean.eat_text", 255,
                   [](const SiteConfig& c) { return q(c.text_ean.eat_text); },
                   [](SiteConfig& c, const QVariant& v) { c.text_ean.eat_text = v.toString().toStdString(); }),
    };
    page.on_change = apply_rwt_rules;
    page.after_fill = [](AppContext& ctx) {
        enable_rwt_controls(ctx);
        // The event table shows the originator, so it follows the combo.
        fill_events_grid(ctx);
    };
    return page;
}

}  // namespace ondrel
