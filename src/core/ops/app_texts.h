// The application's fixed texts that operations show: the window and dialog captions, the link's
// resting state, the changed-configuration notice and the closing questions.
#pragma once

#include <QString>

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

}  // namespace ondrel
