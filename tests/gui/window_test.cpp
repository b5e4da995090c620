// The main window with its real widgets: the pages in order, page changes, the Main page's fields and
// the transfer buttons against the stand-in unit.
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "config/ip_text.h"
#include "firmware/ops/flash_page_ops.h"
#include "window_fixture.h"

namespace ondrel {
namespace {

TEST_F(WindowTest, AllPagesInOrderWithTheirCaptionsInViewAtTheFixedSize) {
    QTabWidget* pages = window->pages();
    const auto& expected = ViewModel::main_pages();
    ASSERT_EQ(pages->count(), expected.size());
    apply_debug_mode(ctx(), true);  // every page shown
    QCoreApplication::processEvents();
    for (int i = 0; i < pages->count(); ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), expected[i].first);
        EXPECT_EQ(pages->tabText(i), expected[i].second);
    }
    EXPECT_FALSE(pages->tabBar()->usesScrollButtons());
    const QRect last = pages->tabBar()->tabRect(pages->count() - 1);
    EXPECT_LE(pages->tabBar()->mapTo(window.get(), last.topRight()).x(), window->width())
        << "the last caption runs off the window";
    EXPECT_GE(window->centralWidget()->width(), 727);
    EXPECT_GE(window->centralWidget()->height(), 511);
}

TEST_F(WindowTest, DebugModeStartsOffAndTheKeySequenceTogglesIt) {
    const int debug = page_index("tab_debug");
    EXPECT_FALSE(window->pages()->isTabVisible(debug));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keySequence(window.get(), QKeySequence(ui::kDebugModeKeys));
    EXPECT_TRUE(ctx().state.debug_mode);
    EXPECT_TRUE(window->pages()->isTabVisible(debug));
    click_page("tab_debug");
    // "Show Debug" on the Debug page turns it off again.
    click("cbDebug");
    EXPECT_FALSE(ctx().state.debug_mode);
    EXPECT_FALSE(window->pages()->isTabVisible(debug));
}

TEST_F(WindowTest, ConnectionSettingsTypedOnTheMainPageReachTheSiteFile) {
    auto* ip = widget<QLineEdit>("edit_comm_ip");
    ip->selectAll();
    QTest::keyClicks(ip, "10.20.30.40");
    click_page("tab_general");
    click_page("tab_main");
    EXPECT_EQ(stored()->main_info.ip_address, *ip_from_text("10.20.30.40"));
    EXPECT_EQ(c("edit_comm_ip").text(), "10.20.30.40");
}

TEST_F(WindowTest, SwitchingPagesWritesPendingChangesAndFillsTheLogsPage) {
    ctx().cfg().board_info.board_type = 3;
    ctx().cfg().board_info.changed = true;
    ctx().cfg().config_changed = true;
    click_page("tab_logs");
    EXPECT_EQ(stored()->board_info.board_type, 3);
    EXPECT_EQ(c("pgcMain").itemIndex(), page_index("tab_logs"));
}

// The Flash page must never start on an old boot loader generation: S-records sent to one erase the
// whole flash first.
TEST_F(WindowTest, FlashPageStartsOnTheNewestBootLoaderWithVerifyOn) {
    init_flash_page(ctx());
    auto* generation = window->findChild<QGroupBox*>("radBLver");
    ASSERT_TRUE(generation) << "the Flash page shows the boot loader generation";
    QStringList checked;
    for (auto* b : generation->findChildren<QRadioButton*>())
        if (b->isChecked()) checked << b->text();
    EXPECT_EQ(checked, QStringList{"V02.00 or Later"});
    EXPECT_TRUE(widget<QCheckBox>("cb_flash_verify")->isChecked());
}

TEST_F(WindowTest, RetrieveAndProgramThroughTheButtons) {
    tcp_unit();
    // The operator types the unit's address, port and password (not remembered, so the site file
    // never holds it).
    for (const auto& [name, text] : {std::pair{"edit_comm_ip", QString("127.0.0.1")},
                                     std::pair{"spin_comm_tcp_port", QString::number(tcp_port)},
                                     std::pair{"edit_comm_password", QString("1234")}}) {
        QWidget* field = widget(name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    SiteConfig& unit_cfg = sim::unit_config(engine()).config;
    unit_cfg.system_settings.station_id = "KRTV    ";
    unit_cfg.network_card.ip.address = *ip_from_text("192.168.1.50");
    const std::uint32_t county = 18097;  // programming wants a usable address and a county
    unit_cfg.counties.add_locations(std::span(&county, 1));
    unit_cfg.system_settings.playback_delay = 5;  // a value its control can show: nothing left to upload

    app.op.answers.push_back(true);  // "Retrieve Configuration?" — yes
    click("btn_retrieve_config");
    EXPECT_EQ(widget<QLineEdit>("edit_comm_password")->text(), "1234")
        << "the refresh after a retrieve keeps the typed (not remembered) password";
    EXPECT_EQ(QString::fromStdString(stored()->system_settings.station_id).trimmed(), "KRTV");
    EXPECT_FALSE(c("panel_config_changed").visible());
    EXPECT_TRUE(window->pages()->isEnabled()) << "the pages stay disabled after the operation";

    // About shows the retrieved board information over the whole window; OK puts it away.
    click("btn_about");
    QWidget* about = window->findChild<QWidget*>("pnlAbout");
    ASSERT_TRUE(about && about->isVisible());
    EXPECT_EQ(about->size(), window->size());
    const QString board = widget<QPlainTextEdit>("mmoAbout")->toPlainText();
    EXPECT_TRUE(board.contains("System Version: ")) << board.toStdString();
    EXPECT_TRUE(widget<QLabel>("lblAbout")->text().startsWith("Morvane Ondrel Configuration Program Version 8.09"));
    click("btn_close_about");
    EXPECT_FALSE(about->isVisible());

    ctx().cfg().system_settings.station_id = "KPGM    ";
    ctx().cfg().system_settings.changed = true;
    click("btn_program_config");
    EXPECT_EQ(QString::fromStdString(unit_cfg.system_settings.station_id).trimmed(), "KPGM");
    for (const auto& m : app.op.messages)
        EXPECT_TRUE(m.title.isEmpty() || !m.title.contains("Error")) << m.title.toStdString() << ": "
                                                                      << m.text.toStdString();
}

}  // namespace
}  // namespace ondrel
