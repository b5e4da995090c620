// Editing the configuration pages with the keyboard and mouse, down to the site file. These tests need
// the pages' editing model; until its components are declared they are skipped with the reason.
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "window_fixture.h"

namespace ondrel {
namespace {

// The fixture activates the window and waits for it, since Tab only moves the focus in an active
// window; its helpers drive the pages, and the site file is written by leaving a page.
class PageEditing : public WindowTest {
protected:
    // Leaving a field with Tab moves the focus only in an active window.
    void SetUp() override {
        WindowTest::SetUp();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Skips the test while the editing model does not declare the components it edits.
    bool model_lacks(std::initializer_list<const char*> names) {
        // Stops at the first name the model does not have and keeps it in missing_ for the skip
        // message. An empty list lacks nothing and returns false.
        for (const char* name : names)
            if (!ctx().vm.has(name)) {
                missing_ = name;
                return true;
            }
        return false;
    }
    std::string missing_;

    // Runs act once the editor panel shows (the list editor waits for it inside the button's click),
    // or cancels the dialog when it never shows.
    void when_shown(const char* panel, std::function<void()> act) {
        // The name is qualified because the member hides the free helper. act runs once the panel
        // is visible; if it never shows, the fallback closes the editor so the click that opened
        // it can return.
        ondrel::when_shown(
            window.get(),
            [this, panel] {
                QWidget* w = editor->findChild<QWidget*>(panel);
                return w && w->isVisible();
            },
            act, [this] { editor->close(); }, panel);
    }

    // Ctrl+A selects the field's whole text, so the keystrokes replace it rather than add to it.
    void type_into(const char* name, const QString& text) {
        QWidget* field = widget(name);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);  // a page's field takes what was typed when it is left
    }

    // The check state is set directly, not with a mouse click. A failed ASSERT returns only from
    // tick, so the test goes on.
    void tick(const char* list, int row) {
        auto* w = widget<QListWidget>(list);
        ASSERT_GT(w->count(), row) << list;
        w->item(row)->setCheckState(Qt::Checked);
    }

    int rows(const char* grid) { return widget<QTableWidget>(grid)->rowCount(); }

