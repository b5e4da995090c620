// The " Logs " page's handlers: erasing the unit's log, showing the log file or the receive log file in
// the memo, and the log tools (word wrap, print, save, clear). The download is log_download*.cpp.
#include "logs/ops/log_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "link/frames.h"
#include "link/ops/session.h"
#include "logs/log_file_format.h"
#include "logs/ops/log_ops_shared.h"
#include "sites/ops/site_ops.h"

namespace ondrel {
namespace {

using logs::failure_text;
using logs::kOwnerOnly;
using logs::local_now;
using logs::q;

// A single printer is shared by set_log_printer and print_log. It stays empty until one is set,
// and printing does nothing while it is empty.
LogPrinter& log_printer() {
    static LogPrinter printer;
    return printer;
}

bool receive_log_shown(AppContext& ctx) { return ctx.c("cbShowRXLog").checked(); }

void print_log(AppContext& ctx) {
    // The title is the fixed prefix for the log being shown, followed by the current local time.
    const QString title = (receive_log_shown(ctx) ? q(kPrintReceiveLogTitle) : q(kPrintLogTitle)) + local_now();
    if (log_printer()) log_printer()(title, ctx.c("memo_eas_log").lines().join('\n'));
}

// An existing shown file is copied byte for byte. Without one, the memo's lines are written out
// instead.
void save_log(AppContext& ctx) {
    if (!ctx.op) return;
    const bool rx = receive_log_shown(ctx);
    Component& button = ctx.c("btnSaveLog");
    // The dialog opens where the operator saved last, or in the logs folder.
    QString folder = button.property("InitialDir").toString();
    if (folder.isEmpty()) folder = q(ctx.folders.logs_folder);
    QString target =
        ctx.op->choose_save_file(rx ? q(kSaveReceiveLogTitle) : q(kSaveLogTitle), q(kSaveLogFilter), folder);
    if (!target.isEmpty()) {
        button.setProperty("InitialDir", QFileInfo(target).absolutePath());
        const QString source = shown_log_file(ctx);
        bool saved;
        if (QFileInfo(source).isFile()) {
            // Copying a file onto itself would first remove the source below, so the same path
            // counts as already saved.
            if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
                saved = true;
            } else {
                // QFile::copy does not overwrite an existing target, so any old target is removed
                // first.
                QFile::remove(target);
                saved = QFile::copy(source, target);
            }
        } else {
            QFile out(target);
            // The lines are joined with "\r\n", the line break the log files store.
            QByteArray text = ctx.c("memo_eas_log").lines().join("\r\n").toLocal8Bit();
            saved = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text) == text.size();
        }
        if (!saved)
            ctx.op->message("The log could not be saved to\n" + target, "Save Error", Operator::Icon::Error);
    }
    // This runs after every dialog, cancelled or not, so the working folder is the application
    // folder again.
    QDir::setCurrent(q(ctx.folders.app_folder));
}

// The memo is emptied even when truncating the file fails. A missing file is created empty, with
// owner-only permissions.
void clear_log(AppContext& ctx) {
    if (!ctx.op || !ctx.op->ask_ok_cancel(q(kClearLogQuestion), q(kClearLogTitle))) return;
    ctx.c("memo_eas_log").setLines({});
    QFile f(shown_log_file(ctx));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly))
        ctx.op->message("The log file could not be cleared:\n" + f.fileName(), "Save Error", Operator::Icon::Error);
}

}  // namespace

QString shown_log_file(AppContext& ctx) {
    return q(receive_log_shown(ctx) ? ctx.state.site_com_log_file : ctx.state.site_log_file);
}

// The memo is cleared first, so a missing or unreadable file leaves it empty. For example,
// "a\r\nb\r\n" becomes the two lines "a" and "b", because the empty piece after the last break is
// dropped.
void load_log_memo(AppContext& ctx, const QString& path) {
    Component& memo = ctx.c("memo_eas_log");
    memo.setLines({});
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    QString text = QString::fromLocal8Bit(f.readAll());
    text.replace("\r\n", "\n");
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    memo.setLines(lines);
}

