// The main window's layout at the size it opens at on a 1366×768 screen: every page without a
// horizontal scroll bar, no caption cut, the General page whole, and the window resizable.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>

#include "window_fixture.h"

namespace ondrel {
namespace {

// What of a widget's own text does not fit the room it was given.
QString cut_text(QWidget* w) {
    // Returns a description naming the widget, its wanted width and its actual width when the text
    // needs more room than it has. Otherwise it returns an empty string, which callers treat as
    // "fits".
    auto too_narrow = [w](int wanted) {
        return wanted > w->width() ? QString("%1 (%2 wide in %3)").arg(w->objectName()).arg(wanted).arg(w->width())
                                   : QString();
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Word-wrapped labels are skipped because they reflow, and so are empty labels and labels
        // showing a pixmap.
        if (label->wordWrap() || label->text().isEmpty() || label->pixmap().isNull() == false) return {};
        return too_narrow(label->sizeHint().width());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty()) return {};
        return too_narrow(button->sizeHint().width());
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty()) return {};
        // A group box is measured by its title's text advance plus a 16-pixel allowance, not by
        // its size hint.
        return too_narrow(group->fontMetrics().horizontalAdvance(group->title()) + 16);
    }
    // Widgets of any other kind are not checked.
    return {};
}

TEST_F(WindowTest, AtTheDefaultSizeNoPageScrollsSidewaysAndNoCaptionIsCut) {
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->frameGeometry().width(), 1366);
    EXPECT_LE(window->frameGeometry().height(), 768);
    // Passing true makes the test strict: the centre must lie inside the screen, not on its edge.
    EXPECT_TRUE(screen.contains(window->frameGeometry().center(), true));
    EXPECT_LT(window->minimumWidth(), window->maximumWidth()) << "the window can be resized";
    EXPECT_GE(window->centralWidget()->width(), 727);

    // Debug mode makes the Debug page's tab visible, so the loop checks that page too.
    apply_debug_mode(ctx(), true);  // the Debug page too
    QStringList scrolled, cut;
    QTabWidget* pages = window->pages();
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        // Lets the newly current page lay itself out before its scroll bars and children's
        // visibility are read.
        QCoreApplication::processEvents();
        QWidget* page = pages->currentWidget();
        if (auto* scroll = qobject_cast<QScrollArea*>(page)) {
            if (scroll->horizontalScrollBar()->isVisible()) scrolled << page->objectName();
            // Only the General page must fit vertically; other pages may scroll up and down.
            if (page->objectName() == "tab_general") {
                EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the General page needs scrolling";
            }
        }
        for (QWidget* w : page->findChildren<QWidget*>()) {
            // Widgets that are hidden, or whose parent is hidden, are skipped. This keeps
            // collapsed panels from being reported.
            if (!w->isVisible()) continue;
            const QString what = cut_text(w);
            if (!what.isEmpty()) cut << page->objectName() + ": " + what;
        }
    }
    EXPECT_TRUE(scrolled.isEmpty()) << "pages that scroll sideways: " << scrolled.join(", ").toStdString();
    EXPECT_TRUE(cut.isEmpty()) << "cut captions:\n" << cut.join("\n").toStdString();
}

TEST_F(WindowTest, TheChangedNoticeAndTheStatusPanelsShowWhole) {
    show_config_changed_notice(ctx(), true);
    QCoreApplication::processEvents();
    QStringList cut;
    // The search is recursive, so labels nested inside status bar panels are checked as well.
    for (auto* label : window->statusBar()->findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        const QString what = cut_text(label);
        if (!what.isEmpty()) cut << what;
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
}

}  // namespace
}  // namespace ondrel
