// The main window as the application builds it, with its dialogs and wiring, on a started site that
// can reach the stand-in unit; the operator's questions are answered by the scripted operator, and
// everything else goes through the real widgets with QTest's keyboard and mouse events.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/ops/operation_notices.h"
#include "app/ops/startup.h"
#include "app/ui/main_window.h"
#include "core/ui/message_dialog.h"
#include "config_handlers.h"
#include "link/link_fixture.h"
#include "logs/ops/log_ops.h"
#include "pages/ui/endec_editor_dialog.h"
#include "pages/ui/ipdev_editor_dialog.h"
#include "sites/ops/site_ops.h"
#include "transfer/ops/config_transfer.h"

namespace ondrel {

// Runs act once shown() holds (a modal editor waits for its panel inside the click that opened it), or
// reports what never showed and runs give_up after five seconds. The poll is stopped before it acts:
// a deferred delete waits for this loop level, and act() may run a nested one.
inline void when_shown(QObject* owner, std::function<bool()> shown, std::function<void()> act,
                       std::function<void()> give_up, std::string what) {
    auto* poll = new QTimer(owner);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, shown, act, give_up, what, started] {
        if (shown()) {
            poll->stop();
            poll->deleteLater();
            act();
        } else if (started->elapsed() > 5000) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << what << " never showed";
            give_up();
        }
    });
    poll->start(10);
}

class WindowTest : public LinkTest {
protected:
    std::unique_ptr<ui::MainWindow> window;
    std::unique_ptr<ui::MessageDialog> dialog;
    std::unique_ptr<ui::EndecEditorDialog> editor;

    void SetUp() override {
        transfer_pauses() = TransferPauses{0, 0, 0};
        window = std::make_unique<ui::MainWindow>(ctx());
        dialog = std::make_unique<ui::MessageDialog>(ctx(), window.get());
        editor = std::make_unique<ui::EndecEditorDialog>(ctx(), window.get());
        wire_site_panel(ctx());
        bind_comm_panel(ctx());
        bind_transfer_buttons(ctx());
        bind_logs_page(ctx());
        watch_operations(ctx());
        form_create(ctx());
        window->show();
        form_show(ctx());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        switch_site(ctx(), "Alpha");
        LinkTest::SetUp();
        // The tests act on the editor panels through the real widgets.
        app.op.panels_through_widgets = true;
    }

    void TearDown() override {
        LinkTest::TearDown();
        editor.reset();
        dialog.reset();
        window.reset();
    }

    template <typename W = QWidget>
    W* widget(const char* name) {
        W* w = window->findChild<W*>(name);
        if (!w) w = editor->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << "no widget " << name;
        return w;
    }

    int page_index(const char* name) const {
        const auto& pages = ViewModel::main_pages();
        for (int i = 0; i < pages.size(); ++i)
            if (pages[i].first == name) return i;
        return -1;
    }

    // Switches pages the way the operator does: a click on the page's tab.
    void click_page(const char* name) {
        QTabBar* bar = window->pages()->tabBar();
        const int index = page_index(name);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(window->pages()->currentIndex(), index) << name;
    }

    // A click where the operator clicks: a check box on its box (its row may be much wider than its text).
    void click(const char* name) {
        auto* button = widget<QAbstractButton>(name);
        const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {}, check ? QPoint(8, button->height() / 2) : button->rect().center());
    }

    // The site file as it is on disk now.
    std::unique_ptr<SiteConfig> stored() {
        auto s = std::make_unique<SiteConfig>();
        EXPECT_TRUE(s->load(ctx().state.site_config_file));
        return s;
    }
};

// The window with the network device editor dialog made over it.
class DeviceEditorWindowTest : public WindowTest {
protected:
    std::unique_ptr<ui::IpdevEditorDialog> devices;

    void SetUp() override {
        WindowTest::SetUp();
        devices = std::make_unique<ui::IpdevEditorDialog>(ctx(), window.get());
    }
    void TearDown() override {
        devices.reset();
        WindowTest::TearDown();
    }
};

}  // namespace ondrel
