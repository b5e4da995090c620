// Disconnecting, the message dialog's "CANCEL" button, and dropping a TCP or modem link that has been
// idle for an hour.
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/ops/session_internal.h"

namespace ondrel {

using namespace session_detail;

void click_disconnect(AppContext& ctx) {
    AppState& st = ctx.state;
    LinkSession& link = links(ctx);
    st.versions_queried = false;
    if (st.use_tcp) {
        tcp_close(ctx, 10);
        set_link_status(ctx, "Ethernet TCP Port Not Connected");
    } else if (st.use_modem) {
        st.session.hang_up_requested = true;
        st.session.dialling = false;
        link.modem.hang_up();
        serial_close(ctx);
        if (dialog_showing(ctx) && ctx.c("btnEXT").visible()) {
            ctx.c("Tondrel_dialog_wnd").setVisible(false);
            ctx.c("btnEXT").setVisible(false);
            ctx.c("lblWait").setCaption(kWaitUploading);
        }
    } else {
        serial_close(ctx);
        set_link_status(ctx, "COM Not Connected");
    }
    st.link_ok = false;
}

void btn_ext_click(AppContext& ctx) {
    Component& button = ctx.c("btnEXT");
    SessionState& session = ctx.state.session;
    if (session.ext_button_cancels_connect) {
        if (ctx.state.use_modem) click_disconnect(ctx);
        else ctx.state.cancel_requested = true;
    }
    session.dialling = false;
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    button.setVisible(false);
    button.setCaption("CANCEL");
    session.ext_button_cancels_connect = true;
    ctx.c("lblWait").setCaption(kWaitUploading);
}

void gui_timer_tick(AppContext& ctx) {
    AppState& st = ctx.state;
    std::uint32_t& last = st.session.last_remote_exchange_tick;
    if (last == 0) return;
    bool remote = st.use_tcp || st.use_modem;
    if (remote && st.link_ok && elapsed_ms(last) < kIdleLinkMs) return;
    if (remote) click_disconnect(ctx);
    last = 0;
    links(ctx).gui_timer.stop();
}

}  // namespace ondrel
