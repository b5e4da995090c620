// ondrel-screenshots --app-folder DIR --out DIR: starts the main window on the application folder's
// current site, in debug mode so every page shows, and saves each page as <page name>.png.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTabWidget>
#include <cstdio>

#include "app/ops/startup.h"
#include "app/ui/main_window.h"
#include "core/ui/message_dialog.h"
#include "core/ui/widget_operator.h"
#include "link/ops/session.h"
#include "logs/ops/log_ops.h"
#include "pages/ui/endec_editor_dialog.h"
#include "sites/ops/site_ops.h"
#include "transfer/ops/config_transfer.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption folder_option({"app-folder", "folder"}, "The application folder with the site.", "DIR");
    QCommandLineOption out_option("out", "Where the pictures go.", "DIR");
    parser.addOptions({folder_option, out_option});
    parser.process(app);
    if (!parser.isSet(folder_option) || !parser.isSet(out_option)) {
        std::fprintf(stderr, "ondrel-screenshots: --app-folder and --out are needed\n");
        return 2;
    }
    // mkpath also creates any missing parent folders.
    const QDir out(QDir(parser.value(out_option)).absolutePath());  // start-up changes the current folder
    QDir().mkpath(out.path());

    // The context, window, operator, dialogs and panel bindings are all set up before form_create
    // and form_show run. Debug mode is applied only after the form is shown.
    ondrel::AppContext ctx;
    ondrel::set_app_folder(ctx, parser.value(folder_option));
    ondrel::ui::MainWindow window(ctx);
    ondrel::ui::WidgetOperator op(&window);
    ctx.op = &op;
    ondrel::ui::MessageDialog dialog(ctx, &window);
    ondrel::ui::EndecEditorDialog editor(ctx, &window);
    ondrel::wire_site_panel(ctx);
    ondrel::bind_comm_panel(ctx);
    ondrel::bind_transfer_buttons(ctx);
    ondrel::bind_logs_page(ctx);
    ondrel::form_create(ctx);
    window.show();
    ondrel::form_show(ctx);
    ondrel::apply_debug_mode(ctx, true);
    ctx.c("cbDebug").setChecked(true);

    int failures = 0;
    const auto& pages = ondrel::ViewModel::main_pages();
    // Each page is made current, and processEvents lets it lay out and paint before the window is
    // grabbed. A failed save is counted and the loop goes on, so the exit status is 1 if any
    // picture is missing.
    for (int i = 0; i < pages.size(); ++i) {
        window.pages()->setCurrentIndex(i);
        QApplication::processEvents();
        const QString file = out.filePath(pages[i].first + ".png");
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "ondrel-screenshots: cannot write %s\n", qPrintable(file));
            ++failures;
        }
    }
    // Returns to the first page before form_destroy tears the form down.
    window.pages()->setCurrentIndex(0);
    ondrel::form_destroy(ctx);
    return failures ? 1 : 0;
}
