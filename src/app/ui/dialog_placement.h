// Where a dialog opens: centred on the window it belongs to, at the size that shows what it holds now
// (within the screen), whatever size it had the last time it was open.
#pragma once

class QWidget;

namespace ondrel::ui {

// Lists show their longest item and, up to a dozen, all their rows.
void fit_lists_to_content(QWidget* root);
// Sizes `dialog` to its content and centres it on `owner` (its parent window when null), kept on the
// owner's screen.
void place_dialog(QWidget* dialog, QWidget* owner = nullptr);

}  // namespace ondrel::ui
