// Binds Qt widgets to view-model components: the component's properties drive the widget, and what the
// operator does in the widget goes back into the component (and its clicked/edited signals).
#pragma once

#include "app/ops/component.h"

class QWidget;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QCheckBox;
class QSpinBox;
class QProgressBar;
class QListWidget;
class QPlainTextEdit;

namespace ondrel::ui {

void bind_widget(QWidget* w, Component& c);  // Enabled and Visible only
void bind_label(QLabel* w, Component& c);
void bind_button(QAbstractButton* w, Component& c);
void bind_check(QCheckBox* w, Component& c);
void bind_edit(QLineEdit* w, Component& c);
void bind_spin(QSpinBox* w, Component& c);
void bind_progress(QProgressBar* w, Component& c);
void bind_list(QListWidget* w, Component& c);
void bind_memo(QPlainTextEdit* w, Component& c);
// A group of radio buttons made from the component's Lines; ItemIndex is the checked one.
void bind_radio_group(QWidget* box, Component& c);

}  // namespace ondrel::ui
