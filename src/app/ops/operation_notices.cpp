#include "app/ops/operation_notices.h"

#include <QHostAddress>
#include <QTime>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/ops/operator.h"
#include "link/ops/link_session.h"

namespace ondrel {
namespace {

QString site_name(AppContext& ctx) { return QString::fromStdString(ctx.state.site_name); }

// The note of each operation button, from the state after the operation.
struct OperationNote {
    const char* button;
    std::function<QString(AppContext&)> text;
};

QString event_sent(AppContext& ctx) {
    const QString header = ctx.vm.has("mmoEncHdr") ? ctx.c("mmoEncHdr").line(0) : QString();
    return header.size() >= 3 ? "Alert " + header.left(3) + " sent" : QString("Alert sent");
}

const std::vector<OperationNote>& operation_notes() {
    static const std::vector<OperationNote> notes = {
        {"btn_program_config", [](AppContext& c) { return "Configuration programmed into " + site_name(c); }},
        {"btn_retrieve_config", [](AppContext& c) { return "Configuration retrieved from " + site_name(c); }},
        {"btn_query_config", [](AppContext& c) { return "Configuration retrieved from " + site_name(c); }},
        {"btn_set_time", [](AppContext& c) { return "Time set on " + site_name(c); }},
        {"btn_program_time", [](AppContext& c) { return "Time set on " + site_name(c); }},
        {"btn_get_time", [](AppContext& c) { return "Time read from " + site_name(c); }},
        {"btnCFGaudio", [](AppContext& c) { return "Audio settings programmed into " + site_name(c); }},
        {"btnAXPup", [](AppContext& c) { return "Radio settings programmed into " + site_name(c); }},
        {"btnBurnIP", [](AppContext& c) { return "IP settings programmed into " + site_name(c); }},
        {"btn_program_user_defaults", [](AppContext& c) { return "User defaults programmed into " + site_name(c); }},
        {"btnEncUp", event_sent},
        {"btnEOMencode", [](AppContext&) { return QString("End-Of-Message sent"); }},
        {"btnAbort", [](AppContext&) { return QString("Abort accepted by the unit"); }},
        {"btnReset", [](AppContext&) { return QString("Reset accepted by the unit"); }},
        {"btn_send_cap_msg", [](AppContext&) { return QString("CAP alert sent"); }},
        {"btn_upload_audio", [](AppContext& c) { return "Audio message uploaded to " + site_name(c); }},
        {"btn_get_log", [](AppContext& c) { return "Log downloaded from " + site_name(c); }},
        {"btn_test_eac", [](AppContext&) { return QString("EAC server test sent"); }},
        {"btn_test_scte18", [](AppContext&) { return QString("SCTE-18 device test sent"); }},
        {"btn_test_prismet", [](AppContext&) { return QString("Prismet test sent"); }},
        {"btn_test_ipgpo", [](AppContext&) { return QString("IP switch test sent"); }},
    };
    return notes;
}

// Passes everything to the operator it wraps and counts what says an operation did not go through:
// error and warning messages, declined questions, cancelled file dialogs.
class NoticingOperator : public Operator {
public:
    explicit NoticingOperator(Operator* inner) : inner_(inner) {}
    int setbacks = 0;

