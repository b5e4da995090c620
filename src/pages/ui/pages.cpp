#include "pages/ui/pages.h"

#include <QHash>

namespace ondrel::ui {

QWidget* create_page(const QString& name, AppContext& ctx, QWidget* parent) {
    using Factory = QWidget* (*)(AppContext&, QWidget*);
    static const QHash<QString, Factory> factories = {
        {"tab_main", make_main_page},         {"tab_general", make_general_page},
        {"tab_county_cfg", make_counties_page}, {"tab_eas_cfg", make_eas_page},
        {"tab_radio_cfg", make_radios_page},  {"tab_audio_cfg", make_audio_page},
        {"tab_user_cfg", make_users_page},    {"tab_eac_cfg", make_eac_page},
        {"tab_ipgpo_cfg", make_ip_switch_page}, {"tab_scte18_cfg", make_scte18_page},
        {"tab_snmp_cfg", make_snmp_page},     {"tab_prismet", make_prismet_page},
        {"tab_logs", make_logs_page},         {"tab_utilities", make_utilities_page},
        {"tab_debug", make_debug_page}};
    const Factory make = factories.value(name);
    return make ? make(ctx, parent) : nullptr;
}

}  // namespace ondrel::ui
