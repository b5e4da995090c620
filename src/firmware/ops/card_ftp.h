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
    // The FTP settings of an upload: a small send buffer, and a read time-out long enough for the card's
    // final reply while the last data still drains over a slow link.
    int send_buffer = 4096;
    int read_timeout_ms = 30000;
};
CardFtp& card_ftp();

}  // namespace ondrel
