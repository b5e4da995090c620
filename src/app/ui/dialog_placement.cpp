/*
 * fit_lists_to_content gives each non-empty list a minimum size for its widest item and at most
 * twelve rows. place_dialog sizes a dialog from its size hint, bounded by the screen's available
 * area, then centres it on its owner's frame and keeps it on the screen.
 */
#include "app/ui/dialog_placement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace ondrel::ui {

void fit_lists_to_content(QWidget* root) {
    constexpr int kRowsShown = 12;
    for (auto* list : root->findChildren<QListWidget*>()) {
        if (list->count() == 0) continue;
        const int frame = 2 * list->frameWidth();
        // The scroll bar's width is added only when there are more than twelve rows, because only
        // then does a vertical bar appear.
        const int scroll = list->count() > kRowsShown ? list->verticalScrollBar()->sizeHint().width() : 0;
        // Capped at 480 px. Example: an item 300 wide, a 1 px frame on each side and no scroll bar
        // give 300 + 2 + 0 + 8 = 310.
        list->setMinimumWidth(std::min(480, list->sizeHintForColumn(0) + frame + scroll + 8));
        const int rows = std::min(list->count(), kRowsShown);
        // Example: 20 rows of 18 px show twelve: 12 * 18 + 2 + 2 = 220.
        list->setMinimumHeight(rows * list->sizeHintForRow(0) + frame + 2);
    }
}

void place_dialog(QWidget* dialog, QWidget* owner) {
    if (!owner) owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // Activating the layout first makes sizeHint reflect the dialog's current content.
    if (dialog->layout()) dialog->layout()->activate();
    QSize size = dialog->sizeHint().expandedTo(dialog->minimumSizeHint());
    size = size.boundedTo(room.size() - QSize(40, 60));
    if (dialog->layout() && dialog->layout()->sizeConstraint() == QLayout::SetFixedSize)
        dialog->adjustSize();
    else
        dialog->resize(size);
    const QRect frame = dialog->frameGeometry();
    const QSize outer = frame.size().expandedTo(dialog->size());
    QPoint centre = owner ? owner->frameGeometry().center() : room.center();
    QPoint top_left(centre.x() - outer.width() / 2, centre.y() - outer.height() / 2);
    // The upper bound is raised to at least room.left(), so a dialog wider than the room is pinned
    // to the left edge. Without it, std::clamp would get a lower bound above the upper one.
    top_left.setX(std::clamp(top_left.x(), room.left(), std::max(room.left(), room.right() - outer.width())));
    top_left.setY(std::clamp(top_left.y(), room.top(), std::max(room.top(), room.bottom() - outer.height())));
    dialog->move(top_left);
}

}  // namespace ondrel::ui
