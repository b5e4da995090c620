// The list editors of the Counties, EAS (event table) and Users pages.
#pragma once

#include "core/ops/app_context.h"

namespace ondrel {

// Texts of the Users page's messages. The limits they state are fixed in the text, not derived
// from any constant here.
inline const QString kUserLimitMessage = "The maximum of 32 User Accounts has been reached.";
inline const QString kUserLimitTitle = "Maximum User Accounts Error";
inline const QString kUserInvalidMessage =
    "The User Account could not be Added/Modified.\nVerify that a valid name, pin, password, and county are\n"
    "setup, duplicate names and passwords are not allowed.";
inline const QString kUserInvalidTitle = "Add/Change User Account Error";
inline const QString kUserAddFailedMessage = "An error occurred while adding the User Account.";
inline const QString kUserAddFailedTitle = "Add User Account Error";
inline const QString kUserRetrieveMessage = "Error retrieving the User Account settings.";
inline const QString kUserRetrieveTitle = "User Account Settings Error";
// Worded as a yes/no question for the operator rather than as an error.
inline const QString kUserCannotActQuestion =
    "The User Account has no Permissions or no Interfaces\nselected and cannot be used on the Encoder/Decoder.\n\n"
    "Save the User Account anyway?";
inline const QString kUserCannotActTitle = "User Account Without Permissions";
inline const QString kAdministratorMessage =
    "Administrator Account Cannot be Modified\n\nYou must be logged in as Administrator to modify the\n"
    "Administrator Account. Enter the Administrator password\nin the Password edit-box on the Main tab and try "
    "again.";
inline const QString kAdministratorTitle = "Administrator Account";

inline const QString kCountyLimitMessage = "A maximum of 64 counties is supported.";
inline const QString kCountyLimitTitle = "Maximum Counties Error";

// Shown by click_edit_event when the selected row cannot be mapped to an event table index.
inline const QString kEventRetrieveMessage = "Error retrieving the EAS Event settings.";
inline const QString kEventRetrieveTitle = "EAS Event Settings Error";
// Shown by EditorSession::run each time the event take-back refuses a custom code; the panel stays
// open.
inline const QString kEventInvalidMessage =
    "The EAS Event could not be Modified.\nA custom event code must be three letters.";
inline const QString kEventInvalidTitle = "Change EAS Event Error";

// Opens the editor for the selected event table row, and refills the grid after an accepted edit.
void click_edit_event(AppContext& ctx);

void click_add_county(AppContext& ctx);
void click_county_of_license(AppContext& ctx);
void click_delete_county(AppContext& ctx);

void click_add_user(AppContext& ctx);
void click_edit_user(AppContext& ctx);
void click_delete_user(AppContext& ctx);

// Declare each list page's components and editor panel and connect their handlers.
void wire_events_editor(AppContext& ctx);
void wire_counties_editor(AppContext& ctx);
void wire_users_editor(AppContext& ctx);

}  // namespace ondrel
