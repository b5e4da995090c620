#include "app/ops/startup.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "alerts/ops/abort_utility.h"
#include "alerts/ops/device_tests.h"
#include "alerts/ops/encoder_ops.h"
#include "core/ops/qt_text.h"
#include "config/board_info.h"
#include "config/ip_text.h"
#include "link/ops/session.h"
#include "pages/ops/pages.h"
#include "sites/legacy_site_db.h"
#include "sites/ops/legacy_upgrade.h"
#include "sites/ops/site_ops.h"
#include "sites/site_names.h"
#include "sites/site_pending.h"

namespace ondrel {

namespace {

using text::local8::q;

const char* const kUpgradeFiles[] = {"ondrel_upgrade.dat", "ondrel_upgrade_once.dat", "ondrel_upgrade_app.dat"};
const char* const kDebugOnlyControls[] = {"tab_debug", "btnEOMencode", "cbShowRXLog", "btn_open_cap_debug",
                                          "btn_flash_firmware"};
// The panels of the Utilities page that open from its buttons: all start hidden.
const char* const kUtilityPanels[] = {"pnlUpgradeFirmware", "panel_burn_firmware", "pnlEncoder", "panel_endec_abort",
                                      "panel_cap_debug",    "pnlUtilA",            "pnlCGutil"};

// The message dialog and its panels in their starting state.
void create_dialog(AppContext& ctx) {
    ctx.c("Tondrel_dialog_wnd").setCaption(kDialogCaption);
    ctx.c("Tondrel_dialog_wnd").setVisible(false);
    ctx.c("lblWait").setCaption({});
    ctx.c("btnEXT").setCaption("CANCEL");
    ctx.c("pnlULoad").setVisible(false);
    ctx.c("lblULoad").setCaption({});
    ctx.c("barUload").setPosition(0);
    ctx.c("btnFAbort").setCaption("ABORT");
    ctx.c("btnFAbort").setTag(0);
    ctx.c("cbTerm").setCaption("Enable Terminal");
    for (const char* panel : {"pnlSites", "pnlComSel", "pnlComDev"}) ctx.c(panel).setVisible(false);
    ctx.c("label_site_name").setCaption("System Name");
}

void clean_up_upgrade_files(const AppContext& ctx) {
    QDir app(q(ctx.folders.app_folder));
    if (app.exists("kxVerUp.vup"))
        for (const char* f : kUpgradeFiles) app.remove(f);
    app.remove("kxVerUp.vup");
    app.remove("tmp.upd");
    QDir(q(ctx.folders.configs_folder)).remove("tmp.upd");
    // Firmware is extracted into "tmpdat" only for the moment it is programmed; what a killed run left
    // there goes (the folder is held by this start, so no run of another copy is using it).
    QDir extracted(q(ctx.folders.app_folder + "tmpdat"));
    if (extracted.exists()) {
        for (const QString& name : extracted.entryList(QDir::Files | QDir::Hidden | QDir::System)) extracted.remove(name);
        app.rmdir("tmpdat");
    }
}

// A temporary file (NAME.tmp-PID) is left behind only by a run that was killed while saving; it holds
// scrambled passwords, so it goes once its process is gone.
void remove_stale_temporaries(const std::string& folder) {
    static const QRegularExpression kTemporary(R"(\.tmp-(\d+)$)");
    QDir dir(q(folder));
    for (const QString& name : dir.entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden)) {
        QRegularExpressionMatch m = kTemporary.match(name);
        bool number = false;
        const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong(&number) : 0;
        if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) dir.remove(name);
    }
}

QStringList about_lines(const BoardInfoBlock& b, const MainInfoBlock& m) {
    auto ver = [](std::uint32_t v) {
        return QString("%1.%2").arg(v >> 16).arg(v & 0xFFFF, 2, 10, QChar('0'));
    };
    QStringList lines;
    lines << "Encoder/Decoder";
    lines << "System Version: " + ver(b.firmware_version) + "   ID: " + q(hex_text(b.value48, 8));
    lines << "Boot: " + ver(b.boot_version) + "   DSP: " + ver(b.dsp_version) + "   FIPS: " + ver(b.fips_version) +
                 "   Board Type: " + QString::number(b.board_type);
    lines << QString("Expansion Board: ") + (b.flag ? "Installed" : "Not Installed");
    if (b.has_network_card()) {
        QStringList mac;
        for (auto octet : b.mac) mac << q(hex_text(octet, 2));
        lines << "Network Card: " + ver(b.card_version) + "   IP: " + q(ip_to_text(m.ip_address)) +
                     "   Port: " + QString::number(m.tcp_port) + "   MAC: " + mac.join(":");
    }
    return lines;
}

}  // namespace

