// Binds Qt widgets to view-model components: the component's properties drive the widget, and what the
// operator does in the widget goes back into the component (and its clicked/edited signals).
//
// Where a component is still blank (no caption, no items, no column titles, the untouched 0..100
// range), binding fills it from the widget as the page layout sets it up, so a layout's captions,
// items and ranges reach the view model; from then on the component leads.
#pragma once

#include "core/ops/component.h"

class QWidget;
class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QSpinBox;
class QProgressBar;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;

namespace ondrel::ui {

void bind_widget(QWidget* w, Component& c);  // Enabled and Visible only
void bind_label(QLabel* w, Component& c);
void bind_button(QAbstractButton* w, Component& c);
void bind_check(QCheckBox* w, Component& c);
// Text; the "MaxLength" property limits it and "Masked" shows it as "*".
void bind_edit(QLineEdit* w, Component& c);
// Position within Min..Max.
void bind_spin(QSpinBox* w, Component& c);
void bind_progress(QProgressBar* w, Component& c);
// Lines are the items, ItemIndex the chosen one.
void bind_combo(QComboBox* w, Component& c);
void bind_list(QListWidget* w, Component& c);
// A list whose items carry check boxes: the checked rows are the component's selected().
void bind_check_list(QListWidget* w, Component& c);
// Columns are the titles (an empty title is the hidden key column), Lines the rows with their cells
// separated by '\t', ItemIndex the selected row, the "Hint" property the tool tip. A double click is a
// double click on the component; Enter and Delete set its "KeyPressed" property.
void bind_grid(QTableWidget* w, Component& c);
void bind_memo(QPlainTextEdit* w, Component& c);
// A group of radio buttons; the component's Lines are their texts and ItemIndex the checked one.
// Buttons already in the box are kept while their texts match.
void bind_radio_group(QWidget* box, Component& c);
// A titled panel: Enabled, Visible and the title as Caption.
void bind_group(QGroupBox* w, Component& c);
// A page control: Lines are the page captions, ItemIndex the page shown.
void bind_tabs(QTabWidget* w, Component& c);

}  // namespace ondrel::ui
