/*
 * Turns a unit's negative reply code into the operator's message text, and gives an empty string
 * for any code of zero or more. The link kind changes only the connect-failure wording and the
 * interface named in permission errors.
 */
#include "link/reply_codes.h"

namespace ondrel {
namespace {

// Serial, and any value not listed, is named as the serial port.
std::string interface_name(LinkKind link) {
    switch (link) {
        case LinkKind::Tcp: return "the TCP Port";
        case LinkKind::Modem: return "the MODEM interface";
        case LinkKind::Serial: break;
    }
    return "the serial port";
}

}  // namespace

std::string reply_code_message(std::int32_t code, LinkKind link) {
    if (code >= 0) return {};
    switch (code) {
        case kReplyNoReply:
            return "No Reply from Encoder/Decoder Error\n\nNo Reply was received from the Encoder/Decoder \nVerify that "
                   "the communications interface is connected\nand that power is applied to the Encoder/Decoder";
        case kReplyCannotConnect:
            switch (link) {
                case LinkKind::Tcp:
                    return "Error Connecting to the TCP Socket\n\nVerify the PC and Encoder/Decoder are connected to the "
                           "network\nMake sure the Encoder/Decoder IP Address & TCP Port are correct";
                case LinkKind::Modem:
                    return "Error Connecting to the MODEM Port\n\nVerify that the MODEM is not in use by another process "
                           "and make\nsure it's connected to a telephone line and there's a dial tone";
                case LinkKind::Serial: break;
            }
            return "Error Connecting to the COM Port\n\nVerify the COM Port is not in use by another process and\nmake "
                   "sure a NULL MODEM DB9 cable is connected between the\nPC's COM port and the Encoder/Decoder's COM1 "
                   "serial port.";
        case -11:
            return "User Interface Error\n\nThe user does not have permission to use " + interface_name(link);
        case -10:
            return "Error - No User Sessions Avaliable\n\nThe maximum number of user sessions has been reached\nWait for "
                   "a user to logoff and then try again";
        case -8:
            return "Interface Permissions Error\n\nThe requested command is not allowed from " + interface_name(link);
        case -7: return "User Permissions Error\n\nThe user does not have permission to perform the requested action";
        case -6:
            return "User Password Error\n\nThe Encoder/Decoder rejected the user password\nEnter a valid user password "
                   "and try again";
        // -4 and -2 share one message.
        case -4:
        case -2: return "Command Payload Error\n\nCommand was rejected because of a bad parameter or checksum";
        case -3: return "Encoder/Decoder Busy Error\n\nThe Encoder/Decoder is busy processing an alert";
        default: break;
    }
    // Any negative code not listed above gets this general processing error.
    return "Command Processing Error\n\nEncoder/Decoder encountered an error while processing the command";
}

}  // namespace ondrel
