/*
 * Sizes and places dialogs. place_dialog brings every layout up to date from the innermost out,
 * takes the size hint bounded by the screen's free area less a margin, then centres the frame on
 * the owner and clamps it inside that area. fit_lists_to_content sets list minimum sizes, which
 * the size hint then takes in, so it has to run before placing. show_editor_while_visible makes a
 * dialog follow a component's Visible and defers each showing to the next event loop turn.
 */
#include "core/ui/dialog_placement.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "core/ops/view_model.h"

namespace ondrel::ui {

void fit_lists_to_content(QWidget* root) {
    constexpr int kRowsShown = 12;
    for (auto* list : root->findChildren<QListWidget*>()) {
        if (list->count() == 0) continue;
        const int frame = 2 * list->frameWidth();
        // Room for a scroll bar is added only past twelve rows, the most shown at once.
        const int scroll = list->count() > kRowsShown ? list->verticalScrollBar()->sizeHint().width() : 0;
        // With a widest item of 300, a 1-pixel frame and no scroll bar, the minimum width is 300 +
        // 2 + 0 + 8 = 310; nothing wider than 480 is asked for.
        list->setMinimumWidth(std::min(480, list->sizeHintForColumn(0) + frame + scroll + 8));
        const int rows = std::min(list->count(), kRowsShown);
        // Every row is taken to be as tall as the first: twelve rows of 18 give 12 * 18 + 2 + 2 =
        // 220.
        list->setMinimumHeight(rows * list->sizeHintForRow(0) + frame + 2);
    }
}

namespace {

int depth_below(const QWidget* w, const QWidget* root) {
    int depth = 0;
    for (; w && w != root; w = w->parentWidget()) ++depth;
    return depth;
}

// The layouts of a hidden dialog do not take in a panel shown or hidden inside it until the dialog shows,
// and would then resize it where it was placed at its old size: every layout is brought up to date first,
// from the innermost out, each handing its new size to the one around it.
void settle_layouts(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // Stable sorting puts the deepest widgets first and keeps siblings in order; the root is
    // appended last so its layout sees every child's new size.
    std::stable_sort(widgets.begin(), widgets.end(), [root](const QWidget* a, const QWidget* b) {
        return depth_below(a, root) > depth_below(b, root);
    });
    widgets.append(root);
    for (QWidget* w : widgets) {
        // Child windows size themselves and are skipped.
        if (w != root && w->isWindow()) continue;
        w->updateGeometry();
        if (QLayout* layout = w->layout()) {
            // Invalidating and then activating recomputes the layout now rather than when the
            // dialog next handles events.
            layout->invalidate();
            layout->activate();
        }
    }
}

}  // namespace

void place_dialog(QWidget* dialog, QWidget* owner) {
    if (!owner) owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // With no screen at all a fixed area stands in for the free space.
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    settle_layouts(dialog);
    QSize size = dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    // A 1920 by 1040 free area allows at most 1880 by 980.
    size = size.boundedTo(room.size() - QSize(40, 60));
    // A fixed-size layout sets the size itself, and a resize would be overridden.
    if (dialog->layout() && dialog->layout()->sizeConstraint() == QLayout::SetFixedSize)
        dialog->adjustSize();
    else
        dialog->resize(size);
    const QRect frame = dialog->frameGeometry();
    // The frame is taken as at least the dialog's own size, as it may be no larger before the
    // first showing.
    const QSize outer = frame.size().expandedTo(dialog->size());
    QPoint centre = owner ? owner->frameGeometry().center() : room.center();
    QPoint top_left(centre.x() - outer.width() / 2, centre.y() - outer.height() / 2);
    // std::max keeps the clamp's bounds in order for a dialog wider than the area, which then
    // starts at the left edge.
    top_left.setX(std::clamp(top_left.x(), room.left(), std::max(room.left(), room.right() - outer.width())));
    top_left.setY(std::clamp(top_left.y(), room.top(), std::max(room.top(), room.bottom() - outer.height())));
    dialog->move(top_left);
}

void show_editor_while_visible(QDialog* dialog, Component& shown) {
    auto open = [dialog, &shown] {
        // Checked again when the deferred call runs, as the component may have been hidden or the
        // dialog shown in between.
        if (!shown.visible() || dialog->isVisible()) return;
        fit_lists_to_content(dialog);
        place_dialog(dialog);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
    auto sync = [dialog, &shown, open] {
        if (shown.visible() == dialog->isVisible()) return;
        if (shown.visible())
            QTimer::singleShot(0, dialog, open);
        else
            dialog->hide();
    };
    sync();
    QObject::connect(&shown, &Component::changed, dialog, sync);
}

}  // namespace ondrel::ui
