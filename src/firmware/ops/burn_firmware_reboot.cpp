// "Reboot Hardware": resets the unit whether it runs its application or sits in its boot loader. The
// unit's reset goes in the link's frame kind; over TCP the boot loader's own reset follows, over serial
// the reset as plain text, which a unit whose command handling hangs still takes.
#include <algorithm>

#include "firmware/bootloader_commands.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/burn_firmware.h"
#include "firmware/ops/burn_firmware_steps.h"
#include "link/frames.h"
#include "link/ops/session.h"

namespace ondrel {

bool reboot_hardware(AppContext& ctx) {
    AppState& st = ctx.state;
    if (st.link.is_modem()) {
        burn::tell(ctx, kNoModemReboot, kRebootTitle);
        return false;
    }
    bool acknowledged = false;
    bool opened = false;
    {
        BusyPanel busy(ctx, "... Wait a Moment ...\nRebooting the Encoder/Decoder");
        busy.set_bar(100, 0);
        st.card_probe = true;
        if (st.link.is_tcp()) {
            const BootLoaderLink link = tcp_link_of(unit_link_settings(ctx));
            opened = tcp_connect_to(ctx, link.ip, static_cast<std::uint16_t>(link.port), 30000);
        } else {
            opened = connect_serial(ctx, false);
        }
        if (opened) {
            Bytes reply;
            const int frame_kind = st.binary_frames ? 0 : -1;
            send_command(ctx, build_binary_frame(firmware::btl::kUnitReset, {}, 0, frame_kind), 0, reply, 500, 1);
            acknowledged = !reply.empty();
            if (st.link.is_tcp()) {
                send_command(ctx, build_binary_frame(firmware::btl::kControl, firmware::reset_payload(), 0, 0), 0,
                             reply, 500, 1);
                acknowledged = acknowledged || !reply.empty();
            } else {
                reply = send_serial_reset_text(ctx);
                acknowledged = acknowledged || std::find(reply.begin(), reply.end(), kAck) != reply.end();
            }
        }
        click_disconnect(ctx);
    }
    if (!opened) burn::tell(ctx, kCannotConnect, kRebootTitle);
    else if (!acknowledged) burn::warn(ctx, "The Varnix did not acknowledge the reset", kRebootTitle);
    return acknowledged;
}

}  // namespace ondrel
