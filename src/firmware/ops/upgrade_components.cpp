// The upgrade panel's components, its state, and the helpers its sources share.
#include <algorithm>

#include "core/ops/component_declarations.h"
#include "core/ops/event_pump.h"
#include "config/ip_text.h"
#include "firmware/ops/upgrade_internal.h"
#include "firmware/upgrade_plan.h"

namespace ondrel {
namespace {

// Declares the upgrade panel's view-model components and pages, keeps one UpgradeState per
// application context in a holder object attached to the view model, and supplies the small
// helpers that the link and run sources share. bind_upgrade_panel declares the components before
// it connects their clicks, and every handler then reaches the same state through upgrade_state.
// Status text is pushed onto the top of the information box, so the box reads newest first. Timed
// waits go through pause_ms, and their lengths come from upgrade_waits, whose step can be set once
// per program from the environment.
const QStringList kUpgradeComponents = {
    "btnGOflash", "lblFlashUpgradetTitle", "mmoUpgradeInfo", "btnContinueUpgrade", "btnCancelUpgrade",
    "lblUpgradeComs", "label_serial_com_dev", "edUpgradeComs", "btnUpgradeComs", "cb_serial_upgrade",
    "lblUpgradeIp", "label_upgrade_ip", "label_upgrade_tcp_port", "edUpgradeIp", "edUpgradeTcpPort",
    "btnUpgradeOldFiles", "btn_advanced_upgrade", "btnCancelUpgradeFiles", "cb_upgrade_endec", "cb_upgrade_trvl",
    "cb_upgrade_dsp", "cb_upgrade_fips", "cb_upgrade_boot", "btn_advanced_accept", "btn_advanced_cancel",
    "pbarUpgradeProgress", "pbarFileUpload", "lblFileProgress", "btnUpgradeComplete"};
// The pages inside the upgrade panel, hidden until the upgrade shows them.
const QStringList kUpgradePages = {"pnlUpgradeFirmware", "pnlUpgradeComs", "pnlStartUpgrade", "panel_advanced_upgrade",
                                   "pnlUpgradingFirmwareFiles", "pnlUpgradeComplete"};

// The state lives beside the components, one per application context.
class UpgradeStateHolder : public QObject {
public:
    explicit UpgradeStateHolder(QObject* parent) : QObject(parent) { setObjectName("upgrade_state"); }
    // Starts from UpgradeState's defaults, so a fresh context begins at the introduction with the
    // backup question still to be asked.
    UpgradeState state;
};

}  // namespace

// Components may already exist. Only a page that this call declares for the first time is hidden,
// so a page that is already shown keeps its visibility when the panel is bound again.
void declare_upgrade_components(ViewModel& vm) {
    vm.declare(kUpgradeComponents);
    for (const QString& page : kUpgradePages) {
        const bool fresh = !vm.has(page);
        vm.declare({page});
        if (fresh) vm[page].setVisible(false);
    }
    // The range and the starting position are set only while the maximum differs from 65535, so a
    // second call leaves a port the operator already entered unchanged.
    if (vm.has("edUpgradeTcpPort") && vm["edUpgradeTcpPort"].max() != 65535) {
        Component& port = vm["edUpgradeTcpPort"];
        port.setRange(1, 65535);
        port.setPosition(59911);
    }
}

// Looks the holder up by type among the view model's session objects and creates it on first use,
// with the view model as its parent. Every caller with the same context therefore shares one state
// for as long as the view model lives.
UpgradeState& upgrade_state(AppContext& ctx) {
    if (auto* holder = ctx.vm.session_object<UpgradeStateHolder>()) return holder->state;
    return ctx.vm.add_session_object(new UpgradeStateHolder(&ctx.vm)).state;
}

UpgradeWaits& upgrade_waits() {
    // The static initialiser runs once per program, so a later change to the environment variable
    // has no effect. A missing, non-numeric or negative value keeps the default step; 0 is
    // accepted and makes pause_ms return at once.
    static UpgradeWaits waits = [] {
        UpgradeWaits w;
        // Labs and the command-line tests run the one-second steps faster.
        bool ok = false;
        const int step = qEnvironmentVariableIntValue("ONDREL_UPGRADE_STEP_MS", &ok);
        if (ok && step >= 0) w.step_ms = step;
        return w;
    }();
    return waits;
}

const firmware::UpgradeSelection& upgrade_selection(AppContext& ctx) { return upgrade_state(ctx).selection; }
bool upgrade_over_network(AppContext& ctx) { return upgrade_state(ctx).network; }
bool upgrade_over_serial(AppContext& ctx) { return upgrade_state(ctx).serial; }
const UpgradeRunResult& last_upgrade_run(AppContext& ctx) { return upgrade_state(ctx).last; }

QString qtext(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// The lines that firmware::insert_at_top puts into the empty vector are prepended from last to
// first. They end up at the top in the vector's own order, above every older line.
void insert_status(AppContext& ctx, const std::string& text) {
    Component& box = ctx.c("mmoUpgradeInfo");
    std::vector<std::string> lines;
    firmware::insert_at_top(lines, text);
    QStringList now = box.lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) now.prepend(qtext(*it));
    box.setLines(now);
}

// Each call goes to the top, so the box then reads line, then the blank line, then the older
// lines.
void insert_blank_and(AppContext& ctx, const std::string& line) {
    insert_status(ctx, "");
    insert_status(ctx, line);
}

// Clamps at the maximum: a bar at 9 of 10 stepped by 3 ends at 10, not 12.
void step_bar(Component& bar, int by) { bar.setPosition(std::min(bar.max(), bar.position() + by)); }

void pause_ms(int ms) {
    // The condition never becomes true, so the wait lasts its full limit; a zero or negative ms
    // returns without waiting.
    if (ms > 0) EventPump::wait_until([] { return false; }, ms);
}

BootLoaderLink upgrade_tcp_link(AppContext& ctx) { return upgrade_state(ctx).card_link; }

void show_upgrade_page(AppContext& ctx, const QString& page) {
    // pnlUpgradeFirmware is the container and is left as it is. Every other page is visible only
    // when it is the named one, so an empty or unknown name hides all of them.
    for (const QString& p : kUpgradePages)
        if (p != "pnlUpgradeFirmware") ctx.c(p).setVisible(p == page);
    // The introduction's buttons lead through the introduction and the link page.
    const bool intro = page.isEmpty() || page == "pnlUpgradeComs";
    ctx.c("btnContinueUpgrade").setVisible(intro);
    ctx.c("btnCancelUpgrade").setVisible(intro);
}

void bind_upgrade_panel(AppContext& ctx) {
    declare_upgrade_components(ctx.vm);
    // Each click handler captures this pointer by value, because the by-reference captures of on
    // only last for the duration of this call. The view model is the connection's context object,
    // so the connections go away with it.
    AppContext* c = &ctx;
    auto on = [&](const QString& name, auto handler) {
        QObject::connect(&ctx.c(name), &Component::clicked, &ctx.vm, [c, handler] { handler(*c); });
    };
    on("btnGOflash", start_upgrade);
    on("btnUpgradeComs", select_upgrade_port);
    for (const char* name : {"btnCancelUpgrade", "btnCancelUpgradeFiles", "btnUpgradeComplete"})
        on(name, close_upgrade);
    on("btnContinueUpgrade", [](AppContext& x) { ClickContinueUpgrade(x); });
    on("cb_serial_upgrade", [](AppContext& x) { cb_serial_upgradeClick(x); });
    on("btn_advanced_upgrade", open_upgrade_selection);
    on("btn_advanced_accept", accept_upgrade_selection);
    on("btn_advanced_cancel", cancel_upgrade_selection);
    // ClickStartFlashUpgrade returns an UpgradeRunResult, which the click discards; the result
    // stays readable through last_upgrade_run.
    on("btnUpgradeOldFiles", [](AppContext& x) { ClickStartFlashUpgrade(x); });
}

}  // namespace ondrel
