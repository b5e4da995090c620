// Where the editor dialogs open, each panel opened twice with the mouse: centred on the main window,
// wholly on the screen, the same size both times, and a list showing its content (its longest item whole
// and every row, or at least kRowsShown of them).
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>

#include "window_fixture.h"

namespace ondrel {
namespace {

constexpr int kRowsShown = 10;
constexpr int kCentreSlack = 4;

struct Opening {
    QRect frame;
    int rows = 0;        // the list's rows
    int rows_shown = 0;  // the rows its viewport has room for
    int widest = 0;      // the width of its longest item
    int room = 0;        // the viewport's width
};

class DialogPlacement : public DeviceEditorWindowTest {
protected:
    // Opens the panel of `dialog` with a click on `opener`, notes the dialog and its list (if any) as
    // they show, and cancels.
    Opening open(QDialog* dialog, const char* opener, const char* panel, const char* list, const char* cancel) {
        Opening seen;
        when_shown(
            window.get(),
            [dialog, panel] {
                QWidget* p = dialog->findChild<QWidget*>(panel);
                return dialog->isVisible() && p && p->isVisible();
            },
            [&, dialog] {
                seen.frame = dialog->frameGeometry();
                if (auto* l = list ? dialog->findChild<QListWidget*>(list) : nullptr) {
                    seen.rows = l->count();
                    seen.rows_shown = l->count() ? l->viewport()->height() / l->sizeHintForRow(0) : 0;
                    seen.widest = l->sizeHintForColumn(0);
                    seen.room = l->viewport()->width();
                }
                auto* b = dialog->findChild<QWidget*>(panel)->findChild<QAbstractButton*>(cancel);
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            },
            [dialog] { dialog->close(); }, panel);
        click(opener);
        return seen;
    }
};

TEST_F(DialogPlacement, ListEditorsOpenCentredWholeAndTheSameSizeBothTimes) {
    // The accounts' county list offers the site's counties: a dozen of them, by their long names.
    for (std::uint32_t code = 48001; code < 48025; code += 2)
        ASSERT_GE(ctx().cfg().counties.put_entry(CountyEntry{code, 48, 0, {}}), 0);

    struct Case {
        const char* page;
        const char* opener;
        const char* panel;
        const char* list;  // null: a panel without a list
        const char* cancel;
        QDialog* dialog;
    };
    // The device panels follow one another in their dialog: the Prismet panel opens where the shorter
    // IP switch panel was.
    const Case cases[] = {
        {"tab_county_cfg", "btn_add_county", "panel_county_select", "list_county_select", "btn_county_cancel",
         editor.get()},
        {"tab_user_cfg", "btn_add_user", "panel_user_config", "list_user_counties", "btn_user_cancel", editor.get()},
        {"tab_ipgpo_cfg", "btn_add_ipgpo", "panel_ipgpo_device", nullptr, "btn_cancel_ipgpo_cfg", devices.get()},
        {"tab_prismet", "btn_add_vision", "panel_vision_config", nullptr, "btn_vision_cancel", devices.get()},
    };
    const QRect screen = window->screen()->availableGeometry();
    const QPoint centre = window->frameGeometry().center();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.panel);
        click_page(k.page);
        const Opening first = open(k.dialog, k.opener, k.panel, k.list, k.cancel);
        const Opening second = open(k.dialog, k.opener, k.panel, k.list, k.cancel);
        EXPECT_EQ(first.frame.size(), second.frame.size());
        for (const Opening& o : {first, second}) {
            EXPECT_LE((o.frame.center() - centre).manhattanLength(), kCentreSlack)
                << "dialog centre " << o.frame.center().x() << "," << o.frame.center().y() << ", window centre "
                << centre.x() << "," << centre.y();
            EXPECT_TRUE(screen.contains(o.frame)) << "the dialog reaches off the screen";
            if (!k.list) continue;
            ASSERT_GT(o.rows, 0);
            EXPECT_GE(o.rows_shown, std::min(o.rows, kRowsShown)) << "rows shown of " << o.rows;
            EXPECT_LE(o.widest, o.room) << "the longest item is cut";
        }
    }
}

}  // namespace
}  // namespace ondrel
