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
    st.link.versions_queried = false;
    if (st.link.is_tcp()) {
        tcp_close(ctx, 10);
        set_link_status(ctx, "Ethernet TCP Port Not Connected");
    } else if (st.link.is_modem()) {
        st.session.hang_up_requested = true;
        // A dial waiting for its call ends here.
        set_link_state(ctx, LinkState::Closed);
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
    set_link_state(ctx, LinkState::Closed);
}

void btn_ext_click(AppContext& ctx) {
    Component& button = ctx.c("btnEXT");
    SessionState& session = ctx.state.session;
    if (session.ext_button_cancels_connect) {
        if (ctx.state.link.is_modem()) click_disconnect(ctx);
        else ctx.state.cancel_requested = true;
    }
    // A modem dial waiting for its call ends with the dialog.
    if (ctx.state.link.is_modem() && ctx.state.link.state == LinkState::Connecting)
        set_link_state(ctx, LinkState::Closed);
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
    // A connect in progress is no idle link.
    if (st.link.state == LinkState::Connecting) return;
    bool remote = st.link.is_remote();
    if (remote && st.link.linked() && elapsed_ms(last) < kIdleLinkMs) return;
    if (remote) click_disconnect(ctx);
    last = 0;
    links(ctx).gui_timer.stop();
}

}  // namespace ondrel
