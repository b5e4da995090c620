// Widgets bound to view-model components by name: the component leads the widget, the operator's
// actions come back as values and edited() signals, and a layout fills blank components.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "core/ops/view_model.h"
#include "core/ui/page_binder.h"

namespace ondrel {
namespace {

// A page with one widget of each kind, named as the components.
struct PageFixture {
    // page must be declared first: each widget initialiser below passes &page as parent, so page
    // owns and deletes them.
    QWidget page;
    ViewModel vm;
    QLineEdit* edit = new QLineEdit(&page);
    QSpinBox* spin = new QSpinBox(&page);
    QComboBox* combo = new QComboBox(&page);
    QCheckBox* check = new QCheckBox("Allow Administrator", &page);
    QTableWidget* grid = new QTableWidget(0, 3, &page);
    QListWidget* check_list = new QListWidget(&page);
    QGroupBox* radios = new QGroupBox(&page);
    QGroupBox* panel = new QGroupBox("Upgrade Firmware", &page);
    QWidget* layout_only = new QWidget(&page);

    // Each widget's object name is the name of the component it binds to, and the settings here
    // are the values a blank component should copy: max length 8, range 3 to 23, three items,
    // three column headers, two radio captions, a hidden panel.
    PageFixture() {
        edit->setObjectName("edit_station_id");
        edit->setMaxLength(8);
        spin->setObjectName("spin_rwt_max_hour");
        spin->setRange(3, 23);
        combo->setObjectName("combo_language");
        combo->addItems({"English", "Spanish", "English and Spanish"});
        check->setObjectName("cb_view_user_pw");
        grid->setObjectName("grid_users");
        grid->setHorizontalHeaderLabels({"", "User Name", "Permissions"});
        check_list->setObjectName("list_user_interfaces");
        // The checkList property marks this list to be bound as a check list, where the
        // component's selected indices are the checked items.
        check_list->setProperty("checkList", true);
        radios->setObjectName("radbtn_log_filter");
        auto* radio_layout = new QVBoxLayout(radios);
        for (const char* text : {"All", "Alerts"}) radio_layout->addWidget(new QRadioButton(text, radios));
        panel->setObjectName("pnlUpgradeFirmware");
        // Hidden so a component declared later starts hidden, as the last test checks.
        panel->setVisible(false);
        // Named but never declared, so the binder has no component to tie it to.
        layout_only->setObjectName("group_12");
        auto* layout = new QVBoxLayout(&page);
        for (QWidget* w : std::initializer_list<QWidget*>{edit, spin, combo, check, grid, check_list, radios, panel,
                                                          layout_only})
            layout->addWidget(w);
        // Shown so isVisible() on the children reflects their own state, since Qt reports a widget
        // as visible only when its ancestors are too.
        page.show();
    }