    void message(const QString& text, const QString& title, Icon icon) override {
        if (icon == Icon::Error || icon == Icon::Warning) ++setbacks;
        inner_->message(text, title, icon);
    }
    bool ask_ok_cancel(const QString& text, const QString& title) override { return count(inner_->ask_ok_cancel(text, title)); }
    bool ask_yes_no(const QString& text, const QString& title) override { return count(inner_->ask_yes_no(text, title)); }
    bool ask_yes_no_default_yes(const QString& text, const QString& title) override {
        return count(inner_->ask_yes_no_default_yes(text, title));
    }
    QString choose_open_file(const QString& title, const QString& filter, const QString& folder) override {
        return count(inner_->choose_open_file(title, filter, folder));
    }
    QString choose_save_file(const QString& title, const QString& filter, const QString& folder) override {
        return count(inner_->choose_save_file(title, filter, folder));
    }
    void panel_shown(const QString& panel) override { inner_->panel_shown(panel); }

private:
    bool count(bool answer) {
        if (!answer) ++setbacks;
        return answer;
    }
    QString count(const QString& file) {
        if (file.isEmpty()) ++setbacks;
        return file;
    }
    Operator* inner_;
};

// The view model's session object of the watch: the wrapping operator, the note's timer.
class OperationWatch : public QObject {
public:
    std::unique_ptr<NoticingOperator> op;
    QTimer expiry;
};

OperationWatch* watch_of(AppContext& ctx) { return ctx.vm.session_object<OperationWatch>(); }

void update_link_state(AppContext& ctx) {
    int state = 0;
    const QString text = link_state_text(ctx, &state);
    Component& link = ctx.c("status_link");
    if (link.caption() != text) link.setCaption(text);
    if (link.tag() != state) link.setTag(state);
}

}  // namespace

void show_status_notice(AppContext& ctx, const QString& text) {
    ctx.c("status_notice").setCaption(text + QString::fromUtf8(" \u2014 ") + QTime::currentTime().toString("HH:mm:ss"));
    if (OperationWatch* watch = watch_of(ctx)) watch->expiry.start(kStatusNoticeMs);
}

QString link_state_text(AppContext& ctx, int* state) {
    auto result = [state](int s, const QString& text) {
        if (state) *state = s;
        return text;
    };
    const Connection& link = ctx.state.link;
    switch (link.state) {
        case LinkState::Closed: return result(0, "Not connected");
        case LinkState::Connecting: return result(1, "Connecting\u2026");
        case LinkState::Connected:
        case LinkState::LoggedOn:
        case LinkState::BootLoader: break;
    }
    LinkSession& l = links(ctx);
    QString connected;
    switch (link.transport) {
        case Transport::Tcp:
            connected = QString("Connected over TCP %1:%2").arg(l.com_tcp.peerAddress().toString()).arg(l.com_tcp.peerPort());
            break;
        case Transport::Modem: connected = "Connected over modem"; break;
        case Transport::Serial: connected = QString("Connected over serial COM%1").arg(l.port_number); break;
    }
    if (link.state == LinkState::BootLoader) return result(3, connected + ", unit in its boot loader");
    return result(2, connected);
}

void watch_operations(AppContext& ctx) {
    ctx.vm.declare({"status_notice", "status_link"});
    if (watch_of(ctx) || !ctx.op) return;
    OperationWatch& watch = ctx.vm.add_session_object(new OperationWatch);
    watch.op = std::make_unique<NoticingOperator>(ctx.op);
    ctx.op = watch.op.get();
    watch.expiry.setSingleShot(true);
    AppContext* c = &ctx;
    QObject::connect(&watch.expiry, &QTimer::timeout, &watch, [c] { c->c("status_notice").setCaption({}); });

    for (const OperationNote& note : operation_notes()) {
        if (!ctx.vm.has(note.button)) continue;
        Component* button = &ctx.c(note.button);
        auto setbacks_before = std::make_shared<int>(0);
        QObject::connect(button, &Component::clickStarting, &watch,
                         [&watch, setbacks_before] { *setbacks_before = watch.op->setbacks; });
        QObject::connect(button, &Component::clickFinished, &watch, [c, &watch, setbacks_before, text = note.text] {
            if (watch.op->setbacks == *setbacks_before) show_status_notice(*c, text(*c));
        });
    }
    for (const char* follows : {"main_status_bar", "pgcMain"})
        QObject::connect(&ctx.c(follows), &Component::changed, &watch, [c] { update_link_state(*c); });
    QObject::connect(&links(ctx), &LinkSession::state_changed, &watch, [c] { update_link_state(*c); });
    update_link_state(ctx);
}

}  // namespace ondrel
