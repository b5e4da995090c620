// The grids of the IP switch, SCTE-18, SNMP and Prismet pages, the selection shared by the device
// pages, and the wiring of the device pages (their editors and their "Test" buttons).
#include <QVariant>

#include "core/ops/qt_text.h"
#include "pages/ops/device_editors.h"
#include "pages/ops/modal_editor.h"

namespace ondrel {

namespace {

using text::utf8::q;

void set_rows(Component& grid, const QString& hint, const QStringList& columns, const QStringList& rows) {
    grid.setProperty("Hint", hint);
    grid.setColumns(columns);
    grid.setLines(rows);
    if (grid.itemIndex() >= rows.size()) grid.setItemIndex(rows.size() - 1);
}

QString scte18_transport(std::uint8_t t) {
    if (t == Scte18Recipient::kTcpRaw) return "TCP, RAW MPEG Table";
    if (t == Scte18Recipient::kDocsis) return "Docsis Set-top Gateway";
    return "UDP MPEG Packets";
}

QString scte18_options(const Scte18Recipient& r) {
    QString s = r.repeat_rate ? "Repeat every " + QString::number(r.repeat_rate) + " seconds" : "No Repeats";
    if (r.exception_count == 1) s += ", 1 exception";
    else if (r.exception_count > 1) s += ", " + QString::number(r.exception_count) + " exceptions";
    if (r.send_twice) s += ", send twice";
    if (r.exclude_crawl_text) s += ", do not include text";
    if (r.exclude_start_time) s += ", use start time of 0";
    if (r.discontinuity) s += ", include discontinuity indicator";
    if (r.duration_from_audio) s += ", timing based on audio";
    return s;
}

QString number_or_na(std::uint32_t v) { return v ? QString::number(v) : QString("N/A"); }

}  // namespace

QString device_counties_text(AppContext& ctx, const LocationList& codes) {
    std::vector<std::uint32_t> counties;
    for (std::uint32_t c : codes)
        if (is_location_code(c)) counties.push_back(c);
    return q(ctx.cfg().counties.locations_text(counties));
}

QString device_users_text(AppContext& ctx, const LocationList& codes) {
    QStringList names;
    for (std::uint32_t c : codes)
        if (UserEntry::is_user_number(c))
            for (const UserEntry& u : ctx.cfg().users.users)
                if (u.complete() && u.number == c) names << q(u.name);
    return names.isEmpty() ? "N/A" : names.join(", ");
}

void fill_ipgpo_grid(AppContext& ctx) {
    const IpSwitchBlock& block = ctx.cfg().ip_switch;
    QStringList rows;
    for (std::size_t i = 0; i < block.devices.size(); ++i) {
        const IpSwitchDevice& d = block.devices[i];
        if (!device_table::is_valid(d)) continue;
        rows << QStringList{QString::number(i), q(d.name), q(ip_to_text(d.ip)), QString::number(d.port),
                            device_counties_text(ctx, d.locations), device_users_text(ctx, d.locations)}
                    .join('\t');
    }
    set_rows(ctx.c("list_ipgpo"), "List of configured KV-IP devices",
             {"", "Device Name", "IP Address", "Port", "Locations", "User Accounts"}, rows);
}

void fill_scte18_grid(AppContext& ctx) {
    const Scte18Block& block = ctx.cfg().scte18;
    QStringList rows;
    for (std::size_t i = 0; i < block.recipients.size(); ++i) {
        const Scte18Recipient& r = block.recipients[i];
        if (!device_table::is_valid(r)) continue;
        const bool udp = r.transport == Scte18Recipient::kUdpMpeg;
        rows << QStringList{QString::number(i),
                            q(r.name),
                            QString::number(r.settings_group),
                            scte18_transport(r.transport),
                            q(ip_to_text(r.ip)),
                            QString::number(r.port),
                            udp ? QString::number(r.pid, 16).toUpper() : QString("N/A"),
                            number_or_na(r.oob_details_source),
                            number_or_na(r.oob_audio_source),
                            number_or_na(r.details_major),
                            number_or_na(r.details_minor),
                            scte18_options(r),
                            device_counties_text(ctx, r.locations),
                            device_users_text(ctx, r.locations)}
                    .join('\t');
    }
    set_rows(ctx.c("list_scte18"), "Selected SCTE-18 Device",
             {"", "Friendly Name", "Group", "Transport", "IP Address", "Port", "PID", "Details Source", "Audio Source",
              "Major Channel", "Minor Channel", "Options", "Locations", "User Accounts"},
             rows);
}

void fill_vision_grid(AppContext& ctx) {
    const VisionBlock& block = ctx.cfg().vision;
    QStringList rows;
    for (std::size_t i = 0; i < VisionBlock::kMaxDevices; ++i) {
        const VisionEntry& d = block.devices[i];
        if (!device_table::is_valid(d)) continue;
        QStringList triggers, images;
        if (d.use_gpi2) triggers << "GPI-2";
        if (d.use_gpi4) triggers << "GPI-4";
        if (d.show_alert_image) images << "Alert";
        if (d.show_logo) images << "Station ID";
        const QString resolution = d.resolution == 2 ? "720" : d.resolution == 3 ? "1080" : "525";
        rows << QStringList{QString::number(i), q(d.name), q(ip_to_text(d.ip)), QString::number(d.port), resolution,
                            QString::number(d.udp_port), triggers.isEmpty() ? "None" : triggers.join(", "),
                            images.isEmpty() ? "None" : images.join(", "), device_counties_text(ctx, d.locations),
                            device_users_text(ctx, d.locations)}
                    .join('\t');
    }
    set_rows(ctx.c("list_vision_devices"), "Selected Prismet Device",
             {"", "Friendly Name", "IP Address", "TCP Port", "Resolution", "Stream Port", "Input Triggers", "Images",
              "Locations", "User Accounts"},
             rows);
}

void fill_snmp_grid(AppContext& ctx) {
    const SnmpBlock& block = ctx.cfg().snmp;
    QStringList rows;
    for (std::size_t i = 0; i < block.servers.size(); ++i) {
        const SnmpServer& s = block.servers[i];
        if (!s.usable()) continue;
        QStringList traps;
        if ((s.kinds & SnmpServer::kFaultStatus) == SnmpServer::kFaultStatus) traps << "Status";
        if (s.kinds & SnmpServer::kEasActivation) traps << "EAS";
        if (s.kinds & SnmpServer::kEasLogging) traps << "Logs";
        const bool heartbeat = (s.kinds & SnmpServer::kHeartbeat) == SnmpServer::kHeartbeat;
        rows << QStringList{QString::number(i), q(ip_to_text(s.address)), QString::number(s.port),
                            traps.isEmpty() ? "None" : traps.join(", "), heartbeat ? "Enabled" : "Disabled"}
                    .join('\t');
    }
    set_rows(ctx.c("grid_snmp"), "Configured servers for trap delivery",
             {"", "IP Address", "Port", "Enabled Traps", "Heartbeat"}, rows);
}

void fill_device_grids(AppContext& ctx) {
    fill_eac_grid(ctx);
    fill_ipgpo_grid(ctx);
    fill_scte18_grid(ctx);
    fill_snmp_grid(ctx);
    fill_vision_grid(ctx);
}

int selected_device(AppContext& ctx, const QString& grid) { return device_at_row(ctx, grid, selected_row(ctx, grid)); }

int device_at_row(AppContext& ctx, const QString& grid, int row) {
    if (row < 0 || row >= ctx.c(grid).lines().size()) return -1;
    bool ok = false;
    const int index = grid_cell(ctx, grid, row, 0).toInt(&ok);
    if (!ok || index < 0) return -1;
    const auto i = static_cast<std::size_t>(index);
    const SiteConfig& cfg = ctx.cfg();
    bool in_use = false;
    if (grid == "list_dvs168") in_use = i < Dvs168Block::kMaxServers && device_table::is_valid(cfg.dvs168.servers[i]);
    else if (grid == "list_ipgpo") in_use = i < IpSwitchBlock::kMaxDevices && device_table::is_valid(cfg.ip_switch.devices[i]);
    else if (grid == "list_scte18")
        in_use = i < Scte18Block::kMaxRecipients && device_table::is_valid(cfg.scte18.recipients[i]);
    else if (grid == "list_vision_devices") in_use = i < VisionBlock::kMaxDevices && device_table::is_valid(cfg.vision.devices[i]);
    else if (grid == "grid_snmp") in_use = i < SnmpBlock::kServerCount && cfg.snmp.servers[i].usable();
    return in_use ? index : -1;
}

void wire_device_editors(AppContext& ctx) {
    ctx.vm.declare({kDeviceEditorDialog, "list_ipgpo", "btn_add_ipgpo", "btn_edit_ipgpo", "btn_delete_ipgpo",
                    "btn_test_ipgpo", "combo_ipgpo_test_type", "list_scte18", "btn_add_scte18", "btn_edit_scte18",
                    "btn_delete_scte18", "btn_test_scte18", "grid_snmp", "btn_add_snmp", "btn_edit_snmp",
                    "btn_delete_snmp", "list_vision_devices", "btn_add_vision", "btn_edit_vision",
                    "btn_delete_vision", "btn_test_prismet"});
    ctx.c(kDeviceEditorDialog).setVisible(false);
    wire_eac_editor(ctx);
    wire_snmp_editor(ctx);
    wire_ipgpo_editor(ctx);
    wire_scte18_editor(ctx);
    wire_vision_editor(ctx);
    ctx.c("combo_ipgpo_test_type").setLines({"Outputs OFF", "Outputs ON"});
    ctx.c("combo_ipgpo_test_type").setItemIndex(0);
    for (const char* b : {"btn_test_ipgpo", "btn_test_scte18", "btn_test_prismet"}) ctx.c(b).setCaption("Test");
}

}  // namespace ondrel