    // Declares every named widget except group_12.
    void declare_all() {
        vm.declare({"edit_station_id", "spin_rwt_max_hour", "combo_language", "cb_view_user_pw", "grid_users",
                    "list_user_interfaces", "radbtn_log_filter", "pnlUpgradeFirmware"});
    }
    Component& c(const char* name) { return vm[name]; }
};

TEST(PageBinding, BlankComponentsTakeTheLayoutsCaptionsItemsRangesAndTitles) {
    PageFixture f;
    f.declare_all();
    ui::bind_named_widgets(&f.page, f.vm);
    EXPECT_EQ(f.c("combo_language").lines(), (QStringList{"English", "Spanish", "English and Spanish"}));
    EXPECT_EQ(f.c("spin_rwt_max_hour").min(), 3);
    EXPECT_EQ(f.c("spin_rwt_max_hour").max(), 23);
    EXPECT_EQ(f.c("edit_station_id").property("MaxLength").toInt(), 8);
    EXPECT_EQ(f.c("cb_view_user_pw").caption(), "Allow Administrator");
    EXPECT_EQ(f.c("grid_users").columns(), (QStringList{"", "User Name", "Permissions"}));
    EXPECT_EQ(f.c("radbtn_log_filter").lines(), (QStringList{"All", "Alerts"}));
    EXPECT_FALSE(f.vm.has("group_12")) << "layout-only widgets name no component";
}

// A spy on each component's edited signal: changes made through the model must reach the widgets
// without any of them firing.
TEST(PageBinding, TheComponentLeadsAndModelChangesAreNotEdits) {
    PageFixture f;
    f.declare_all();
    ui::bind_named_widgets(&f.page, f.vm);
    QList<QSignalSpy*> spies;
    for (Component* c : f.vm.all()) spies << new QSignalSpy(c, &Component::edited);

    f.c("edit_station_id").setText("KSAL");
    // 0 lies below the range 3 to 23, so the spin box clamps it with no edited signal; the next
    // line sets 20, inside the range.
    f.c("spin_rwt_max_hour").setPosition(0);  // below the range: the spin box clamps, quietly
    f.c("spin_rwt_max_hour").setPosition(20);
    f.c("combo_language").setItemIndex(2);
    f.c("cb_view_user_pw").setChecked(true);
    // Each line is one row of tab-separated cells; the first cell is the key, in the column the
    // binder hides.
    f.c("grid_users").setLines({"1\tadmin\tConfiguration", "2\tnight\tEAS Alerts"});
    f.c("grid_users").setItemIndex(1);
    f.c("list_user_interfaces").setLines({"Serial", "MODEM", "Telephone", "Ethernet"});
    // Indices 1 and 3 become checked items, so item 3 is checked and item 0 is not.
    f.c("list_user_interfaces").setSelected({1, 3});
    f.c("radbtn_log_filter").setItemIndex(1);

    EXPECT_EQ(f.edit->text(), "KSAL");
    EXPECT_EQ(f.spin->value(), 20);
    EXPECT_EQ(f.combo->currentText(), "English and Spanish");
    EXPECT_TRUE(f.check->isChecked());
    ASSERT_EQ(f.grid->rowCount(), 2);
    EXPECT_EQ(f.grid->item(1, 1)->text(), "night");
    EXPECT_TRUE(f.grid->isColumnHidden(0)) << "the key column";
    EXPECT_EQ(f.grid->currentRow(), 1);
    ASSERT_EQ(f.check_list->count(), 4);
    EXPECT_EQ(f.check_list->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(f.check_list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(f.radios->findChildren<QRadioButton*>()[1]->isChecked());
    for (QSignalSpy* spy : spies) EXPECT_EQ(spy->count(), 0) << "the model's own change came back as an edit";
    qDeleteAll(spies);
}

// Each case acts on the widget as the operator would, then checks that the component holds the new
// value and counts its edited signals.
TEST(PageBinding, TheOperatorsActionsBecomeValuesAndEdits) {
    PageFixture f;
    f.declare_all();
    ui::bind_named_widgets(&f.page, f.vm);
    f.c("grid_users").setLines({"1\tadmin\tConfiguration", "2\tnight\tEAS Alerts"});
    f.c("list_user_interfaces").setLines({"Serial", "MODEM"});
    struct Case {
        const char* component;
        std::function<void()> act;
        std::function<bool(Component&)> holds;
        int edits = 1;
    };
    // keyClicks types one key at a time, so "WXYZ" gives four edits; every other case expects one.
    const Case cases[] = {
        {"edit_station_id", [&] { QTest::keyClicks(f.edit, "WXYZ"); }, [](Component& c) { return c.text() == "WXYZ"; },
         4 /* one per key */},
        {"spin_rwt_max_hour", [&] { f.spin->setValue(5); }, [](Component& c) { return c.position() == 5; }},
        {"combo_language",
         [&] {
             f.combo->setCurrentIndex(1);
             // setCurrentIndex alone does not emit activated, which Qt sends only for the user's
             // choice, so it is emitted by hand to stand for one.
             emit f.combo->activated(1);
         },
         [](Component& c) { return c.itemIndex() == 1; }},
        {"cb_view_user_pw", [&] { QTest::mouseClick(f.check, Qt::LeftButton); }, [](Component& c) { return c.checked(); }},
        {"list_user_interfaces", [&] { f.check_list->item(1)->setCheckState(Qt::Checked); },
         [](Component& c) { return c.selected() == QList<int>{1}; }},
        {"radbtn_log_filter", [&] { f.radios->findChildren<QRadioButton*>()[1]->click(); },
         [](Component& c) { return c.itemIndex() == 1; }},
    };
    for (const Case& k : cases) {
        QSignalSpy edited(&f.c(k.component), &Component::edited);
        k.act();
        EXPECT_TRUE(k.holds(f.c(k.component))) << k.component;
        EXPECT_EQ(edited.count(), k.edits) << k.component;
    }

    // Grids: a selected row is ItemIndex; a double click edits; Enter and Delete reach the model as keys.
    Component& grid = f.c("grid_users");
    // A double click on cell (0, 1) moves ItemIndex to row 0 and fires doubleClicked once.
    QSignalSpy double_clicked(&grid, &Component::doubleClicked);
    f.grid->selectRow(1);
    EXPECT_EQ(grid.itemIndex(), 1);
    emit f.grid->cellDoubleClicked(0, 1);
    EXPECT_EQ(grid.itemIndex(), 0);
    EXPECT_EQ(double_clicked.count(), 1);
    // Keys reach the model through the KeyPressed property as names: Delete as "Delete" and Return
    // as "Enter".
    QTest::keyClick(f.grid, Qt::Key_Delete);
    EXPECT_EQ(grid.property("KeyPressed").toString(), "Delete");
    QTest::keyClick(f.grid, Qt::Key_Return);
    EXPECT_EQ(grid.property("KeyPressed").toString(), "Enter");
}

// Binding against a view model that lacks the widgets' names creates no components, even when two
// pages bind the same model; declaring them later ties them to the widgets.
TEST(PageBinding, AWidgetWaitsForItsComponentToBeDeclared) {
    PageFixture f;
    f.vm.declare({"lblAbout"});  // the view model already holds other components
    ui::bind_named_widgets(&f.page, f.vm);
    ui::bind_named_widgets(&f.page, f.vm);  // a second page binds against the same view model
    // Only lblAbout, declared before binding, is present.
    EXPECT_EQ(f.vm.all().size(), 1) << "binding created components";

    f.vm.declare({"edit_station_id", "pnlUpgradeFirmware"});
    // A freshly declared panel takes its state from the hidden widget.
    EXPECT_FALSE(f.c("pnlUpgradeFirmware").visible()) << "a fresh panel starts as the layout hides it";
    f.c("edit_station_id").setText("KSAL");
    EXPECT_EQ(f.edit->text(), "KSAL");
    f.c("pnlUpgradeFirmware").setVisible(true);
    EXPECT_TRUE(f.panel->isVisible());
    EXPECT_EQ(f.c("pnlUpgradeFirmware").caption(), "Upgrade Firmware");
}

}  // namespace
}  // namespace ondrel
