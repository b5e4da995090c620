// The configuration transfer operations of the main window: retrieving the unit's whole configuration
// into the current site, programming the site's configuration into the unit, the partial programming
// buttons, and the clock and EAN test commands. Each runs to completion inside its button handler,
// around the connection session of the device link.
//
// View-model components used: "panel_config_changed" (hidden while a run works),
// "pgcMain", "tab_debug", "Tondrel_dialog_wnd" with "pnlULoad", "lblULoad", "barUload" (Max,
// Position), "btnFAbort" (Tag: the abort flag; a click sets it), "cbTerm", "lblWait", the terminal
// "mmoRXtx" and "cbENterm"; the edits "edit_comm_password", "edit_endec_ip", "edit_endec_ip_mask",
// "edit_endec_gateway", "edit_endec_dns1", "edit_endec_dns2".
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ops/app_context.h"
#include "sites/ops/site_backups.h"

namespace ondrel {

// The pauses the operations make for the unit's sake. Tests and benchmarks set them to zero.
struct TransferPauses {
    int completion_ms = 500;     // after the last step, with the progress bar full
    int commit_settle_ms = 1000; // between the commit and the first network card write
    int scte18_slot_ms = 10;     // per cleared SCTE-18 slot after a retrieve
};
TransferPauses& transfer_pauses();

// How a finished run went: false when it was refused, failed, aborted or cancelled.
struct TransferOutcome {
    bool completed = false;
    bool started = false;  // connected and logged on (or past the checks)
};

// "Retrieve Configuration" (click_query_config).
TransferOutcome click_query_config(AppContext& ctx);
// "Program Configuration" (click_program_config).
TransferOutcome click_program_config(AppContext& ctx);

// Partial programming.
bool click_program_audio_config(AppContext& ctx);
bool click_program_radio_config(AppContext& ctx);
bool click_program_ip_cfg(AppContext& ctx);
bool click_program_user_defaults(AppContext& ctx);

// Clock and test message. The PC clock (seconds since 1970 UTC) can be replaced for tests.
bool click_program_time(AppContext& ctx);
// Shows the unit's time; returns the text shown.
QString click_get_time(AppContext& ctx);
bool click_enable_ean_test_msg(AppContext& ctx);
extern std::function<std::int64_t()> pc_clock_utc;


// The static IP settings are usable: a host address and a mask of contiguous ones (not empty).
bool is_valid_subnet_mask(std::uint32_t stored_mask);
bool ip_settings_valid(std::uint32_t address, std::uint32_t stored_mask);

// Connects the buttons of the main window's transfer controls to these handlers.
void bind_transfer_buttons(AppContext& ctx);

}  // namespace ondrel
