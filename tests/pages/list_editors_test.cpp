// The list editors of the Users, Counties and EAS pages through the modal editor protocol: the
// scripted operator fills the editor panel and presses its buttons.
#include <gtest/gtest.h>

#include "pages/ops/list_editors.h"
#include "pages_fixture.h"

namespace ondrel {
namespace {

using testing::PagesFixture;

// Queues what the operator does the next time an editor panel shows.
void when_panel_shows(PagesFixture& f, std::function<void()> act) {
    // Each panel that shows uses up the next queued action, so the number of actions left over
    // shows whether an editor opened. The panel name passed to the callback is ignored.
    f.op.on_panel.push_back([act = std::move(act)](const QString&) { act(); });
}

void type_account(PagesFixture& f, const char* name, const char* pin, const char* password) {
    f.c("edit_user_name").setText(name);
    f.c("edit_user_pin").setText(pin);
    f.c("edit_user_password").setText(password);
}

int count_messages(PagesFixture& f, const QString& text) {
    int n = 0;
    for (const auto& m : f.op.messages) n += m.text == text ? 1 : 0;
    return n;
}

// QStringList::value gives an empty string when the row has fewer columns than asked for.
QString cell(PagesFixture& f, const char* grid, int row, int column) {
    return f.c(grid).line(row).split('\t').value(column);
}

// ---- Users ----

TEST(UsersEditor, AddsAnAccountAndShowsItInTheGrid) {
    PagesFixture f;
    when_panel_shows(f, [&] {
        // While the editor is open, the main page control is disabled, so the editor acts as a
        // modal panel.
        EXPECT_TRUE(f.c("panel_user_config").visible());
        EXPECT_FALSE(f.c("pgcMain").enabled());
        type_account(f, "Operator", "2468", "night-shift");
        // Permission indexes 0 and 2 show as "Configuration, EAS Alerts", and interface index 3
        // shows as "Ethernet".
        f.c("list_user_permissions").setSelected({0, 2});
        f.c("list_user_interfaces").setSelected({3});
        f.c("btn_user_accept").click();
    });
    f.c("btn_add_user").click();
    ASSERT_EQ(f.c("grid_users").lines().size(), 2);
    EXPECT_EQ(f.c("grid_users").columns(), (QStringList{"", "User Name", "Permissions", "Interfaces", "Counties"}));
    // Row 0 is the administrator, so the new account is row 1. section('\t', 1) drops the unnamed
    // first column.
    EXPECT_EQ(f.c("grid_users").lines()[1].section('\t', 1),
              "Operator\tConfiguration, EAS Alerts\tEthernet\tAll Locations");
    EXPECT_EQ(f.marked(), std::vector<std::string>{"users"});
    EXPECT_TRUE(f.cfg().config_changed);
    EXPECT_TRUE(f.notice());
    EXPECT_FALSE(f.c("panel_user_config").visible());
    EXPECT_TRUE(f.c("pgcMain").enabled());
}

// Runs once for each answer to the question asked about an account that can do nothing. "Yes"
// keeps it with no rights or interfaces. "No" leaves the editor open, and a second queued action
// grants EAS Alerts and telephone, so the question is asked only once either way.
TEST(UsersEditor, ANewAccountStartsWithoutRightsAndOneThatCanDoNothingIsQuestioned) {
    for (bool keep_as_is : {false, true}) {
        PagesFixture f;
        when_panel_shows(f, [&] {
            EXPECT_TRUE(f.c("list_user_permissions").selected().isEmpty()) << "a new account is granted nothing";
            EXPECT_TRUE(f.c("list_user_interfaces").selected().isEmpty());
            type_account(f, "Operator", "2468", "night-shift");
            f.c("btn_user_accept").click();
        });
        // The scripted operator takes its reply to the next question from this queue.
        f.op.answers.push_back(keep_as_is);
        if (!keep_as_is)  // "No": the editor stays open and the operator grants the telephone
            when_panel_shows(f, [&] {
                f.c("list_user_permissions").setSelected({2});
                f.c("list_user_interfaces").setSelected({2});
                f.c("btn_user_accept").click();
            });
        f.c("btn_add_user").click();
        int questions = 0;
        for (const auto& m : f.op.messages) questions += m.title == kUserCannotActTitle ? 1 : 0;
        EXPECT_EQ(questions, 1) << keep_as_is;
        ASSERT_EQ(f.c("grid_users").lines().size(), 2) << keep_as_is;
        const UserEntry& u = f.cfg().users.users[1];
        EXPECT_EQ(u.name, "Operator");
        EXPECT_EQ(u.rights, keep_as_is ? 0 : UserEntry::kEasAlerts);
        EXPECT_EQ(u.interfaces, keep_as_is ? 0 : UserEntry::kTelephone);
        EXPECT_EQ(u.priority, 0) << "the empty record's priority";
    }
}

// Each bad account is refused with exactly one message and the editor stays open. A second queued
// action then enters a valid account, which leaves two rows: the administrator and the corrected
// account.
TEST(UsersEditor, ARefusedAccountKeepsTheEditorOpenWithTheMessage) {
    struct Bad {
        const char *name, *pin, *password;
    };
    for (Bad bad : {Bad{"Administrator", "2468", "night-shift"},  // duplicate name
                    Bad{"Operator", "2468", "Marbletonfish"},      // duplicate password
                    Bad{"Operator", "12", "night-shift"},          // PIN too short
                    Bad{"O'Brien", "2468", "night-shift"}}) {      // refused character
        PagesFixture f;
        when_panel_shows(f, [&] {
            type_account(f, bad.name, bad.pin, bad.password);
            f.c("btn_user_accept").click();
        });
        // Still open: the operator corrects the account.
        when_panel_shows(f, [&] {
            EXPECT_TRUE(f.c("panel_user_config").visible());
            type_account(f, "Operator", "2468", "night-shift");
            f.c("list_user_permissions").setSelected({0});
            f.c("list_user_interfaces").setSelected({0});
            f.c("btn_user_accept").click();
        });
        f.c("btn_add_user").click();
        EXPECT_EQ(count_messages(f, kUserInvalidMessage), 1) << bad.name << " " << bad.pin << " " << bad.password;
        EXPECT_EQ(f.c("grid_users").lines().size(), 2) << bad.name;
    }
}

TEST(UsersEditor, AtThirtyTwoAccountsAddShowsTheLimitAndOpensNoEditor) {
    PagesFixture f;
    // Starts at 1 because the administrator already fills one slot; put_user with -1 takes the
    // next free slot.
    for (int i = 1; i < UsersBlock::kUserCount; ++i) {
        UserEntry u;
        u.name = "User" + std::to_string(i);
        u.pin = std::to_string(1000 + i);
        u.password = "pass" + std::to_string(i);
        ASSERT_GE(f.cfg().users.put_user(u, -1), 0);
    }
    // The cancel action is queued only so that an editor opened by mistake would not hang; it must
    // still be in the queue afterwards.
    when_panel_shows(f, [&] { f.c("btn_user_cancel").click(); });
    f.c("btn_add_user").click();
    EXPECT_EQ(f.op.titles(), std::vector<QString>{kUserLimitTitle});
    EXPECT_EQ(f.op.on_panel.size(), 1u) << "no editor was opened";
}

TEST(UsersEditor, EditOpensFromTheButtonADoubleClickAndEnterAndAnUnchangedAccountSetsNoMark) {
    PagesFixture f;
    // Typing the administrator password on the main page is what allows the administrator's
    // account to be edited, as the following test shows.
    f.c("edit_comm_password").setText("Marbletonfish");  // the administrator is the only account
    f.c("grid_users").setItemIndex(0);
    // The button, a double click and the Enter key must each open the editor. Accepting each time
    // without any change must set no block mark and show no notice.
    std::vector<std::function<void()>> ways = {[&] { f.c("btn_edit_user").click(); },
                                               [&] { f.c("grid_users").double_click(); },
                                               [&] { f.c("grid_users").setProperty("KeyPressed", "Enter"); }};
    for (auto& open : ways) {
        bool shown = false;
        when_panel_shows(f, [&] {
            shown = true;
            f.c("btn_user_accept").click();
        });
        open();
        EXPECT_TRUE(shown);
    }
    EXPECT_TRUE(f.marked().empty());
    EXPECT_FALSE(f.notice());
}

TEST(UsersEditor, TheAdministratorNeedsTheAdministratorPasswordOnTheMainPage) {
    struct Case {
        const char* typed_password;
        bool allow_view;
        bool editor_opens;
        bool masked;
    };
    // An empty or wrong password keeps the editor closed and shows the administrator message once.
    // With the right password the editor opens, and the password is unmasked only when viewing is
    // also allowed.
    for (Case c : {Case{"", false, false, true}, Case{"wrong", true, false, true},
                   Case{"Marbletonfish", false, true, true}, Case{"Marbletonfish", true, true, false}}) {
        PagesFixture f;
        f.c("edit_comm_password").setText(c.typed_password);
        f.c("cb_view_user_pw").setChecked(c.allow_view);
        f.c("grid_users").setItemIndex(0);
        bool masked = true;
        when_panel_shows(f, [&] {
            masked = f.c("edit_user_password").property("Masked").toBool();
            f.c("btn_user_cancel").click();
        });
        f.c("btn_edit_user").click();
        // The queue is empty exactly when the editor opened and used up the action.
        EXPECT_EQ(f.op.on_panel.empty(), c.editor_opens) << c.typed_password;
        EXPECT_EQ(count_messages(f, kAdministratorMessage), c.editor_opens ? 0 : 1) << c.typed_password;
        if (c.editor_opens) {
            EXPECT_EQ(masked, c.masked) << c.typed_password;
        }
    }
}

TEST(UsersEditor, DeleteRemovesTheSelectedAccountButNeverTheAdministrator) {
    PagesFixture f;
    UserEntry u;
    u.name = "Operator";
    u.pin = "2468";
    u.password = "night-shift";
    f.cfg().users.put_user(u, -1);
    // A second account is added with every field spelled out, as the aggregate form of UserEntry
    // requires.
    f.cfg().users.put_user(UserEntry{.number = 0, .interfaces = 0, .rights = 0, .priority = 0, .pin = "1357",
                                     .password = "day-shift", .name = "Second", .counties = {}, .reserved = {}},
                           -1);
    // The accounts were put straight into the block, so the grid must be refilled before rows can
    // be selected.
    fill_users_grid(*f.ctx);
    f.c("grid_users").setItemIndex(1);
    // Row 1 is deleted once by the button and then, after the rows shift up, again by the Delete
    // key. This leaves only the administrator.
    f.c("btn_delete_user").click();
    f.c("grid_users").setItemIndex(1);
    f.c("grid_users").setProperty("KeyPressed", "Delete");
    EXPECT_EQ(f.c("grid_users").lines().size(), 1);
    EXPECT_EQ(f.marked(), std::vector<std::string>{"users"});
    f.c("grid_users").setItemIndex(0);
    // Deleting row 0 is ignored, so the administrator remains with its password unchanged.
    f.c("btn_delete_user").click();
    EXPECT_EQ(f.c("grid_users").lines().size(), 1);
    EXPECT_EQ(f.cfg().users.users[0].password, "Marbletonfish");
}

// ---- Counties ----

TEST(CountiesEditor, AddChooseTheCountyOfLicenseAndDelete) {
    PagesFixture f;
    when_panel_shows(f, [&] {
        EXPECT_EQ(f.c("label_county_select").caption(), "Select Counties (0 selected)");
        // Choosing a state only fills the county list once edited() is emitted, as a front end
        // would do.
        f.c("combo_county_state").setItemIndex(0);
        emit f.c("combo_county_state").edited();
        f.c("list_county_select").setSelected({1, 2});
        f.c("btn_county_accept").click();
    });
    f.c("btn_add_county").click();
    const auto& counties = f.cfg().counties;
    const int added = static_cast<int>(counties.count());
    // At least two entries must exist after selecting two counties.
    ASSERT_GE(added, 2);
    EXPECT_EQ(f.c("grid_fips").lines().size(), added);
    EXPECT_EQ(f.marked(), std::vector<std::string>{"counties"});
    EXPECT_TRUE(f.notice());

    // The third county of the state becomes the county of license, marked in the first column.
    when_panel_shows(f, [&] {
        f.c("list_county_select").setItemIndex(3);
        f.c("btn_county_accept").click();
    });
    f.c("btn_county_of_license").click();
    // Entry 0 holds the county of license: the fourth location of the first state, as selected by
    // index 3.
    std::uint32_t license = counties.entries[0].code;
    EXPECT_EQ(location_by_code(license), &state_locations(state_rows()[0].number)[3]);
    EXPECT_EQ(cell(f, "grid_fips", 0, 1), "*");
    // The code is shown as five digits padded with leading zeros.
    EXPECT_EQ(cell(f, "grid_fips", 0, 4), QString("%1").arg(license, 5, 10, QChar('0')));

    f.c("grid_fips").setItemIndex(0);
    f.c("grid_fips").setProperty("KeyPressed", "Delete");
    EXPECT_EQ(counties.find_entry(license), -1);
    // Deleting the license entry brings the grid back to the count it had after the first add.
    EXPECT_EQ(f.c("grid_fips").lines().size(), added);
}

TEST(CountiesEditor, AtSixtyFourCountiesAddShowsTheLimitAndOpensNoEditor) {
    PagesFixture f;
    auto rows = location_rows();
    // Walks the location rows and counts only the entries put_entry accepts, stopping at the
    // block's capacity.
    for (std::size_t i = 0, n = 0; n < CountiesBlock::kEntryCount; ++i)
        if (f.cfg().counties.put_entry(CountyEntry{.code = rows[i].code, .state = rows[i].state, .subdivisions = 0,
                                                   .reserved18 = {}}) >= 0)
            ++n;
    when_panel_shows(f, [&] { f.c("btn_county_cancel").click(); });
    f.c("btn_add_county").click();
    EXPECT_EQ(f.op.titles(), std::vector<QString>{kCountyLimitTitle});
    EXPECT_EQ(f.op.on_panel.size(), 1u);
}

// ---- Events ----

TEST(EventsEditor, EditFromEnterChangesTheRowAndAnUnchangedEditSetsNoMark) {
    PagesFixture f;
    // Opening and accepting row 10 without any change sets no mark.
    f.c("grid_events").setItemIndex(10);
    when_panel_shows(f, [&] { f.c("btn_event_accept").click(); });
    f.c("grid_events").double_click();
    EXPECT_TRUE(f.marked().empty());

    // Bit 0 of enable_flags is the enabled state. The edit flips it, and the grid text is expected
    // to flip with it.
    bool was_enabled = (f.cfg().eas_events.entries[10].enable_flags & 1) != 0;
    when_panel_shows(f, [&] {
        f.c("cb_event_enabled").setChecked(!was_enabled);
        f.c("spin_event_priority").setPosition(9);
        f.c("btn_event_accept").click();
    });
    f.c("grid_events").setProperty("KeyPressed", "Enter");
    EXPECT_EQ(cell(f, "grid_events", 10, 3), was_enabled ? "Disabled" : "Enabled");
    EXPECT_EQ(cell(f, "grid_events", 10, 5), "9");
    EXPECT_EQ(f.marked(), std::vector<std::string>{"eas_events"});
}

TEST(EventsEditor, ACustomCodeMustBeThreeLettersAndOnlyTheLastTwoEventsTakeOne) {
    PagesFixture f;
    // Rows 60 and 61 are the last two of the 62 events. Only these accept a custom code.
    f.c("grid_events").setItemIndex(60);
    when_panel_shows(f, [&] {
        EXPECT_TRUE(f.c("edit_event_code").enabled());
        // "X1" is refused with one message and the editor stays open. The next action's "xyz" is
        // accepted and shown in capitals.
        f.c("edit_event_code").setText("X1");
        f.c("btn_event_accept").click();
    });
    when_panel_shows(f, [&] {
        f.c("edit_event_code").setText("xyz");
        f.c("btn_event_accept").click();
    });
    f.c("btn_edit_event").click();
    EXPECT_EQ(count_messages(f, kEventInvalidMessage), 1);
    EXPECT_EQ(cell(f, "grid_events", 60, 1), "XYZ");

    f.c("grid_events").setItemIndex(12);
    when_panel_shows(f, [&] {
        // For an ordinary event such as row 12, the code field is disabled.
        EXPECT_FALSE(f.c("edit_event_code").enabled());
        f.c("btn_event_cancel").click();
    });
    f.c("btn_edit_event").click();
}

}  // namespace
}  // namespace ondrel
