// The system-wide abort utility: the panel panel_endec_abort with its list of networked units
// (grid_endecs), the entry editor, the status window (memo_abort_status), and the run that aborts the
// alert on every unit of the list, or checks that each one answers.
//
// View-model components: "btn_abort_all_endecs", "btn_close_abort_utility", "panel_endec_abort",
// "memo_abort_status", "grid_endecs", "radio_btns_abort_dev" (0: all units, 1: the selected one),
// "btn_abort_endecs", "btn_test_endec_comms", "btn_add_endec", "btn_edit_endec", "btn_delete_endec";
// the entry panel "panel_endec_entry" of the dialog "Twnd_endec_cfg_gui" with "edit_endec_name",
// "edit_abort_endec_ip", "spin_endec_port", "btn_endec_accept", "btn_endec_cancel". The unit address
// has a name of its own: "edit_endec_ip" is the General page's static address of the site's unit.
#pragma once

#include <QString>

#include "alerts/abort_list.h"
#include "core/ops/app_context.h"

namespace ondrel {

// The units the system-wide abort walks, and whether they changed since they were saved; one per
// context, kept beside the utility's components.
struct AbortUnits {
    AbortList list;
    bool changed = false;
};
AbortUnits& abort_units(AppContext& ctx);

inline const QString kAbortListFullMessage = "A maximum of 1024 Encoder/Decoder's are supported.";
inline const QString kAbortListFullTitle = "Maximum Encoder/Decoders Error";
inline const QString kAbortEntryInvalidMessage =
    "Configuration Errors were detected.\nMake sure a valid IP Address and TCP Port are setup.\nDuplicate IP "
    "Addresses are not allowed.";
inline const QString kAbortEntryInvalidTitle = "Encoder/Decoder Configuration Error";
inline const QString kAbortEntryStoreMessage = "An error occurred while writing the configuration";
inline const QString kAbortListSaveFailedMessage =
    "The Encoder/Decoder list could not be saved.\n\nIt stays changed and is saved again when the System Wide "
    "Abort Utility is closed or the application ends.\n\nFile: ";
inline const QString kAbortListSaveTitle = "Encoder/Decoder List Error";
// Said after "The Encoder/Decoder list FILE is damaged: WHAT.\n\nN".
inline const QString kAbortListDamagedShown =
    " Encoder/Decoders could be read and are shown. The file is left as it is; it is replaced only when a "
    "changed list is saved and you confirm it.";
// Asked after "... is damaged: WHAT.\n\nReplace it with the N", followed by the copies' folder.
inline const QString kAbortListReplaceQuestion =
    " Encoder/Decoders of the list?\n\nA copy of the file as it is now is kept in ";
inline const QString kNoUnitsSelectedMessage = "There are no valid Encoder/Decoder's selected to contact";
inline const QString kAbortUtilityTitle = "System Wide Abort Utility";
inline const QString kAbortUpdatingText = "Please Wait A Moment\nUpdating the Configuration";
inline const QString kAbortContactingText = "... Wait a Moment ...\nContacting the Encoder/Decoder";
inline const QString kAbortCancelledLine = "Communications test was cancelled by an operator";
// The same for "Abort Alert in Progress": units not reached yet may still be on the air.
inline const QString kAbortRunCancelledLine = "Abort Alert in Progress was cancelled by an operator";
// The texts of a result line; the first keeps the unit's own spelling.
inline const QString kContactedLine = "Succesfully contacted ";
inline const QString kFailedLine = "Failed to contact ";

// The three passes of a run and how many units are contacted at once.
struct AbortRunLimits {
    int pass_ms[3] = {4000, 10000, 30000};
    // Units contacted at once. A unit that does not answer holds its connection for up to twice the
    // pass's wait; 256 at a time lets a couple of hundred silent units cost about one such wait (100
    // silent among 1,024 units: about 49 s for the three passes, against 97 s with 64), while the
    // sockets stay well below a process's default descriptor limit (1,024) and a burst of connects
    // stays modest for the network between the PC and the units.
    int max_in_flight = 256;
};
// The limits in use (tests shorten the passes).
AbortRunLimits& abort_run_limits();

// The components the utility owns; idempotent.
void declare_abort_components(ViewModel& vm);
// Start-up: declares the components, connects the handlers and reads "site_info.dat".
void set_up_abort_utility(AppContext& ctx);
// Reads the list from the application folder's "site_info.dat" (a missing or invalid file: empty); a
// damaged file is reported to the operator and left as it is.
void load_abort_unit_list(AppContext& ctx);
// Writes the list when it changed, keeping a copy of the file first; over a file that was not read
// whole only when the operator confirms. A failure is reported and leaves it marked changed. True
// when the file holds the list.
bool save_abort_unit_list(AppContext& ctx);
// Exit: the list is written when still marked changed.
void save_abort_unit_list_at_exit(AppContext& ctx);
std::string abort_list_file(const AppContext& ctx);

// Handlers.
void click_show_abort_utility(AppContext& ctx, bool open);
void click_add_endec(AppContext& ctx, bool edit);
void click_delete_endec(AppContext& ctx);
void dblclick_endecs_grid(AppContext& ctx);
// Key 46 (Delete) deletes, 13 (Enter) acts as a double-click.
void press_key_endecs_grid(AppContext& ctx, int key);
void dblclick_abort_status_window(AppContext& ctx);
// "Abort Alert in Progress" (abort true) or "Test Communications".
void click_system_wide_abort(AppContext& ctx, bool abort);

// Fills grid_endecs from the list.
void refresh_endecs_grid(AppContext& ctx);

// One unit's result of a run, for callers other than the window (the command line).
struct AbortUnitResult {
    std::size_t index = 0;
    bool contacted = false;          // the unit replied with a code of 0 or above
    std::int32_t reply_code = -101;
    bool replied = false;            // a reply came (a refusal when not contacted)
    QString refusal;                 // the operator's text of a refusal's reply code
};
// Runs the passes over the list entries [first, last] and returns the outcome of each unit contacted
// (the last result of each); false when cancelled. The status window and dialog are updated as in
// click_system_wide_abort.
bool run_system_wide_abort(AppContext& ctx, bool abort, std::size_t first, std::size_t last,
                           std::vector<AbortUnitResult>* results);

}  // namespace ondrel
