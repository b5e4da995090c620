// How the unit's network card is reached by FTP, for the guided upgrade, the advanced utility and the
// Flash page alike. Operators always use the standard port; labs set ONDREL_CARD_FTP_PORT, and tests
// and the command line set the port (and shorten the waits) here.
#pragma once

#include <QString>

namespace ondrel {

struct CardFtp {
    QString user = "Morvane";
    QString password = "kelp";
    int port = 21;
    int pause_ms = 50;           // after a log-off, before the next log-on
    int install_step_ms = 1000;  // the progress bar steps once per step while the card installs
};
CardFtp& card_ftp();

}  // namespace ondrel
