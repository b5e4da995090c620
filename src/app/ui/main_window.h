// Tondrel_wnd: the fixed-size main window with its page control and status bar. It builds the widgets,
// binds them to the view model and wires the buttons to their handlers; the handlers live with their
// subsystems.
#pragma once

#include <QMainWindow>

#include "app/ops/app_context.h"

class QTabWidget;
class QLabel;

namespace ondrel::ui {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_main_page();
    QWidget* build_logs_page();
    void build_status_bar();
    void bind_pages();

    AppContext& ctx_;
    QTabWidget* pages_ = nullptr;
    QLabel* notice_ = nullptr;
};

}  // namespace ondrel::ui
