#include "app/ui/main_window.h"

#include <QCloseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <algorithm>
#include <QFrame>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "app/ops/main_window_ops.h"
#include "app/ops/startup.h"
#include "core/ui/binding.h"
#include "pages/ui/pages.h"
#include "core/ui/page_binder.h"
#include "pages/ops/settings_page.h"
#include "ui_about_panel.h"

namespace ondrel::ui {

MainWindow::MainWindow(AppContext& ctx) : ctx_(ctx) {
    setObjectName("Tondrel_wnd");
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("pgcMain");
    add_pages();
    setCentralWidget(pages_);
    build_status_bar();
    // The designed client area is the smallest size; the window opens larger where the screen
    // allows (see default_size) and can be resized, the pages growing with it.
    setMinimumSize(kMinimumClient.width(), kMinimumClient.height() + statusBar()->sizeHint().height());
    resize(minimumSize());
    fit_page_captions();
    bind_pages();
    // What the window shows is what the unit gets: a value a control cannot show is stored as shown.
    adopt_shown_values_on_fill(ctx_);
    wire_debug_mode();
    build_about_panel();

    auto& caption = ctx_.c("Tondrel_wnd");
    // The caption, and how long tool tips stay up ("HintHidePause", milliseconds).
    auto sync_caption = [this, &caption] {
        setWindowTitle(caption.caption());
        const QVariant pause = caption.property("HintHidePause");
        if (pause.isValid())
            for (auto* w : findChildren<QWidget*>()) w->setToolTipDuration(pause.toInt());
    };
    sync_caption();
    connect(&caption, &Component::changed, this, sync_caption);
}

QSize MainWindow::default_size() const {
    // Wide enough for every page's narrowest layout and tall enough for the General page, whose
    // groups are the tallest the operator fills in; within the screen.
    int width = kMinimumClient.width(), height = 0;
    for (int i = 0; i < pages_->count(); ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(pages_->widget(i));
        QWidget* content = scroll && scroll->widget() ? scroll->widget() : pages_->widget(i);
        width = std::max(width, content->minimumSizeHint().width() + 24);
        if (pages_->widget(i)->objectName() == "tab_general") height = content->sizeHint().height();
    }
    const int chrome = pages_->tabBar()->sizeHint().height() + statusBar()->sizeHint().height() + 24;
    QSize wanted(width, std::max(kMinimumClient.height(), height) + chrome);
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // The window's frame takes room too.
        wanted = wanted.boundedTo(room.size() - QSize(16, 40));
    }
    return wanted.expandedTo(minimumSize());
}

void MainWindow::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        resize(default_size());
        fit_page_captions();
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            const QRect room = screen->availableGeometry();
            move(std::max(frame.left(), room.left()), std::max(frame.top(), room.top()));
        }
    }
    QMainWindow::showEvent(event);
}

void MainWindow::add_pages() {
    for (const auto& [name, caption] : ViewModel::main_pages()) {
        QWidget* page = create_page(name, ctx_, pages_);
        if (!page) page = new QWidget(pages_);
        page->setObjectName(name);
        pages_->addTab(page, caption);
    }
}

// All fifteen captions stay in view without scroll buttons: compact tabs, and a smaller tab font
// where the desktop's font would still be too wide for the fixed window.
void MainWindow::fit_page_captions() {
    QTabBar* bar = pages_->tabBar();
    bar->setUsesScrollButtons(false);
    bar->setElideMode(Qt::ElideNone);
    bar->setExpanding(false);
    bar->setStyleSheet("QTabBar::tab { padding: 3px 4px; }");
    const int room = width() - 4;
    bar->setFont(QFont());  // from the desktop's font again: the window may have grown
    QFont font = bar->font();
    while (bar->sizeHint().width() > room && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        bar->setFont(font);
    }
}

