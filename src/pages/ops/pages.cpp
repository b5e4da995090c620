/*
 * Gathers the settings page tables into one list, built on first use, and uses it to find a field
 * by its command-line name, to declare and wire every page, and to refill them all. set_up_pages
 * may run more than once. It declares components on every call, but it connects handlers only
 * while the pages state's wired flag is unset. fill_all_pages first calls set_up_pages, so a
 * refill that comes before the window's set-up still finds its components. It then fills each page
 * in order under one FillGuard, adds the counties and users grids after their pages, and fills the
 * device grids last.
 */
#include "pages/ops/pages.h"

#include "pages/ops/device_editors.h"
#include "pages/ops/list_editors.h"

namespace ondrel {

// The vector is built once, on the first call, in this order. Because it is static, the references
// and pointers into it stay valid for the program's life, and find_page_field and the connected
// handlers rely on that.
const std::vector<SettingsPage>& settings_pages() {
    static const std::vector<SettingsPage> pages = {general_page(),         eas_page(),  radios_page(), audio_page(),
                                                    users_page_settings(), snmp_page(), prismet_page()};
    return pages;
}

// A linear search over every field of every page, in page order, where the first match wins. A
// cli_name used twice would shadow the later field. *page is written only on a match.
const PageField* find_page_field(const QString& cli_name, const SettingsPage** page) {
    for (const SettingsPage& p : settings_pages())
        for (const PageField& f : p.fields)
            if (f.cli_name == cli_name) {
                if (page) *page = &p;
                return &f;
            }
    return nullptr;
}

void declare_utility_and_debug_components(AppContext& ctx) {
    ctx.vm.declare({"btnGOflash", "btn_flash_firmware", "btnEncoder", "btn_abort_all_endecs", "btn_open_cap_debug",
                    "btnUtilA", "btnCGtests", "btn_fleet"});
    for (const char* panel : {"pnlUpgradeFirmware", "panel_burn_firmware", "pnlEncoder", "panel_endec_abort",
                              "panel_cap_debug", "pnlUtilA", "pnlCGutil"}) {
        // A panel is hidden only on the call that first declares it, so a repeated call does not
        // hide again a panel that has since been made visible.
        const bool fresh = !ctx.vm.has(panel);
        ctx.vm.declare({panel});
        if (fresh) ctx.c(panel).setVisible(false);
    }
    ctx.vm.declare({"btnSRec", "btnFlash", "btnFlashX", "btnBuildSRec", "btnMakeFIPS", "btnMakeStates", "cbFDSP",
                    "cbFSram", "Button1", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8",
                    "btnMemDump", "editMemDumpAddress", "editMemDumpSize", "combo_mem_dump_interface",
                    "btn_play_nic_audio", "combo_nic_audio_test", "spin_nic_audio_file", "cbDebug", "mmoRXtx",
                    "cbENterm", "cbTXdsp", "cbRXdsp", "spnStartCode", "edTerm", "spnEndCode", "cboQRY", "btnQRY",
                    "cboTest", "btnTesting", "spnTest", "btnEPreset", "btnBLdr", "btnClearTerm", "btnSaveTerm",
                    "btnTerm"});
}

void set_up_pages(AppContext& ctx) {
    PagesState& state = pages_state(ctx);
    for (const SettingsPage& page : settings_pages()) declare_page(ctx, page);
    ctx.vm.declare({"panel_config_changed", "mmoAbout", "lblAbout", "pnlAbout"});
    declare_utility_and_debug_components(ctx);
    // Everything above runs on every call. The connections below are made only once, so an edit
    // never runs its handler twice.
    if (state.wired) return;
    state.wired = true;
    AppContext* c = &ctx;
    for (const SettingsPage& page : settings_pages())
        for (const PageField& f : page.fields) {
            // The handler holds the page by pointer and the component name by value. The pointer
            // stays valid because the page list is static.
            const SettingsPage* p = &page;
            QString name = f.component;
            QObject::connect(&ctx.c(name), &Component::edited, &ctx.vm,
                             [c, p, name] { page_control_changed(*c, *p, name); });
        }
    wire_events_editor(ctx);
    wire_counties_editor(ctx);
    wire_users_editor(ctx);
    wire_device_editors(ctx);
}

void fill_all_pages(AppContext& ctx) {
    // A refill may come before the window's set-up (a retrieve from the command line).
    set_up_pages(ctx);
    // One guard keeps the fill flag set until every page and grid has been filled.
    FillGuard guard(ctx);
    for (const SettingsPage& page : settings_pages()) {
        fill_page(ctx, page);
        // The counties grid follows the general page and the users grid follows the audio page,
        // which keeps the grids in page order.
        if (page.tab == "tab_general") fill_counties_grid(ctx);
        if (page.tab == "tab_audio_cfg") fill_users_grid(ctx);
    }
    fill_device_grids(ctx);
}

}  // namespace ondrel
