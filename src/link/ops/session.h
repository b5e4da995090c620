// The connection session: the one road by which every operation talks to a unit.
#pragma once

#include "app/ops/app_context.h"

namespace ondrel {

// "Disconnect": drops a TCP link (serial and modem links stay open) and shows the state.
void click_disconnect(AppContext& ctx);
// Selects the transport from the communications device text of the main information block.
void apply_comm_device(AppContext& ctx);
// Closes every link at exit.
void close_links(AppContext& ctx);

}  // namespace ondrel
