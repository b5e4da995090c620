// The " EAC  " page: the EAC server grid, its list editor and the server panel with the rules each
// protocol brings (log-on fields, options, port, token), the per-type limits and the duplicate check.
#include <algorithm>

#include "core/ops/qt_text.h"
#include "pages/ops/device_editors.h"
#include "pages/ops/modal_editor.h"
#include "pages/ops/pages.h"

namespace ondrel {
namespace {

const EditorPanel kEacPanel{"panel_sa_config", "btn_sa_accept", "btn_sa_cancel", kDeviceEditorDialog};
constexpr int kPerTypeLimit = 8;
constexpr std::uint32_t kTypeBits = 0xE0000000;

using text::utf8::q;

// The three kinds the per-type limits count.
enum class EacKind { Middleware, Splicer, Other };
EacKind kind_of(std::uint32_t flags) {
    if (flags & Dvs168Server::kEasText) return EacKind::Middleware;
    if (flags & Dvs168Server::kDcmSplicer) return EacKind::Splicer;
    return EacKind::Other;
}
QString limit_message(EacKind k) {
    switch (k) {
        case EacKind::Middleware: return kEacMiddlewareLimitMessage;
        case EacKind::Splicer: return kEacSplicerLimitMessage;
        case EacKind::Other: break;
    }
    return kEacServerLimitMessage;
}

// True when another server (not `excluding`) already fills the server's kind to its limit.
bool kind_is_full(const Dvs168Block& block, EacKind k, int excluding) {
    int n = 0;
    for (std::size_t i = 0; i < block.servers.size(); ++i)
        if (static_cast<int>(i) != excluding && device_table::is_valid(block.servers[i]) &&
            kind_of(block.servers[i].flags) == k)
            ++n;
    return n >= kPerTypeLimit;
}

int spin_value(AppContext& ctx, const char* name) {
    return ctx.c(name).positionInRange();
}

void show_server(AppContext& ctx, const Dvs168Server& s) {
    const EacProtocol p = eac_protocol_of(s.flags);
    ctx.c("edit_sa_name").setText(q(s.name));
    ctx.c("edit_sa_ip").setText(s.ip ? q(ip_to_text(s.ip)) : QString());
    ctx.c("combo_protocol_type").setItemIndex(static_cast<int>(p));
    change_protocol_type(ctx);
    ctx.c("spin_sa_port").setPosition(static_cast<int>(s.port));
    if (p != EacProtocol::EasText && p != EacProtocol::Mediaroom) {
        ctx.c("edit_sa_username").setText(q(s.ftp_user));
        ctx.c("edit_sa_password").setText(q(s.ftp_password));
    }
    if (ctx.c("cb_use_dur").enabled()) ctx.c("cb_use_dur").setChecked(s.flags & Dvs168Server::kUseEasDuration);
    if (ctx.c("cb_disable_eom_abort").enabled())
        ctx.c("cb_disable_eom_abort").setChecked(s.flags & Dvs168Server::kNoEomAbort);
    ctx.c("cb_text_with_ean").setChecked(s.flags & Dvs168Server::kTextWithEan);
    ctx.c("spin_msg_token").setPosition(p == EacProtocol::EasText ? static_cast<int>(s.token_or_address) : 1);
    show_locations(ctx, "list_sa_fips", "cb_all_fips", s.locations);
}

// Reads the panel into `s` (which keeps what the panel does not show); false when the address is not
// valid or another server has the same address and port.
bool take_server(AppContext& ctx, const Dvs168Block& block, Dvs168Server& s, int slot) {
    const auto ip = ip_from_text(ctx.c("edit_sa_ip").text().trimmed().toStdString());
    const auto port = static_cast<std::uint32_t>(spin_value(ctx, "spin_sa_port"));
    if (!ip || !device_table::valid_endpoint(*ip, port)) return false;
    if (block.find_server(*ip, port, slot) >= 0) return false;

    Dvs168Server out;
    // Texts the panel does not show, kept only with the extended bit, stay as they were.
    out.flags = s.flags & Dvs168Server::kExtended;
    out.extended_short = s.extended_short;
    out.extended_long = s.extended_long;
    out.name = ctx.c("edit_sa_name").text().left(31).toStdString();
    out.ip = *ip;
    out.token_or_address = *ip;
    out.port = port;
    switch (static_cast<EacProtocol>(ctx.c("combo_protocol_type").itemIndex())) {
        case EacProtocol::Mediaroom: out.flags |= Dvs168Server::kMediaroom; break;
        case EacProtocol::EasText:
            out.flags |= Dvs168Server::kEasText;
            out.token_or_address = static_cast<std::uint32_t>(spin_value(ctx, "spin_msg_token"));
            break;
        case EacProtocol::DcmSplicer: out.flags |= Dvs168Server::kDcmSplicer; [[fallthrough]];
        case EacProtocol::FtpAlert:
        case EacProtocol::SaDncs:
        default:
            if (ctx.c("combo_protocol_type").itemIndex() == static_cast<int>(EacProtocol::FtpAlert))
                out.flags |= Dvs168Server::kFtp | Dvs168Server::kTextWithEan;
            out.ftp_user = ctx.c("edit_sa_username").text().left(127).toStdString();
            out.ftp_password = ctx.c("edit_sa_password").text().left(63).toStdString();
            if (ctx.c("cb_use_dur").checked()) out.flags |= Dvs168Server::kUseEasDuration;
            if (ctx.c("cb_text_with_ean").checked()) out.flags |= Dvs168Server::kTextWithEan;
            if (ctx.c("cb_disable_eom_abort").checked()) out.flags |= Dvs168Server::kNoEomAbort;
            break;
    }
    bool none_ticked = false;
    out.locations = take_locations(ctx, "list_sa_fips", "cb_all_fips", none_ticked);
    // A server with no location ticked serves all of them.
    out.location_count = recount_locations(out.locations, true);
    s = out;
    return true;
}

bool edit_server(AppContext& ctx, Dvs168Server& s, int slot, const QString& title) {
    EditorSession session(ctx, kEacPanel);
    show_server(ctx, s);
    const Dvs168Block& block = ctx.cfg().dvs168;
    return session.run([&] { return take_server(ctx, block, s, slot); }, kEacInvalidMessage, title);
}

void limit_warning(AppContext& ctx, const QString& text) {
    if (ctx.op) ctx.op->message(text, kEacDeviceLimitTitle, Operator::Icon::Warning);
}

}  // namespace

QString eac_protocol_name(EacProtocol p) {
    static const QStringList names = {"SA DNCS", "DCM Splicer", "FTP Alert Audio & Text", "EAS Text Protocol",
                                      "Mediaroom Protocol Adapter"};
    return names.value(static_cast<int>(p));
}

EacProtocol eac_protocol_of(std::uint32_t flags) {
    if (flags & Dvs168Server::kFtp) return EacProtocol::FtpAlert;
    if (flags & Dvs168Server::kEasText) return EacProtocol::EasText;
    if (flags & Dvs168Server::kDcmSplicer) return EacProtocol::DcmSplicer;
    if (flags & Dvs168Server::kMediaroom) return EacProtocol::Mediaroom;
    return EacProtocol::SaDncs;
}

QString eac_protocol_column(std::uint32_t flags) {
    if (flags & Dvs168Server::kMediaroom) return eac_protocol_name(EacProtocol::Mediaroom);
    if (flags & Dvs168Server::kEasText) return eac_protocol_name(EacProtocol::EasText);
    if (flags & Dvs168Server::kFtp) return eac_protocol_name(EacProtocol::FtpAlert);
    if (flags & Dvs168Server::kDcmSplicer) return eac_protocol_name(EacProtocol::DcmSplicer);
    return eac_protocol_name(EacProtocol::SaDncs);
}

void change_protocol_type(AppContext& ctx) {
    const int index = std::clamp(ctx.c("combo_protocol_type").itemIndex(), 0, 4);
    const auto p = static_cast<EacProtocol>(index);
    const bool log_on_fields = p != EacProtocol::EasText && p != EacProtocol::Mediaroom;
    for (const char* name : {"edit_sa_username", "edit_sa_password"}) {
        if (!log_on_fields) ctx.c(name).setText({});
        ctx.c(name).setEnabled(log_on_fields);
    }
    const bool plain_labels = p == EacProtocol::DcmSplicer;
    ctx.c("label_sa_username").setCaption(plain_labels ? "Username" : "FTP Username");
    ctx.c("label_sa_password").setCaption(plain_labels ? "Password" : "FTP Password");

    Component& eom = ctx.c("cb_disable_eom_abort");
    eom.setEnabled(p == EacProtocol::SaDncs);
    if (p != EacProtocol::SaDncs) eom.setChecked(p == EacProtocol::Mediaroom);
    Component& duration = ctx.c("cb_use_dur");
    duration.setEnabled(p == EacProtocol::SaDncs || p == EacProtocol::DcmSplicer);
    if (!duration.enabled()) duration.setChecked(false);

    Component& port = ctx.c("spin_sa_port");
    port.setEnabled(p != EacProtocol::FtpAlert);
    switch (p) {
        case EacProtocol::FtpAlert: port.setPosition(21); break;
        case EacProtocol::DcmSplicer: port.setPosition(80); break;
        case EacProtocol::EasText: port.setPosition(4670); break;
        default: port.setPosition(static_cast<int>(Dvs168Server::kDefaultPort)); break;
    }
    ctx.c("spin_msg_token").setEnabled(p == EacProtocol::EasText);
}

void fill_eac_grid(AppContext& ctx) {
    const Dvs168Block& block = ctx.cfg().dvs168;
    Component& grid = ctx.c("list_dvs168");
    grid.setProperty("Hint", "Selected EAC Server");
    grid.setColumns({"", "Friendly Name", "Protocol Type", "IP Address", "TCP Port", "Locations", "User Accounts"});
    QStringList rows;
    for (std::size_t i = 0; i < block.servers.size(); ++i) {
        const Dvs168Server& s = block.servers[i];
        if (!device_table::is_valid(s)) continue;
        rows << QStringList{QString::number(i), q(s.name), eac_protocol_column(s.flags), q(ip_to_text(s.ip)),
                            QString::number(s.port), device_counties_text(ctx, s.locations),
                            device_users_text(ctx, s.locations)}
                    .join('\t');
    }
    grid.setLines(rows);
    if (grid.itemIndex() >= rows.size()) grid.setItemIndex(rows.size() - 1);
}

void click_add_eac(AppContext& ctx) {
    Dvs168Block& block = ctx.cfg().dvs168;
    if (device_table::count_valid(std::span<const Dvs168Server>(block.servers)) >= Dvs168Block::kMaxServers) {
        limit_warning(ctx, kEacDeviceLimitMessage);
        return;
    }
    Dvs168Server s;
    if (!edit_server(ctx, s, -1, kEacAddErrorTitle)) return;
    if (kind_is_full(block, kind_of(s.flags), -1)) {
        limit_warning(ctx, limit_message(kind_of(s.flags)));
        return;
    }
    if (block.put_server(s) < 0) {
        if (ctx.op) ctx.op->message(kEacAddFailedMessage, kEacAddErrorTitle, Operator::Icon::Error);
        return;
    }
    block.normalise();
    mark_changed(ctx, block);
    fill_eac_grid(ctx);
}

void click_edit_eac(AppContext& ctx) {
    const int slot = selected_device(ctx, "list_dvs168");
    if (slot < 0) return;
    Dvs168Block& block = ctx.cfg().dvs168;
    const Dvs168Server stored = block.servers[static_cast<std::size_t>(slot)];
    Dvs168Server s = stored;
    if (!edit_server(ctx, s, slot, kEacModifyErrorTitle) || s == stored) return;
    if ((s.flags & kTypeBits) != (stored.flags & kTypeBits) && kind_is_full(block, kind_of(s.flags), slot)) {
        limit_warning(ctx, limit_message(kind_of(s.flags)));
        return;
    }
    if (block.put_server(s, slot) < 0) {
        if (ctx.op) ctx.op->message(kEacModifyFailedMessage, kEacModifyErrorTitle, Operator::Icon::Error);
        return;
    }
    block.normalise();
    mark_changed(ctx, block);
    fill_eac_grid(ctx);
}

void click_delete_eac(AppContext& ctx) {
    const int slot = selected_device(ctx, "list_dvs168");
    if (slot < 0) return;
    Dvs168Block& block = ctx.cfg().dvs168;
    block.delete_server(slot);
    mark_changed(ctx, block);
    fill_eac_grid(ctx);
}

void wire_eac_editor(AppContext& ctx) {
    ctx.vm.declare({"list_dvs168", "btn_add_eac", "btn_edit_eac", "btn_delete_eac", "btn_test_eac", "edit_sa_name",
                    "edit_sa_ip", "spin_sa_port", "label_sa_username", "edit_sa_username", "label_sa_password",
                    "edit_sa_password", "combo_protocol_type", "cb_disable_eom_abort", "cb_use_dur",
                    "cb_text_with_ean", "spin_msg_token", "list_sa_fips", "cb_all_fips"});
    wire_editor_panel(ctx, kEacPanel);
    ctx.c(kDeviceEditorDialog).setCaption("Encoder/Decoder Configuration");
    ctx.c("btn_test_eac").setCaption("Test");
    ctx.c("edit_sa_name").setProperty("MaxLength", 31);
    ctx.c("edit_sa_ip").setProperty("MaxLength", 16);
    ctx.c("edit_sa_username").setProperty("MaxLength", 64);
    ctx.c("edit_sa_password").setProperty("MaxLength", 63);
    ctx.c("spin_sa_port").setRange(1, 65535);
    ctx.c("spin_sa_port").setPosition(static_cast<int>(Dvs168Server::kDefaultPort));
    ctx.c("spin_msg_token").setRange(1, 9);
    ctx.c("spin_msg_token").setPosition(1);
    ctx.c("cb_disable_eom_abort").setCaption("Disable EOM Abort messages");
    ctx.c("cb_use_dur").setCaption("Use the EAS Duration");
    ctx.c("cb_text_with_ean").setCaption("Include text file with an EAN");
    ctx.c("cb_all_fips").setCaption("Enable All Locations");
    QStringList protocols;
    for (int i = 0; i <= 4; ++i) protocols << eac_protocol_name(static_cast<EacProtocol>(i));
    ctx.c("combo_protocol_type").setLines(protocols);
    ctx.c("combo_protocol_type").setItemIndex(0);

    AppContext* c = &ctx;
    QObject::connect(&ctx.c("btn_add_eac"), &Component::clicked, &ctx.vm, [c] { click_add_eac(*c); });
    QObject::connect(&ctx.c("btn_edit_eac"), &Component::clicked, &ctx.vm, [c] { click_edit_eac(*c); });
    QObject::connect(&ctx.c("btn_delete_eac"), &Component::clicked, &ctx.vm, [c] { click_delete_eac(*c); });
    QObject::connect(&ctx.c("list_dvs168"), &Component::doubleClicked, &ctx.vm, [c] { click_edit_eac(*c); });
    wire_grid_keys(ctx, "list_dvs168", [c] { click_edit_eac(*c); }, [c] { click_delete_eac(*c); });
    QObject::connect(&ctx.c("combo_protocol_type"), &Component::edited, &ctx.vm, [c] { change_protocol_type(*c); });
    QObject::connect(&ctx.c("list_sa_fips"), &Component::edited, &ctx.vm,
                     [c] { check_location_limit(*c, "list_sa_fips"); });
    QObject::connect(&ctx.c("cb_all_fips"), &Component::edited, &ctx.vm,
                     [c] { c->c("list_sa_fips").setEnabled(!c->c("cb_all_fips").checked()); });
}

}  // namespace ondrel
