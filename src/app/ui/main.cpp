// ondrel: the management application's windows.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "core/ops/app_context.h"
#include "app/ops/operation_notices.h"
#include "core/ops/single_instance.h"
#include "app/ops/startup.h"
#include "app/ui/main_window.h"
#include "core/ui/message_dialog.h"
#include "alerts/ops/encoder_ops.h"
#include "alerts/ops/terminal_ops.h"
#include "core/ui/widget_operator.h"
#include "firmware/ops/burn_firmware.h"
#include "firmware/ops/flash_page_ops.h"
#include "firmware/ops/upgrade_ops.h"

#include "firmware/ui/burn_firmware_panel.h"
#include "firmware/ui/rom_compile_panel.h"
#include "link/ops/session.h"
#include "logs/ops/log_ops.h"
#include "logs/ui/log_print.h"
#include "logs/ui/test_report_view.h"
#include "fleet/ui/fleet_window.h"
#include "alerts/ops/cap_sender.h"
#include "pages/ops/audio_upload.h"
#include "pages/ui/endec_editor_dialog.h"
#include "pages/ui/ipdev_editor_dialog.h"
#include "sites/ops/site_ops.h"
#include "transfer/ops/config_transfer.h"

namespace {

// The executable's folder, or the per-user data folder when the executable's folder is not writable
// (an installed program).
QString default_app_folder() {
    QString exe_folder = QCoreApplication::applicationDirPath();
    if (QFileInfo(exe_folder).isWritable()) return exe_folder;
    QString user = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(user);
    return user;
}

}  // namespace

static int run(int argc, char** argv);

int main(int argc, char** argv) {
    // Every reader is bounded by what its format holds; should memory still run out, the application
    // ends with a message instead of an abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    std::fprintf(stderr, "ondrel: out of memory; the application was closed\n");
    return 1;
}

static int run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ondrel");
    QApplication::setApplicationDisplayName(ondrel::kApplicationTitle);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption folder_option("app-folder", "Keep sites, logs and the root file in DIR.", "DIR");
    parser.addOption(folder_option);
    parser.process(app);
    QString folder = parser.isSet(folder_option) ? parser.value(folder_option) : default_app_folder();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "ondrel: cannot use the folder %s\n", qPrintable(folder));
        return 2;
    }
    auto lock = ondrel::claim_single_instance(folder);
    if (!lock) return 0;  // another copy runs in this folder

    ondrel::AppContext ctx;
    ondrel::set_app_folder(ctx, folder);
    ondrel::ui::MainWindow window(ctx);
    ondrel::ui::WidgetOperator op(&window);
    ctx.op = &op;
    ondrel::ui::MessageDialog dialog(ctx, &window);
    ondrel::ui::EndecEditorDialog editor(ctx, &window);
    ondrel::ui::IpdevEditorDialog device_editor(ctx, &window);
    ondrel::wire_site_panel(ctx);
    ondrel::bind_site_buttons(ctx);
    ondrel::bind_comm_panel(ctx);
    ondrel::bind_transfer_buttons(ctx);
    ondrel::bind_logs_page(ctx);
    ondrel::bind_encoder_controls(ctx);
    ondrel::bind_terminal_page(ctx);
    ondrel::bind_flash_page(ctx);
    ondrel::ui::place_rom_compile_panel(ctx, &dialog);
    // The Flash page starts on the newest boot loader generation (an older one erases the whole flash).
    ondrel::init_flash_page(ctx);
    ondrel::bind_upgrade_panel(ctx);

    ondrel::ui::place_burn_firmware_panel(ctx, &window);
    ondrel::bind_burn_firmware_panel(ctx);
    // "Clear Screen" on the Terminal page also empties the Flash page's S-record list.
    ondrel::on_terminal_cleared([](ondrel::AppContext& c) { c.c("srec_list").setLines({}); });
    ondrel::bind_audio_upload(ctx);
    ondrel::bind_cap_panel(ctx);
    ondrel::ui::install_log_printer(&window);
    ondrel::ui::install_test_report_view(ctx, &window);
    ondrel::ui::install_fleet_window(ctx, &window);
    ondrel::watch_operations(ctx);
    ondrel::form_create(ctx);
    window.show();
    ondrel::form_show(ctx);
    int status = app.exec();
    ondrel::form_destroy(ctx);
    return status;
}
