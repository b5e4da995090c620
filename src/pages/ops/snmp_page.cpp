// The SNMP page's own setting; its trap server list is edited with the network device editor.
#include "pages/ops/pages.h"

namespace ondrel {

SettingsPage snmp_page() {
    SettingsPage page;
    page.tab = "tab_snmp_cfg";
    page.other_components = {"grid_snmp"};
    page.fields = {
        check_field("cb_snmp_enable", snmp_of, "snmp.enabled", [](const SiteConfig& c) { return c.snmp.enabled != 0; },
                    [](SiteConfig& c, const QVariant& v) { c.snmp.enabled = v.toUInt(); }),
    };
    return page;
}

}  // namespace ondrel
