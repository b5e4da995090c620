#include "link/ops/session.h"

namespace ondrel {

void click_disconnect(AppContext& ctx) { ctx.state.link_ok = false; }

void apply_comm_device(AppContext& ctx) {
    const std::string& device = ctx.cfg().main_info.comm_device;
    ctx.state.use_tcp = device == "Ethernet TCP Port";
    ctx.state.use_modem = !ctx.state.use_tcp && device.rfind("Direct to COM", 0) != 0;
    ctx.c("edit_comm_device").setText(QString::fromStdString(device));
}

void close_links(AppContext& ctx) { click_disconnect(ctx); }

}  // namespace ondrel