    // Leaves the page and comes back, which writes the changed blocks into the site file.
    void store_by_page_change(const char* page) {
        click_page("tab_main");
        click_page(page);
    }
};

// GTEST_SKIP returns from the test body, so this has to come first in a test, before any change to
// the window.
#define SKIP_UNTIL_MODEL(...)                                                                     \
    if (model_lacks({__VA_ARGS__}))                                                               \
    GTEST_SKIP() << "the pages' editing model is not in this build (no component " << missing_ \
                 << "); this test runs once it is"

TEST_F(PageEditing, AFieldTypedOnEachSettingsPageReachesTheSiteFile) {
    SKIP_UNTIL_MODEL("spin_login_attempts", "edit_station_id", "combo_language", "spin_ntp_sync");
    struct Case {
        const char* page;
        const char* widget;
        std::function<void()> edit;
        std::function<bool(const SiteConfig&)> stored_right;
    };
    const Case cases[] = {
        {"tab_general", "spin_login_attempts", [&] { type_into("spin_login_attempts", "5"); },
         [](const SiteConfig& s) { return s.system_settings.lockout_attempts == 5; }},
        {"tab_general", "combo_language",
         [&] {
             widget("combo_language")->setFocus();
             // One Down moves the combo to the next item. The case expects kSpanish, so the combo
             // must start on the item just before it.
             QTest::keyClick(widget("combo_language"), Qt::Key_Down);
         },
         [](const SiteConfig& s) { return s.system_settings.alert_language == SystemSettingsBlock::kSpanish; }},
        {"tab_eas_cfg", "edit_station_id", [&] { type_into("edit_station_id", "KTST"); },
         [](const SiteConfig& s) { return QString::fromStdString(s.system_settings.station_id).trimmed() == "KTST"; }},
    };
    for (const Case& k : cases) {
        click_page(k.page);
        // The notice is hidden before each edit, so a notice seen afterwards belongs to this edit
        // alone.
        show_config_changed_notice(ctx(), false);
        k.edit();
        EXPECT_TRUE(c("panel_config_changed").visible()) << k.widget << ": the change shows no notice";
        store_by_page_change(k.page);
        EXPECT_TRUE(k.stored_right(*stored())) << k.widget << ": the site file does not hold the change";
    }
}

TEST_F(PageEditing, AddAndDeleteACounty) {
    SKIP_UNTIL_MODEL("grid_fips", "btn_add_county", "panel_county_select", "list_county_select");
    click_page("tab_county_cfg");
    // The new county is appended, so it lands at row index before; entries[before] is checked
    // below.
    const int before = rows("grid_fips");
    when_shown("panel_county_select", [this] {
        // The dialog waits inside btn_add_county's click, so this action has to be registered
        // before that click.
        tick("list_county_select", 1);
        click("btn_county_accept");
    });
    click("btn_add_county");
    const int after_add = rows("grid_fips");
    ASSERT_GT(after_add, before);
    store_by_page_change("tab_county_cfg");
    // The stored file must match the in-memory block byte for byte, and the appended entry must
    // carry a real code, not 0.
    EXPECT_EQ(stored()->counties.encode_file(), ctx().cfg().counties.encode_file());
    EXPECT_NE(stored()->counties.entries[static_cast<std::size_t>(before)].code, 0u);

    auto* grid = widget<QTableWidget>("grid_fips");
    grid->setFocus();
    grid->selectRow(before);
    // With its row selected, Delete in the grid removes that county.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(rows("grid_fips"), after_add - 1);
    store_by_page_change("tab_county_cfg");
    EXPECT_EQ(stored()->counties.encode_file(), ctx().cfg().counties.encode_file());
}

TEST_F(PageEditing, AddAndDeleteAUser) {
    SKIP_UNTIL_MODEL("grid_users", "btn_add_user", "btn_delete_user", "panel_user_config", "edit_user_name");
    click_page("tab_user_cfg");
    const int before = rows("grid_users");
    const UsersBlock users_before = ctx().cfg().users;  // compared by plain bytes: the file form is scrambled
    when_shown("panel_user_config", [this] {
        type_into("edit_user_name", "nightshift");
        type_into("edit_user_pin", "4711");
        type_into("edit_user_password", "m00nlight");
        tick("list_user_permissions", 2);
        tick("list_user_interfaces", 3);
        click("btn_user_accept");
    });
    click("btn_add_user");
    // The message count in the failure text shows whether a message box refused the new account.
    ASSERT_EQ(rows("grid_users"), before + 1) << "messages: " << app.op.messages.size();
    store_by_page_change("tab_user_cfg");
    EXPECT_FALSE(stored()->users == users_before) << "the site file lacks the new account";

    // The new account is the appended row, at index before.
    widget<QTableWidget>("grid_users")->selectRow(before);
    click("btn_delete_user");
    EXPECT_EQ(rows("grid_users"), before);
    store_by_page_change("tab_user_cfg");
    // Deleting it must bring the stored block back to exactly what it was before the add.
    EXPECT_TRUE(stored()->users == users_before) << "the site file still holds the deleted account";
}

TEST_F(PageEditing, EditAnEventWithEnterInTheGrid) {
    SKIP_UNTIL_MODEL("grid_events", "panel_event_config", "cb_event_enabled", "btn_event_accept");
    click_page("tab_eas_cfg");
    auto* grid = widget<QTableWidget>("grid_events");
    ASSERT_GT(grid->rowCount(), 2);
    grid->setFocus();
    grid->selectRow(2);
    // Column 3 shows the event's state; ticking cb_event_enabled must change that text.
    const QString state_before = grid->item(2, 3)->text();
    const Bytes events_before = ctx().cfg().eas_events.encode_file();
    when_shown("panel_event_config", [this] {
        click("cb_event_enabled");
        click("btn_event_accept");
    });
    // Return on the selected row opens panel_event_config; the registered action toggles the event
    // and accepts before this call returns.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_NE(grid->item(2, 3)->text(), state_before) << "the grid shows the old state";
    store_by_page_change("tab_eas_cfg");
    EXPECT_NE(stored()->eas_events.encode_file(), events_before);
}

}  // namespace
}  // namespace ondrel
