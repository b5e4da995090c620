#include "app/ops/cli_site_run.h"

#include <QDir>
#include <memory>

#include "app/ops/startup.h"
#include "link/ops/cli_transport.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "sites/ops/site_ops.h"

namespace ondrel {

void CliOperator::message(const QString& text, const QString& title, Icon icon) {
    QString one_line = QString(text).replace('\n', ' ');
    message_shown = true;
    if (icon == Icon::Information) {
        out_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << one_line.toStdString() << "\n";
    } else {
        err_ << (title.isEmpty() ? QString() : title + ": ").toStdString() << one_line.toStdString() << "\n";
        failure_shown = true;
    }
}

bool CliOperator::ask(const QString& text, const QString& title) {
    err_ << title.toStdString() << ": " << QString(text).replace('\n', ' ').toStdString() << "\n"
         << (yes_ ? "-> yes (--yes)" : "-> no (give --yes)") << "\n";
    return yes_;
}

int run_for_site(const CliArgs& args, std::ostream& out, std::ostream& err,
                 const std::function<bool(AppContext&)>& operation, CliSiteOptions options) {
    if (!args.is_set("app-folder")) return args.bad_usage(err, "--app-folder DIR is needed");
    if (!args.is_set("site")) return args.bad_usage(err, "--site NAME is needed");
    CliTransport transport{args.value_of("tcp").toStdString(), args.value_of("serial").toStdString(),
                           args.value_of("modem").toStdString(), args.value_of("dial").toStdString(), 0};
    if (args.is_set("baud")) {
        auto baud = CliArgs::number(args.value_of("baud"));
        if (!baud || (*baud != 9600 && *baud != 38400)) return args.bad_usage(err, "the speed is 9600 or 38400");
        transport.baud = static_cast<int>(*baud);
    }
    if (transport.chosen() > 1) return args.bad_usage(err, "name one transport");
    if (!transport.modem.empty() && transport.dial.empty()) return args.bad_usage(err, "--modem needs --dial NUMBER");
    if (options.needs_unit && transport.chosen() == 0) return args.bad_usage(err, "name a transport");

    QString folder = args.value_of("app-folder");
    if (!QDir(folder).exists()) return args.bad_usage(err, "no folder " + folder.toStdString());
    folder = QDir(folder).absolutePath() + "/";

    auto ctx = std::make_unique<AppContext>();
    CliOperator op(out, err, args.is_set("yes"));
    ctx->op = &op;
    set_app_folder(*ctx, folder);
    form_create(*ctx);
    switch_site(*ctx, args.value_of("site").toStdString());
    if (!transport.apply(*ctx, err)) return kExitBadUsage;
    if (args.is_set("password")) ctx->c("edit_comm_password").setText(args.value_of("password"));
    Component& bar = ctx->c("barUload");
    int last = -1;
    QObject::connect(&bar, &Component::changed, &bar, [&] {
        if (bar.position() != last && bar.max() > 0) {
            last = bar.position();
            err << "progress " << bar.position() << "/" << bar.max() << "\n";
        }
    });
    const bool ok = operation(*ctx);
    if (!ok && !ctx->state.link_ok && !op.failure_shown) {
        QString why = reply_message(*ctx, ctx->state.last_reply_code);
        if (!why.isEmpty()) err << why.toStdString() << "\n";
    }
    close_links(*ctx);
    form_destroy(*ctx);
    return ok && !op.failure_shown ? kExitDone : kExitFailed;
}

}  // namespace ondrel
