#include "firmware/ops/card_ftp.h"

#include <QtGlobal>

namespace ondrel {

CardFtp& card_ftp() {
    static CardFtp settings = [] {
        CardFtp s;
        bool ok = false;
        const int lab = qEnvironmentVariableIntValue("ONDREL_CARD_FTP_PORT", &ok);
        if (ok && lab >= 1 && lab <= 65535) s.port = lab;
        return s;
    }();
    return settings;
}

}  // namespace ondrel