// The session number from the unit operation goes into the erase frame. Any non-empty reply counts
// as success; no reply shows the failure message and returns false.
bool btn_erase_log_click(AppContext& ctx) {
    if (!ctx.op || !ctx.op->ask_ok_cancel(q(kEraseLogQuestion), q(kEraseLogTitle))) return false;
    UnitOperation op(ctx, q(kUploadBusyText), save_changed_blocks, true);
    if (!op.ready()) return false;
    Bytes reply;
    send_command(ctx, build_binary_frame(kLogEraseCommand, {}, static_cast<std::uint32_t>(op.session()), 0), 0, reply,
                 0, 1);
    if (!reply.empty()) return true;
    ctx.op->message(failure_text(ctx, kEraseLogFailedText), q(kEraseLogFailedTitle), Operator::Icon::Error);
    return false;
}

// The file is reloaded after the property changes, so the memo is filled again under the new wrap
// setting.
void set_log_word_wrap(AppContext& ctx, bool wrap) {
    Component& memo = ctx.c("memo_eas_log");
    memo.setProperty("WordWrap", wrap);
    emit memo.changed();
    QString path = shown_log_file(ctx);
    if (QFileInfo(path).isFile()) load_log_memo(ctx, path);
}

void print_shown_log(AppContext& ctx) { print_log(ctx); }
void save_shown_log(AppContext& ctx) { save_log(ctx); }
void clear_shown_log(AppContext& ctx) { clear_log(ctx); }

// Download and delete act on the unit's log, so both are hidden while the receive log is shown.
void cb_show_rx_log_click(AppContext& ctx) {
    const bool rx = receive_log_shown(ctx);
    ctx.c("btn_get_log").setVisible(!rx);
    ctx.c("btnEraseLog").setVisible(!rx);
    load_log_memo(ctx, shown_log_file(ctx));
}

void set_log_printer(LogPrinter printer) { log_printer() = std::move(printer); }

void bind_logs_page(AppContext& ctx) {
    Component& filter = ctx.c("radbtn_log_filter");
    filter.setCaption(q(kLogFilterCaption));
    QStringList items;
    for (std::string_view item : kLogFilterItems) items << q(item);
    filter.setLines(items);
    // An item index below 0 means nothing is selected, so the first filter item is chosen.
    if (filter.itemIndex() < 0) filter.setItemIndex(0);
    ctx.c("memo_eas_log").setProperty("Hint", "Encoder/Decoder Log");
    const std::pair<const char*, const char*> captions[] = {
        {"btn_get_log", "DOWNLOAD"}, {"btnEraseLog", "DELETE"},       {"btnPrintLog", "PRINT"},
        {"btnSaveLog", "SAVE"},      {"btnClearLog", "CLEAR"},        {"cbWordWrapEAS", "Word Wrap"},
        {"cbShowRXLog", "Show COM RX Log"}};
    for (const auto& [name, caption] : captions) ctx.c(name).setCaption(caption);

    // The handlers hold a pointer to ctx, so ctx must outlive ctx.vm, which owns the connections.
    // Each call to this function adds another set of connections, so a click then runs its handler
    // once per call.
    AppContext* c = &ctx;
    QObject::connect(&ctx.c("btn_get_log"), &Component::clicked, &ctx.vm, [c] { click_get_log(*c); });
    QObject::connect(&ctx.c("btnEraseLog"), &Component::clicked, &ctx.vm, [c] { btn_erase_log_click(*c); });
    QObject::connect(&ctx.c("cbWordWrapEAS"), &Component::clicked, &ctx.vm,
                     [c] { set_log_word_wrap(*c, c->c("cbWordWrapEAS").checked()); });
    QObject::connect(&ctx.c("btnPrintLog"), &Component::clicked, &ctx.vm, [c] { print_shown_log(*c); });
    QObject::connect(&ctx.c("btnSaveLog"), &Component::clicked, &ctx.vm, [c] { save_shown_log(*c); });
    QObject::connect(&ctx.c("btnClearLog"), &Component::clicked, &ctx.vm, [c] { clear_shown_log(*c); });
    QObject::connect(&ctx.c("cbShowRXLog"), &Component::clicked, &ctx.vm, [c] { cb_show_rx_log_click(*c); });
}

}  // namespace ondrel
