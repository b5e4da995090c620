#include "app/ui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ops/main_window_ops.h"
#include "app/ops/startup.h"
#include "app/ui/binding.h"
#include "sites/ops/site_ops.h"

namespace ondrel::ui {
namespace {

QPushButton* button(QWidget* parent, Component& c, const QString& caption) {
    auto* b = new QPushButton(parent);
    if (c.caption().isEmpty()) c.setCaption(caption);
    bind_button(b, c);
    return b;
}

QLabel* caption_label(QWidget* parent, const QString& text) { return new QLabel(text, parent); }

}  // namespace

MainWindow::MainWindow(AppContext& ctx) : ctx_(ctx) {
    setObjectName("Tondrel_wnd");
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    pages_ = new QTabWidget(this);
    pages_->setObjectName("pgcMain");
    for (const auto& [name, caption] : ViewModel::main_pages()) {
        QWidget* page = name == "tab_main"   ? build_main_page()
                        : name == "tab_logs" ? build_logs_page()
                                             : new QWidget(pages_);
        page->setObjectName(name);
        pages_->addTab(page, caption);
    }
    setCentralWidget(pages_);
    build_status_bar();
    bind_pages();
    setFixedSize(727, 511 + statusBar()->sizeHint().height());

    auto& caption = ctx_.c("Tondrel_wnd");
    auto sync_caption = [this, &caption] { setWindowTitle(caption.caption()); };
    sync_caption();
    connect(&caption, &Component::changed, this, sync_caption);
}

QWidget* MainWindow::build_main_page() {
    auto* page = new QWidget(pages_);
    auto* layout = new QGridLayout(page);

    auto* sites = new QGroupBox("Selected Encoder/Decoder", page);
    auto* sites_layout = new QVBoxLayout(sites);
    auto* current = new QLabel(sites);
    QFont big = current->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    current->setFont(big);
    bind_label(current, ctx_.c("label_curr_site"));
    sites_layout->addWidget(current);
    auto* site_buttons = new QHBoxLayout;
    auto* select = button(sites, ctx_.c("btn_select_site"), "Select");
    auto* add = button(sites, ctx_.c("btn_add_site"), "Add");
    auto* del = button(sites, ctx_.c("btn_delete_site"), "Delete");
    auto* modify = button(sites, ctx_.c("btn_change_site"), "Modify");
    for (auto* b : {select, add, del, modify}) site_buttons->addWidget(b);
    sites_layout->addLayout(site_buttons);
    connect(&ctx_.c("btn_select_site"), &Component::clicked, this, [this] { click_select_site(ctx_, false); });
    connect(&ctx_.c("btn_delete_site"), &Component::clicked, this, [this] { click_select_site(ctx_, true); });
    connect(&ctx_.c("btn_add_site"), &Component::clicked, this, [this] { click_add_site(ctx_, false); });
    connect(&ctx_.c("btn_change_site"), &Component::clicked, this, [this] { click_add_site(ctx_, true); });

    auto* comm = new QGroupBox("Communications", page);
    auto* comm_layout = new QGridLayout(comm);
    auto* device = new QLineEdit(comm);
    device->setReadOnly(true);
    bind_edit(device, ctx_.c("edit_comm_device"));
    auto* ip = new QLineEdit(comm);
    ip->setMaxLength(15);
    bind_edit(ip, ctx_.c("edit_comm_ip"));
    auto* port = new QSpinBox(comm);
    port->setRange(1, 65535);
    bind_spin(port, ctx_.c("spin_comm_tcp_port"));
    auto* tel = new QLineEdit(comm);
    tel->setMaxLength(31);
    bind_edit(tel, ctx_.c("edit_comm_tel_num"));
    auto* password = new QLineEdit(comm);
    password->setEchoMode(QLineEdit::Password);
    password->setMaxLength(31);
    bind_edit(password, ctx_.c("edit_comm_password"));
    auto* remember = new QCheckBox("Remember Password", comm);
    bind_check(remember, ctx_.c("cb_remember_password"));
    comm_layout->addWidget(device, 0, 0, 1, 2);
    comm_layout->addWidget(button(comm, ctx_.c("btn_select_comm_dev"), "SELECT"), 0, 2);
    comm_layout->addWidget(caption_label(comm, "IP Address"), 1, 0);
    comm_layout->addWidget(ip, 1, 1, 1, 2);
    comm_layout->addWidget(caption_label(comm, "TCP Port"), 2, 0);
    comm_layout->addWidget(port, 2, 1, 1, 2);
    comm_layout->addWidget(caption_label(comm, "Telephone Number"), 3, 0);
    comm_layout->addWidget(tel, 3, 1, 1, 2);
    comm_layout->addWidget(caption_label(comm, "Password"), 4, 0);
    comm_layout->addWidget(password, 4, 1, 1, 2);
    comm_layout->addWidget(remember, 5, 1, 1, 2);
    comm_layout->addWidget(button(comm, ctx_.c("btn_connect"), "Connect"), 6, 1);
    comm_layout->addWidget(button(comm, ctx_.c("btn_disconnect"), "Disconnect"), 6, 2);
    // The buttons and fields of this panel are wired to the connection session by bind_comm_panel.

    auto* ops = new QGroupBox("Encoder/Decoder", page);
    auto* ops_layout = new QGridLayout(ops);
    ops_layout->addWidget(button(ops, ctx_.c("btn_program_config"), "Program\r\nConfiguration"), 0, 0);
    ops_layout->addWidget(button(ops, ctx_.c("btn_retrieve_config"), "Retrieve\r\nConfiguration"), 0, 1);
    ops_layout->addWidget(button(ops, ctx_.c("btn_set_time"), "Set\r\nTime"), 0, 2);
    ops_layout->addWidget(button(ops, ctx_.c("btn_export_config"), "EXPORT\r\nConfiguration"), 1, 0);
    ops_layout->addWidget(button(ops, ctx_.c("btn_import_config"), "IMPORT\r\nConfiguration"), 1, 1);
    ops_layout->addWidget(button(ops, ctx_.c("btn_flash_firmware"), "Advanced\r\nFirmware Upgrade"), 1, 2);
    for (auto* b : ops->findChildren<QPushButton*>()) b->setMinimumHeight(48);

    layout->addWidget(sites, 0, 0);
    layout->addWidget(ops, 1, 0);
    layout->addWidget(comm, 0, 1, 2, 1);
    return page;
}

QWidget* MainWindow::build_logs_page() {
    auto* page = new QWidget(pages_);
    auto* layout = new QHBoxLayout(page);
    auto* memo = new QPlainTextEdit(page);
    memo->setReadOnly(true);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    memo->setFont(mono);
    bind_memo(memo, ctx_.c("memo_eas_log"));
    layout->addWidget(memo, 1);

    auto* side = new QVBoxLayout;
    auto* filter = new QGroupBox("Download", page);
    auto* filter_layout = new QVBoxLayout(filter);
    auto* choices = new QWidget(filter);
    bind_radio_group(choices, ctx_.c("radbtn_log_filter"));
    filter_layout->addWidget(choices);
    filter_layout->addWidget(button(filter, ctx_.c("btn_get_log"), "Get Log"));
    filter_layout->addWidget(button(filter, ctx_.c("btnEraseLog"), "Erase Log"));
    side->addWidget(filter);
    auto* tools = new QGroupBox("Log File", page);
    auto* tools_layout = new QVBoxLayout(tools);
    for (const char* name : {"btnPrintLog", "btnSaveLog", "btnClearLog"})
        tools_layout->addWidget(button(tools, ctx_.c(name), name));
    for (const char* name : {"cbWordWrapEAS", "cbShowRXLog"}) {
        auto* check = new QCheckBox(tools);
        bind_check(check, ctx_.c(name));
        tools_layout->addWidget(check);
    }
    side->addWidget(tools);
    side->addStretch();
    layout->addLayout(side);
    return page;
}

void MainWindow::build_status_bar() {
    auto& bar = ctx_.c("main_status_bar");
    const int widths[] = {280, 280, 50};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(this);
        panel->setFixedWidth(widths[i]);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(panel);
        auto sync = [panel, &bar, i] { panel->setText(bar.line(i)); };
        sync();
        connect(&bar, &Component::changed, panel, sync);
    }
    notice_ = new QLabel(this);
    notice_->setStyleSheet("color: red; font-weight: bold;");
    notice_->installEventFilter(this);
    bind_label(notice_, ctx_.c("panel_config_changed"));
    statusBar()->addPermanentWidget(notice_);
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