void apply_debug_mode(AppContext& ctx, bool debug) {
    ctx.state.debug_mode = debug;
    ctx.state.demo_mode = ctx.state.gui_loading ? (debug || ctx.state.demo_mode) : debug;
    for (const char* name : kDebugOnlyControls) ctx.c(name).setVisible(debug);
    // The CAP debug panel opens only from its debug-mode button and goes with it.
    if (!debug && ctx.vm.has("panel_cap_debug")) ctx.c("panel_cap_debug").setVisible(false);
}

namespace {

void keep_pending_changes(AppContext& ctx) {
    Component& notice = ctx.c("panel_config_changed");
    AppContext* c = &ctx;
    // Shown while a site is open, not while one loads: the site has changes the unit does not have yet.
    // Hiding it removes nothing; a program or retrieve of the whole configuration does.
    QObject::connect(&notice, &Component::changed, &notice, [c, &notice] {
        if (notice.visible() && !c->state.gui_loading && !c->state.site_switching)
            set_pending_changes(c->state.site_config_file, true);
    });
}

}  // namespace

void build_pages(AppContext& ctx, bool setup) {
    if (setup) {
        QString caption = kProgramCaption;
        if (ctx.state.debug_mode)
            caption += " Debug";
        else if (ctx.state.demo_mode)
            caption += " Demo";
        ctx.c("Tondrel_wnd").setCaption(caption);
        ctx.c("lblAbout").setCaption(caption);
        ctx.c("main_status_bar").setLines({kNotConnected, ctx.c("main_status_bar").line(1), QString()});
        ctx.c("pgcMain").setItemIndex(0);
        auto& pages = ctx.c("pgcMain");
        QStringList captions;
        for (const auto& [name, page_caption] : ViewModel::main_pages()) {
            captions << page_caption;
            ctx.c(name).setCaption(page_caption);
        }
        pages.setLines(captions);
        ctx.c("tab_ctl_debug").setLines({"   Flash   ", "  Terminal  "});
        ctx.c("pnlAbout").setVisible(false);
        ctx.c("Tondrel_wnd").setProperty("HintHidePause", 10000);
        fill_encoder_event_list(ctx);
        set_up_pages(ctx);
        wire_device_tests(ctx);
        for (const char* panel : kUtilityPanels)
            if (ctx.vm.has(panel)) ctx.c(panel).setVisible(false);
    }
    // A refresh of the same site (after a retrieve) keeps a password the operator typed but did not
    // ask to remember; otherwise the next operation on the unit would be refused. A retrieve runs with
    // site_switching set as well, so the site's name tells a refresh from a switch.
    const bool same_site = !setup && ctx.c("label_curr_site").caption() == q(ctx.state.site_name);
    const QString typed_password = ctx.c("edit_comm_password").text();
    ctx.c("label_curr_site").setCaption(q(ctx.state.site_name));
    show_comm_settings(ctx);
    if (same_site && !ctx.cfg().main_info.remember_password()) ctx.c("edit_comm_password").setText(typed_password);
    fill_all_pages(ctx);
    ctx.c("mmoAbout").setLines(about_lines(ctx.cfg().board_info, ctx.cfg().main_info));
}

