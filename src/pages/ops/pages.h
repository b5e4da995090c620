// The configuration pages as a whole: their tables, the one-time declaration and wiring, and the
// refill of every page from the configuration.
#pragma once

#include <vector>

#include "core/ops/app_context.h"
#include "pages/ops/settings_page.h"

namespace ondrel {

SettingsPage general_page();
SettingsPage eas_page();
SettingsPage radios_page();
SettingsPage audio_page();
SettingsPage users_page_settings();
SettingsPage snmp_page();
SettingsPage prismet_page();

// Every settings page, in the order of the pages.
const std::vector<SettingsPage>& settings_pages();
// The field of that command-line name, or nullptr.
const PageField* find_page_field(const QString& cli_name, const SettingsPage** page = nullptr);

// Declares every page's components and the editor panels, and connects their handlers once.
void set_up_pages(AppContext& ctx);
// Refills every page from the configuration, in page order (fill flag set).
void fill_all_pages(AppContext& ctx);

// The list pages' refills.
void fill_events_grid(AppContext& ctx);
void fill_counties_grid(AppContext& ctx);
void fill_users_grid(AppContext& ctx);

// Components of the Utilities and Debug pages, whose panels other modules fill.
void declare_utility_and_debug_components(AppContext& ctx);

}  // namespace ondrel
