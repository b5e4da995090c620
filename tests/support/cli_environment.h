// The environment the tests run the command-line program in: the pauses a retrieve or program makes
// for a real unit's sake are left out, as the in-process fixtures leave them out (the stand-in units
// need none). Time-outs stay as shipped unless a test shortens one itself.
#pragma once

#include <QProcessEnvironment>

namespace ondrel::testing {

inline QProcessEnvironment cli_environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ONDREL_TRANSFER_PAUSE_MS", "0");
    return env;
}

}  // namespace ondrel::testing