void MainWindow::build_status_bar() {
    auto& bar = ctx_.c("main_status_bar");
    const int widths[] = {280, 280, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QString("main_status_panel_%1").arg(i));
        panel->setFixedWidth(widths[i]);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(panel);
        auto sync = [panel, &bar, i] { panel->setText(bar.line(i)); };
        sync();
        connect(&bar, &Component::changed, panel, sync);
    }
    // The link state, always in view, coloured by state; and the note of the last operation.
    auto* link = new QLabel(this);
    link->setObjectName("status_link");
    link->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto& link_state = ctx_.c("status_link");
    auto sync_link = [link, &link_state] {
        static const char* const colours[] = {"gray", "darkorange", "darkgreen", "purple"};
        const int state = std::clamp(link_state.tag(), 0, 3);
        link->setText(QString("<span style='color:%1'>\u25CF</span> %2").arg(colours[state], link_state.caption().toHtmlEscaped()));
        link->setToolTip(link_state.caption());
    };
    sync_link();
    connect(&link_state, &Component::changed, link, sync_link);
    statusBar()->addWidget(link);
    auto* note = new QLabel(this);
    note->setObjectName("status_notice");
    bind_label(note, ctx_.c("status_notice"));
    statusBar()->addWidget(note, 1);

    notice_ = new QLabel(this);
    notice_->setObjectName("panel_config_changed");
    notice_->setStyleSheet("color: red; font-weight: bold;");
    notice_->setToolTip("Double-click to program the configuration into the Encoder/Decoder");
    notice_->installEventFilter(this);
    // The notice is never cut: it keeps the room of its whole text, bold.
    QFont bold = notice_->font();
    bold.setBold(true);
    notice_->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(kUploadNotice) + 12);
    bind_label(notice_, ctx_.c("panel_config_changed"));
    statusBar()->addPermanentWidget(notice_);
    auto* about = new QToolButton(this);
    about->setObjectName("btn_about");
    about->setText("About");
    about->setToolTip("Show the Versions of This Program and of the Site's Encoder/Decoder");
    about->setAutoRaise(true);
    statusBar()->addPermanentWidget(about);
}

void MainWindow::bind_pages() {
    auto& pgc = ctx_.c("pgcMain");
    const auto& names = ViewModel::main_pages();
    auto sync = [this, &pgc, names] {
        pages_->setEnabled(pgc.enabled());
        for (int i = 0; i < names.size(); ++i) pages_->setTabVisible(i, ctx_.c(names[i].first).visible());
        if (pgc.itemIndex() >= 0 && pages_->currentIndex() != pgc.itemIndex()) pages_->setCurrentIndex(pgc.itemIndex());
    };
    sync();
    connect(&pgc, &Component::changed, this, sync);
    connect(&ctx_.c("tab_debug"), &Component::changed, this, sync);
    connect(pages_, &QTabWidget::currentChanged, this, [this, &pgc](int index) {
        if (index != pgc.itemIndex()) pgc_main_change(ctx_, index);
    });
}

// Debug mode follows "Show Debug" on the Debug page, which shows only in debug mode; the key sequence
// is the operator's way in (and out).
void MainWindow::wire_debug_mode() {
    ctx_.vm.declare({"cbDebug"});
    auto& show_debug = ctx_.c("cbDebug");
    connect(&show_debug, &Component::clicked, this, [this, &show_debug] { apply_debug_mode(ctx_, show_debug.checked()); });
    auto* keys = new QShortcut(QKeySequence(kDebugModeKeys), this);
    keys->setContext(Qt::WindowShortcut);
    connect(keys, &QShortcut::activated, this, [this, &show_debug] {
        show_debug.setChecked(!ctx_.state.debug_mode);
        apply_debug_mode(ctx_, show_debug.checked());
    });
}

// pnlAbout covers the whole window when shown. "About" at the end of the status bar (or F1) shows it.
void MainWindow::build_about_panel() {
    auto* about = findChild<QToolButton*>("btn_about");
    auto* panel = new QFrame(this);
    Ui::AboutPanel form;
    form.setupUi(panel);
    panel->setGeometry(0, 0, width(), height());
    bind_named_widgets(panel, ctx_.vm);
    bind_button(about, ctx_.c("btn_about"));

    auto& shown = ctx_.c("pnlAbout");
    auto sync = [this, panel, &shown] {
        if (shown.visible()) panel->setGeometry(rect());  // the window may have been resized
        panel->setVisible(shown.visible());
        if (shown.visible()) panel->raise();
    };
    sync();
    connect(&shown, &Component::changed, panel, sync);
    connect(&ctx_.c("btn_about"), &Component::clicked, this, [this] { click_about(ctx_); });
    connect(&ctx_.c("btn_close_about"), &Component::clicked, this, [this] { click_close_about(ctx_); });
    auto* keys = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(keys, &QShortcut::activated, this, [this] { click_about(ctx_); });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == notice_ && event->type() == QEvent::MouseButtonDblClick) {
        dblclick_config_changed(ctx_);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (form_close_query(ctx_))
        event->accept();
    else
        event->ignore();
}

}  // namespace ondrel::ui
