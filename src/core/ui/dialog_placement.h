// Where a dialog opens: centred on the window it belongs to, at the size that shows what it holds now
// (within the screen), whatever size it had the last time it was open.
#pragma once

class QDialog;
class QWidget;

namespace ondrel {
class Component;
}

namespace ondrel::ui {

// Lists show their longest item and, up to a dozen, all their rows.
void fit_lists_to_content(QWidget* root);
// Sizes `dialog` to its content and centres it on `owner` (its parent window when null), kept on the
// owner's screen.
void place_dialog(QWidget* dialog, QWidget* owner = nullptr);
// Shows the editor dialog while `shown` is Visible (fitted to its lists, placed, raised) and hides it
// otherwise. A list editor fills its panel after making the dialog visible, in the same turn of the event
// loop, so the dialog is fitted and shown on the next turn, once its lists hold what they will show.
void show_editor_while_visible(QDialog* dialog, Component& shown);

}  // namespace ondrel::ui
