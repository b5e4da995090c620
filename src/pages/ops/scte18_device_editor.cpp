// The "SCTE-18 " page's recipient list editor and the recipient panel with its transport rules. The
// recipient's descriptors, exceptions and locations are edited on panels of their own
// (device_scte18_panels.h), opened from this one.
#include <QObject>
#include <algorithm>

#include "pages/ops/device_list_editor.h"
#include "pages/ops/device_scte18_panels.h"

namespace ondrel {
namespace {

// The recipient dialog's panel and its accept and cancel buttons. edit_recipient runs a session
// over them, and wire_scte18_editor wires them.
const EditorPanel kScte18Panel{"panel_scte18_config", "btn_scte18_accept", "btn_scte18_cancel", kDeviceEditorDialog};
// The unit keeps 10 bits of a channel number: a larger one would reach the set-top boxes as another channel.
constexpr int kMaxChannel = 1023;
// Shown by after_store when the stored recipient kept fewer recognised descriptors than the edited
// copy had.
inline const QString kDescriptorsDroppedMessage =
    "Not every SCTE-18 descriptor could be kept.\nThe descriptors of a recipient may not exceed 512 bytes in all; "
    "those beyond were removed.";

struct Spin {
    const char* name;
    int min, max;
};
// These ranges are set on the spins once, in wire_scte18_editor. take_recipient casts each value
// to the width of its field, and every range here fits that width; for example, repeats 0..60 fits
// its byte.
const Spin kSpins[] = {{"spin_scte18_port", 1, 65535},      {"spin_scte18_mtu", 1, 1500},
                       {"spin_scte18_repeats", 0, 60},      {"spin_startup_repeat", 0, 7},
                       {"spin_scte18_group", 0, 31},        {"spin_scte18_oob_source", 0, 65535},
                       {"spin_scte18_oob_audio", 0, 65535}, {"spin_scte18_major_chan", 0, kMaxChannel},
                       {"spin_scte18_minor_chan", 0, kMaxChannel}};

struct Box {
    const char* name;
    const char* caption;
    std::uint8_t Scte18Recipient::*field;
};
// Five check boxes, each over a byte member: shown checked when the byte is nonzero, stored back
// as 0 or 1. The abort box is handled apart because it is a single bit of flags.
const Box kBoxes[] = {{"cb_scte18_no_text", "Exclude crawl text", &Scte18Recipient::exclude_crawl_text},
                      {"cb_scte18_no_start_time", "Exclude Event start time", &Scte18Recipient::exclude_start_time},
                      {"cb_scte18_send_twice", "Send message twice", &Scte18Recipient::send_twice},
                      {"cb_scte18_use_discontinuity", "Use Discontinuity Indicator", &Scte18Recipient::discontinuity},
                      {"cb_scte18_use_audio_dur", "Determine duration from the audio",
                       &Scte18Recipient::duration_from_audio}};

int spin(AppContext& ctx, const char* name) {
    return ctx.c(name).positionInRange();
}

void show_recipient(AppContext& ctx, const Scte18Recipient& r) {
    ctx.c("edit_scte18_name").setText(QString::fromStdString(r.name));
    // An address of 0 shows as an empty edit. The PID shows in upper-case hexadecimal, which
    // matches the base-16 parse in take_recipient.
    ctx.c("edit_scte18_ip").setText(r.ip ? QString::fromStdString(ip_to_text(r.ip)) : QString());
    ctx.c("spin_scte18_port").setPosition(r.port);
    ctx.c("edit_scte18_pid").setText(QString::number(r.pid, 16).toUpper());
    ctx.c("spin_scte18_mtu").setPosition(r.mtu);
    ctx.c("spin_scte18_repeats").setPosition(r.repeat_rate);
    ctx.c("spin_startup_repeat").setPosition(r.startup_repeats);
    ctx.c("spin_scte18_group").setPosition(r.settings_group);
    ctx.c("spin_scte18_oob_source").setPosition(r.oob_details_source);
    ctx.c("spin_scte18_oob_audio").setPosition(r.oob_audio_source);
    ctx.c("spin_scte18_major_chan").setPosition(r.details_major);
    ctx.c("spin_scte18_minor_chan").setPosition(r.details_minor);
    for (const Box& b : kBoxes) ctx.c(b.name).setChecked(r.*b.field != 0);
    ctx.c("cb_scte18_disable_abort").setChecked(r.flags & Scte18Recipient::kFlagNoAbort);
    // Any transport value above 2 shows as the last item. change_scte18_transport then shows the
    // controls for that transport.
    ctx.c("combo_scte18_transport").setItemIndex(std::min<int>(r.transport, 2));
    change_scte18_transport(ctx);
}

// False for an address that is not valid, a PID that is not hexadecimal, or an address and port
// another recipient has.
bool take_recipient(AppContext& ctx, Scte18Recipient& r, int slot) {
    // Every check comes before the first field is written, so a refused entry leaves the
    // recipient's own fields as they were.
    const auto ip = ip_from_text(ctx.c("edit_scte18_ip").text().trimmed().toStdString());
    const auto port = static_cast<std::uint16_t>(spin(ctx, "spin_scte18_port"));
    bool pid_ok = false;
    // The PID is parsed as hexadecimal after trimming and must not exceed 0x1FFF. "1FFF" passes,
    // while "2000", empty text and non-hex text fail.
    const uint pid = ctx.c("edit_scte18_pid").text().trimmed().toUInt(&pid_ok, 16);
    if (!ip || !device_table::valid_endpoint(*ip, port) || !pid_ok || pid > 0x1FFF) return false;
    if (r.location_count == 0) return false;  // its location panel left no location ticked
    // The slot identifies this recipient, so only a clash with another recipient's address and
    // port refuses the entry.
    if (ctx.cfg().scte18.find_recipient(*ip, port, slot) >= 0) return false;
    // The name is cut to 31 characters, the same length as the edit's MaxLength.
    r.name = ctx.c("edit_scte18_name").text().left(31).toStdString();
    r.ip = *ip;
    r.port = port;
    r.pid = static_cast<std::uint16_t>(pid);
    // The clamp keeps the stored transport within 0..2 even when the combo reports an index
    // outside it, such as -1.
    r.transport = static_cast<std::uint8_t>(std::clamp(ctx.c("combo_scte18_transport").itemIndex(), 0, 2));
    r.mtu = static_cast<std::uint16_t>(spin(ctx, "spin_scte18_mtu"));
    r.repeat_rate = static_cast<std::uint8_t>(spin(ctx, "spin_scte18_repeats"));
    r.startup_repeats = static_cast<std::uint8_t>(spin(ctx, "spin_startup_repeat"));
    r.settings_group = static_cast<std::uint8_t>(spin(ctx, "spin_scte18_group"));
    r.oob_details_source = static_cast<std::uint16_t>(spin(ctx, "spin_scte18_oob_source"));
    r.oob_audio_source = static_cast<std::uint16_t>(spin(ctx, "spin_scte18_oob_audio"));
    r.details_major = static_cast<std::uint16_t>(spin(ctx, "spin_scte18_major_chan"));
    r.details_minor = static_cast<std::uint16_t>(spin(ctx, "spin_scte18_minor_chan"));
    for (const Box& b : kBoxes) r.*b.field = ctx.c(b.name).checked() ? 1 : 0;
    // Only the no-abort bit changes; every other flag bit is kept.
    if (ctx.c("cb_scte18_disable_abort").checked()) r.flags |= Scte18Recipient::kFlagNoAbort;
    else r.flags &= ~Scte18Recipient::kFlagNoAbort;
    return true;
}

bool edit_recipient(AppContext& ctx, Scte18Recipient& r, int slot, const QString& title) {
    // The session lasts the whole call. The scope object is destroyed on return, and that drops
    // the three button connections, so later clicks cannot reach the recipient edited here.
    EditorSession session(ctx, kScte18Panel);
    show_recipient(ctx, r);
    show_scte18_descriptor_choices(ctx, r);
    // The buttons that open the descriptor, exception and location panels act on this copy while it is open.
    QObject scope;
    // The sub-panels edit r itself, so take_recipient sees what they set, such as location_count.
    Scte18Recipient* edited = &r;
    QObject::connect(&ctx.c("btn_scte18_descriptors"), &Component::clicked, &scope,
                     [&ctx, edited] { click_scte18_descriptors(ctx, *edited); });
    QObject::connect(&ctx.c("btn_scte18_exceptions"), &Component::clicked, &scope,
                     [&ctx, edited] { click_scte18_exceptions(ctx, *edited); });
    QObject::connect(&ctx.c("btn_scte18_fips"), &Component::clicked, &scope,
                     [&ctx, edited] { click_scte18_fips(ctx, *edited); });
    // take_recipient is the session's check, and kScte18InvalidMessage is its message for a
    // refused entry.
    return session.run([&] { return take_recipient(ctx, r, slot); }, kScte18InvalidMessage, title);
}

int descriptors_in_use(const Scte18Recipient& r) {
    // Only recognised descriptors count, so unused descriptor slots do not count.
    return static_cast<int>(std::count_if(r.descriptors.begin(), r.descriptors.end(),
                                          [](const Scte18Descriptor& d) { return d.recognised(); }));
}

// The policy DeviceListEditor is built on: component names, messages, and the hooks the generic
// list editor calls for this block.
struct Scte18List {
    using Block = Scte18Block;
    using Entry = Scte18Recipient;
    static inline const DeviceListNames names{"list_scte18", "btn_add_scte18", "btn_edit_scte18", "btn_delete_scte18"};
    static inline const DeviceListMessages messages{kScte18LimitMessage,    kScte18LimitTitle,
                                                    kScte18AddErrorTitle,   kScte18ModifyErrorTitle,
                                                    kScte18AddFailedMessage, kScte18ModifyFailedMessage};