void form_create(AppContext& ctx) {
    ctx.state.gui_loading = true;
    ctx.c("Tondrel_wnd").setCaption(kMainWindowCaption);
    create_dialog(ctx);
    show_config_changed_notice(ctx, false);
    keep_pending_changes(ctx);
    QDir().mkpath(q(ctx.folders.configs_folder));
    QDir().mkpath(q(ctx.folders.logs_folder));
    QDir::setCurrent(q(ctx.folders.app_folder));
    ctx.state.debug_mode = false;
    ctx.state.demo_mode = false;
    clean_up_upgrade_files(ctx);
    remove_stale_temporaries(ctx.folders.app_folder);
    remove_stale_temporaries(ctx.folders.configs_folder);
    remove_stale_temporaries(ctx.folders.configs_folder + "Backup/");

    // The root and site files are written back only when they are not yet configuration files in the
    // current format or their content changed on loading, so a start that changes nothing writes nothing.
    SiteConfig& cfg = ctx.cfg();
    set_site_files(ctx, {});
    // A first start beside the older program's site database brings its units over as sites.
    const std::string legacy_db = ctx.folders.app_folder + kLegacySiteDbName;
    if (!file_exists(ctx.state.site_config_file) && file_exists(legacy_db) &&
        file_exists(ctx.folders.configs_folder + "KXsys.cfg"))
        upgrade_legacy_site_config(ctx, legacy_db, true);
    SiteFileLoad root = load_site_file(ctx, ctx.state.site_config_file);
    const Bytes settings_as_read = cfg.system_settings.encode_file();
    cfg.system_settings.validate();
    if (root == SiteFileLoad::Rewrite ||
        (root == SiteFileLoad::Current && cfg.system_settings.encode_file() != settings_as_read))
        cfg.save(ctx.state.site_config_file);
    if (cfg.main_info.site_name.empty()) cfg.main_info.site_name = kDefaultSiteName;

    std::string name = cfg.main_info.site_name;
    set_site_files(ctx, name);
    QDir::setCurrent(q(ctx.folders.app_folder));
    SiteFileLoad site = load_site_file(ctx, ctx.state.site_config_file);
    const bool unnamed = cfg.main_info.site_name.empty();
    if (unnamed) cfg.main_info.site_name = kDefaultSiteName;
    // A site file with missing or damaged blocks is left as it is, so it keeps showing them.
    if (site == SiteFileLoad::Rewrite ||
        (site == SiteFileLoad::Current && (unnamed || cfg.config_changed) && cfg.load_gaps.empty()))
        cfg.save(ctx.state.site_config_file);
    set_up_abort_utility(ctx);

    build_pages(ctx, true);
    apply_comm_device(ctx);
    for (ConfigBlock* b : {static_cast<ConfigBlock*>(&cfg.eas_events), static_cast<ConfigBlock*>(&cfg.counties),
                           static_cast<ConfigBlock*>(&cfg.audio), static_cast<ConfigBlock*>(&cfg.network_card),
                           static_cast<ConfigBlock*>(&cfg.vision)})
        b->changed = false;
}

void form_show(AppContext& ctx) {
    ctx.c("cbDebug").setChecked(ctx.state.debug_mode);
    apply_debug_mode(ctx, ctx.state.debug_mode);
    ctx.c("pgcMain").setItemIndex(0);
    ctx.c("tab_ctl_debug").setItemIndex(0);
    ctx.state.gui_loading = false;
    ctx.cfg().config_changed = false;
    show_config_changed_notice(ctx, has_pending_changes(ctx.state.site_config_file));
}

bool form_close_query(AppContext& ctx) {
    if (ctx.vm.has("pnlUpgradeFirmware") && ctx.c("pnlUpgradeFirmware").visible()) {
        if (!(ctx.vm.has("pnlUpgradingFirmwareFiles") && ctx.c("pnlUpgradingFirmwareFiles").visible()) && ctx.op)
            ctx.op->message(kCannotCloseMessage, kApplicationTitle, Operator::Icon::Warning);
        return false;
    }
    if (ctx.c("panel_config_changed").visible() && ctx.op &&
        ctx.op->ask_yes_no(kProgramNowQuestion, kProgramNowTitle) && program_configuration_hook)
        program_configuration_hook(ctx);
    return true;
}

void form_destroy(AppContext& ctx) {
    close_links(ctx);
    save_changed_blocks(ctx);
    save_abort_unit_list_at_exit(ctx);
}

namespace {
// The folders below the application start, end and refill contexts through these.
const bool hooks_installed = [] {
    AppHooks& hooks = app_hooks();
    hooks.form_create = form_create;
    hooks.form_destroy = form_destroy;
    hooks.build_pages = build_pages;
    return true;
}();
}  // namespace

}  // namespace ondrel
