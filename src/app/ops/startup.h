// Start-up, first showing and closing of the main window, and the application's fixed texts.
#pragma once

#include <QString>

#include "core/ops/app_context.h"

namespace ondrel {

inline const QString kApplicationTitle = "Ondrel Management Tool";
inline const QString kMainWindowCaption = "Morvane Ondrel Management Tool";
inline const QString kDialogCaption = "Ondrel Configuration Message";
inline const QString kProgramCaption = "Morvane Ondrel Configuration Program Version 8.09";
inline const QString kNotConnected = "COM Port Not Connected";
inline const QString kUploadNotice = "Upload Configuration to the Varnix";
inline const QString kProgramNowQuestion =
    "Configuration changes have not been uploaded to the Encoder/Decoder.\n\nChanges made to the configuration "
    "must be uploaded to the Encoder/Decoder before they take effect.\n\nWould you like to program the "
    "Encoder/Decoder configuration now?";
inline const QString kProgramNowTitle = "Configuration Changes Must Be Uploaded to the Encoder/Decoder";
inline const QString kCannotCloseMessage =
    "Cannot Close the Ondrel Software\n\nThis application cannot be closed while the\nEncoder/Decoder firmware "
    "is being upgraded.";

// Sets the folders from the application folder (ending with '/').
void set_app_folder(AppContext& ctx, const QString& app_folder);
// FormCreate: folders, start-up clean-up, the root and current site files, the pages.
void form_create(AppContext& ctx);
// FormShow: the first showing.
void form_show(AppContext& ctx);
// FormCloseQuery: true when the window may close. May ask to program the unit first.
bool form_close_query(AppContext& ctx);
// FormDestroy: writes back what changed.
void form_destroy(AppContext& ctx);
// Fills the pages, the caption, the status bar and the About text from the configuration.
void build_pages(AppContext& ctx, bool setup);
// Shows or hides the changed-configuration notice.
void show_config_changed_notice(AppContext& ctx, bool visible);
// Applies the "Show Debug" check box to the debug-only controls.
void apply_debug_mode(AppContext& ctx, bool debug);
// The configuration programming run when the operator answers Yes to programming now; set by the
// transfer subsystem when it is present.
extern void (*program_configuration_hook)(AppContext& ctx);

}  // namespace ondrel