    static Block& block(AppContext& ctx) { return ctx.cfg().scte18; }
    static bool full(const Block& b) {
        // full counts valid recipients, not slots.
        return device_table::count_valid(std::span<const Entry>(b.recipients)) >= Scte18Block::kMaxRecipients;
    }
    static Entry new_entry() { return {}; }
    static const Entry& entry(const Block& b, int slot) { return b.recipients[static_cast<std::size_t>(slot)]; }
    static bool edit(AppContext& ctx, Entry& r, int slot, const QString& title) {
        return edit_recipient(ctx, r, slot, title);
    }
    // Recipients sharing a settings group take this one's settings, so one edit serves them all.
    static int put(Block& b, const Entry& r, int slot) {
        const int stored = b.put_recipient(r, slot);
        // The group's settings are spread only when the store succeeded, that is, when stored is 0
        // or more.
        if (stored >= 0) b.apply_settings_group(r, r.settings_group);
        return stored;
    }
    static void erase(Block& b, int slot) { b.delete_recipient(slot); }
    static void normalise(Block& b) { b.normalise(); }
    static void fill_grid(AppContext& ctx) { fill_scte18_grid(ctx); }
    // The block keeps descriptors up to 512 bytes in all, more than the editor checks: say so rather
    // than let a descriptor vanish unnoticed.
    static void after_store(AppContext& ctx, const Block& b, const Entry& r) {
        // The stored recipient is found by its address and port, and its recognised descriptors
        // are compared with the edited copy's. The warning is shown only when ctx.op is set.
        const int kept = b.find_recipient(r.ip, r.port);
        if (kept >= 0 && descriptors_in_use(b.recipients[static_cast<std::size_t>(kept)]) < descriptors_in_use(r) &&
            ctx.op)
            ctx.op->message(kDescriptorsDroppedMessage, kScte18DescriptorTitle, Operator::Icon::Warning);
    }
};
using Scte18ListEditor = DeviceListEditor<Scte18List>;

}  // namespace

void change_scte18_transport(AppContext& ctx) {
    const int t = ctx.c("combo_scte18_transport").itemIndex();
    // UDP shows the PID edit. DOCSIS shows the MTU spin and relabels the shared label "MTU". TCP
    // raw hides the edit, the spin and the label. Discontinuity can be ticked only for UDP.
    const bool udp = t == Scte18Recipient::kUdpMpeg, docsis = t == Scte18Recipient::kDocsis;
    ctx.c("edit_scte18_pid").setVisible(udp);
    ctx.c("label_scte18_pid").setVisible(udp || docsis);
    ctx.c("label_scte18_pid").setCaption(docsis ? "MTU" : "PID");
    ctx.c("spin_scte18_mtu").setVisible(docsis);
    ctx.c("cb_scte18_use_discontinuity").setEnabled(udp);
}

void click_add_scte18(AppContext& ctx) { Scte18ListEditor::add(ctx); }
void click_edit_scte18(AppContext& ctx) { Scte18ListEditor::edit(ctx); }
void click_delete_scte18(AppContext& ctx) { Scte18ListEditor::remove(ctx); }

void wire_scte18_editor(AppContext& ctx) {
    Scte18ListEditor::wire_buttons(ctx);
    ctx.vm.declare({"edit_scte18_name", "edit_scte18_ip", "combo_scte18_transport", "label_scte18_pid", "edit_scte18_pid",
                    "cb_scte18_disable_abort"});
    // Each spin is declared before ctx.c reaches it, and its range is set here, once.
    for (const Spin& s : kSpins) {
        ctx.vm.declare({s.name});
        ctx.c(s.name).setRange(s.min, s.max);
    }
    for (const Box& b : kBoxes) {
        ctx.vm.declare({b.name});
        ctx.c(b.name).setCaption(b.caption);
    }
    wire_editor_panel(ctx, kScte18Panel);
    wire_scte18_sub_panels(ctx);
    ctx.c("cb_scte18_disable_abort").setCaption("Disable Abort Messages");
    ctx.c("edit_scte18_name").setProperty("MaxLength", 31);
    ctx.c("edit_scte18_ip").setProperty("MaxLength", 16);
    ctx.c("edit_scte18_pid").setProperty("MaxLength", 16);
    ctx.c("combo_scte18_transport").setLines({"UDP MPEG Packets", "TCP Raw MPEG Table", "DOCSIS Set-top Gateway"});
    // The handler holds the context by pointer. The connection's context object is ctx.vm, so the
    // handler lives only as long as vm.
    AppContext* c = &ctx;
    QObject::connect(&ctx.c("combo_scte18_transport"), &Component::edited, &ctx.vm,
                     [c] { change_scte18_transport(*c); });
}

}  // namespace ondrel
