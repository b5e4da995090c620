// Tondrel_wnd: the fixed-size main window with its page control and status bar. It adds the pages (each
// a file of its own in src/pages/ui) in their fixed order, binds the page control and the status
// bar, and wires the window's own handlers; the handlers of the pages live with their subsystems.
#pragma once

#include <QMainWindow>
#include <QSize>

#include "core/ops/app_context.h"

class QTabWidget;
class QLabel;

namespace ondrel::ui {

// The key sequence that switches debug mode on and off (documented in the README).
inline constexpr const char* kDebugModeKeys = "Ctrl+Shift+D";

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx);

    QTabWidget* pages() const { return pages_; }

    // The designed client area (page control and status bar excluded), the smallest the window gets.
    static constexpr QSize kMinimumClient{727, 511};
    // The size the window opens at: every page without a horizontal scroll bar, the General page
    // whole, within the screen.
    QSize default_size() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add_pages();
    void fit_page_captions();
    void build_status_bar();
    void bind_pages();
    void wire_debug_mode();
    void build_about_panel();

    AppContext& ctx_;
    QTabWidget* pages_ = nullptr;
    QLabel* notice_ = nullptr;
    bool placed_ = false;
};

}  // namespace ondrel::ui
