// The window as an operator uses it: typing into every field of the settings pages character by
// character, the toggle buttons against the stand-in unit, and the controls that belong to debug mode.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

#include "alerts/ops/encoder_ops.h"
#include "config/ip_text.h"
#include "pages/ops/pages.h"
#include "window_fixture.h"

namespace ondrel {
namespace {

class OperatorUse : public WindowTest {
protected:
    // Focus moves (leaving a field with Tab) reach an active window only.
    void SetUp() override {
        WindowTest::SetUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The line edit the operator types into: the field itself, or a spin's own edit.
    QLineEdit* edit_of(QWidget* field) {
        if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit;
        return field->findChild<QLineEdit*>();
    }

    // Clicks at the end of the field, clears it with keystrokes, types the text key by key and leaves
    // the field with Tab. Returns what the field held just before it was left.
    QString type_and_leave(QWidget* field, const QString& text) {
        QLineEdit* edit = edit_of(field);
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        auto* spin = qobject_cast<QAbstractSpinBox*>(field);
        const QString typed = spin ? spin->text().remove(spin->property("suffix").toString()) : edit->text();
        QTest::keyClick(edit, Qt::Key_Tab);
        return typed;
    }

    // Leaves the page and comes back: the changed blocks go into the site file.
    void store_by_page_change(const char* page) {
        click_page("tab_main");
        click_page(page);
    }

    QString message_texts() const {
        QStringList all;
        for (const auto& m : app.op.messages) all << m.title + ": " + m.text;
        return all.join(" | ");
    }
};

// A value inside the control's range that differs from the one shown.
int other_value(const PageField& f, int now) { return now == f.max ? f.min : f.max; }

TEST_F(OperatorUse, EveryTypedFieldOfEverySettingsPageReachesTheSiteFileWhenLeft) {
    // Every field enabled: the protocol texts belong to "Log Text", the receivers to radio boards.
    ctx().cfg().chargen.protocol = CharGenBlock::kLogText;
    for (auto& r : ctx().cfg().audio.radios) {
        r.mode = RadioEntry::kModeRadio;
        r.band = RadioEntry::kAm;
    }
    fill_all_pages(ctx());
    int typed_fields = 0;
    for (const SettingsPage& page : settings_pages()) {
        click_page(page.tab.toUtf8().constData());
        for (const PageField& f : page.fields) {
            if (f.kind != ControlKind::Edit && f.kind != ControlKind::Spin) continue;
            QWidget* field = window->findChild<QWidget*>(f.component);
            if (!field || !field->isVisible() || !field->isEnabled() || !edit_of(field)) continue;
            const std::string name = f.component.toStdString();
            QString text;
            if (f.kind == ControlKind::Spin)
                text = QString::number(other_value(f, f.read(ctx().cfg()).toInt()));
            else if (f.address)
                text = "10.20.31.2";
            else
                text = QString("KTST").left(f.max_length > 0 ? f.max_length : 4);
            app.op.messages.clear();
            EXPECT_EQ(type_and_leave(field, text), text) << name << ": the field does not keep what is typed";
            store_by_page_change(page.tab.toUtf8().constData());
            const QVariant stored_value = f.read(*stored());
            if (f.kind == ControlKind::Spin)
                EXPECT_EQ(stored_value.toInt(), text.toInt()) << name;
            else
                EXPECT_EQ(stored_value.toString().trimmed(), text) << name;
            EXPECT_TRUE(app.op.messages.empty()) << name << ": " << message_texts().toStdString();
            ++typed_fields;
        }
    }
    EXPECT_GT(typed_fields, 30) << "the pages' typed fields were not found";
}

TEST_F(OperatorUse, GeneralPageAddressesTypedKeyByKeyAndRefusedOnes) {
    click_page("tab_general");
    ctx().cfg().network_card.ip.gateway = *ip_from_text("10.20.30.1");
    ctx().cfg().network_card.ip.dns_primary = *ip_from_text("10.20.30.2");
    fill_all_pages(ctx());
    show_config_changed_notice(ctx(), false);

    // One Backspace at the end of DNS Server 1 takes one character, and nothing is taken yet.
    auto* dns = widget<QLineEdit>("edit_endec_dns1");
    QTest::mouseClick(dns, Qt::LeftButton, {}, QPoint(dns->width() - 4, dns->height() / 2));
    QTest::keyClick(dns, Qt::Key_End);
    QTest::keyClick(dns, Qt::Key_Backspace);
    EXPECT_EQ(dns->text(), "10.20.30.");
    EXPECT_FALSE(c("panel_config_changed").visible()) << "a half-typed address is no change yet";
    QTest::keyClicks(dns, "9");
    QTest::keyClick(dns, Qt::Key_Return);
    EXPECT_TRUE(c("panel_config_changed").visible());
    EXPECT_EQ(ctx().cfg().network_card.ip.dns_primary, *ip_from_text("10.20.30.9"));

    struct Case {
        const char* field;
        const char* typed;
        const char* shown_after;  // what the block keeps
        std::uint32_t NetworkCardBlock::IpSettings::*member;
    };
    using IP = NetworkCardBlock::IpSettings;
    const Case refused[] = {
        {"edit_endec_gateway", "10.20.31", "10.20.30.1", &IP::gateway},      // no address: the old one stays
        {"edit_endec_gateway", "224.0.0.1", "", &IP::gateway},               // the block's rule: 0
        {"edit_endec_ip_mask", "255.255.300.0", "255.255.255.0", &IP::subnet_mask},
        {"edit_endec_dns2", "1.2.3.4.5", "", &IP::dns_secondary},
    };
    for (const Case& k : refused) {
        app.op.messages.clear();
        type_and_leave(widget(k.field), k.typed);
        ASSERT_EQ(app.op.messages.size(), 1u) << k.field << " " << k.typed << ": " << message_texts().toStdString()
                                              << " shows " << widget<QLineEdit>(k.field)->text().toStdString();
        EXPECT_EQ(app.op.messages[0].title, "Invalid IP Address");
        EXPECT_TRUE(app.op.messages[0].text.startsWith(QString("\"%1\" is not a valid ").arg(k.typed)))
            << app.op.messages[0].text.toStdString();
        EXPECT_EQ(widget<QLineEdit>(k.field)->text(), k.shown_after) << k.field << " " << k.typed;
        store_by_page_change("tab_general");
        EXPECT_EQ(stored()->network_card.ip.*k.member, ip_from_text(k.shown_after).value_or(0)) << k.field;
    }
    // NTP servers follow their own rule: the loopback address is no server.
    app.op.messages.clear();
    type_and_leave(widget("edit_ntp_server1"), "127.0.0.1");
    EXPECT_EQ(app.op.messages.size(), 1u) << message_texts().toStdString();
    EXPECT_EQ(widget<QLineEdit>("edit_ntp_server1")->text(), "");
}

TEST_F(OperatorUse, AnAddressBeingTypedIsTakenWhenThePageChanges) {
    click_page("tab_general");
    auto* ip = widget<QLineEdit>("edit_endec_ip");
    ip->setFocus();
    QTest::keyClick(ip, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(ip, "192.168.7.20");
    click_page("tab_eas_cfg");
    EXPECT_EQ(stored()->network_card.ip.address, *ip_from_text("192.168.7.20"));
}

TEST_F(OperatorUse, EveryToggleStartsOnTheFirstPressAndStopsOnTheSecond) {
    bind_encoder_controls(ctx());
    tcp_unit();
    c("edit_comm_password").setText("1234");
    click_page("tab_audio_cfg");
    auto* tones = widget<QComboBox>("cbxAudioTone");
    tones->setCurrentIndex(0);  // "ATT 853Hz"
    struct Case {
        const char* button;
        const char* caption;
        CommandCode start, stop;
    };
    const Case toggles[] = {
        {"spdPlayTone", "Play Tone", 0x2000A, 0x2000C},
        {"spdPlayAudio", "Playback", 0x20007, 0x20008},
        {"spdRecordAudio", "Record", 0x20003, 0x20005},
    };
    auto sent = [this](CommandCode code) {
        for (const auto& [text, c] : received())
            if (c == code) return true;
        return false;
    };
    for (const Case& k : toggles) {
        auto* button = widget<QPushButton>(k.button);
        ASSERT_EQ(button->text(), k.caption);
        click(k.button);
        EXPECT_TRUE(sent(k.start)) << k.button << ": the first press does not start";
        EXPECT_FALSE(sent(k.stop)) << k.button << ": the first press stops";
        EXPECT_EQ(button->text(), "STOP") << k.button;
        EXPECT_TRUE(button->isChecked()) << k.button;
        click(k.button);
        EXPECT_TRUE(sent(k.stop)) << k.button << ": the second press does not stop";
        EXPECT_EQ(button->text(), k.caption) << k.button;
        EXPECT_FALSE(button->isChecked()) << k.button;
    }
    EXPECT_TRUE(app.op.messages.empty()) << message_texts().toStdString();
}

TEST_F(OperatorUse, DebugOnlyControlsShowOnlyInDebugMode) {
    // The page each control lies on (the Debug page is itself one of them).
    const std::pair<const char*, const char*> debug_only[] = {
        {"btnEOMencode", "tab_utilities"},
        {"cbShowRXLog", "tab_logs"},
        {"btn_open_cap_debug", "tab_utilities"},
        {"btn_flash_firmware", "tab_utilities"},
    };
    const int debug_page = page_index("tab_debug");
    for (bool debug : {false, true, false}) {
        apply_debug_mode(ctx(), debug);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->pages()->isTabVisible(debug_page), debug);
        for (const auto& [name, page] : debug_only)
            EXPECT_EQ(widget(name)->isHidden(), !debug) << name << (debug ? " hidden in" : " shown outside")
                                                        << " debug mode (" << page << ")";
        EXPECT_TRUE(widget("panel_cap_debug")->isHidden()) << "the CAP debug panel opens only from its button";
    }
}

TEST_F(OperatorUse, UtilitiesPageNeedsNoHorizontalScrollBar) {
    click_page("tab_utilities");
    auto* scroll = qobject_cast<QScrollArea*>(window->pages()->currentWidget());
    ASSERT_NE(scroll, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible())
        << "content " << scroll->widget()->minimumSizeHint().width() << " wide in " << scroll->viewport()->width();
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

TEST_F(OperatorUse, TheStatusBarSaysWhatHappenedAndShowsTheLink) {
    tcp_unit();
    c("edit_comm_password").setText("1234");
    auto* link = window->findChild<QLabel*>("status_link");
    auto* note = window->findChild<QLabel*>("status_notice");
    ASSERT_TRUE(link && note);
    EXPECT_TRUE(link->text().endsWith("Not connected")) << link->text().toStdString();

    click("btn_connect");
    EXPECT_TRUE(link->text().endsWith(QString("Connected over TCP 127.0.0.1:%1").arg(tcp_port)))
        << link->text().toStdString();
    click("btn_disconnect");
    EXPECT_TRUE(link->text().endsWith("Not connected")) << link->text().toStdString();

    SiteConfig& unit_cfg = sim::unit_config(engine()).config;
    unit_cfg.network_card.ip.address = *ip_from_text("192.168.1.50");
    const std::uint32_t county = 18097;  // programming wants a usable address and a county
    unit_cfg.counties.add_locations(std::span(&county, 1));
    app.op.answers.push_back(true);  // "Retrieve Configuration?"
    click("btn_retrieve_config");
    EXPECT_TRUE(note->text().startsWith("Configuration retrieved from Alpha \u2014 ")) << note->text().toStdString();

    // A failure keeps its message box and leaves no note of success.
    c("status_notice").setCaption({});
    unit.reset();
    click("btn_program_config");
    EXPECT_TRUE(note->text().isEmpty()) << note->text().toStdString();
    EXPECT_FALSE(app.op.messages.empty());
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

// The busy panel carries the current step's text; the general wait text does not stand above it.
TEST_F(OperatorUse, TheBusyDialogShowsOneMessageAtATime) {
    c("lblWait").setCaption("... Wait a Moment ...\nUploading Data to the Encoder/Decoder");
    c("lblULoad").setCaption("Retrieving Data ...");
    c("pnlULoad").setVisible(true);
    c("Tondrel_dialog_wnd").setVisible(true);
    QWidget* wait = dialog->findChild<QLabel*>("lblWait");
    ASSERT_NE(wait, nullptr);
    EXPECT_FALSE(wait->isVisible()) << "two messages at once";
    c("pnlULoad").setVisible(false);
    EXPECT_TRUE(wait->isVisible()) << "the wait text alone shows";
    c("Tondrel_dialog_wnd").setVisible(false);
}

}  // namespace
}  // namespace ondrel
