/*
 * Each bind function ties one Qt widget to one view-model Component in both directions. Component
 * to widget goes through follow, which applies the component's state at once and again on every
 * changed signal, comparing before setting so unchanged values are left alone. Widget to component
 * goes through user-action signals that store the new state, then emit edited or call click or
 * double_click. QSignalBlocker in the apply lambdas keeps programmatic updates from returning as
 * edits. Seeding from the widget runs before follow, or the first apply would overwrite the
 * layout's values.
 */
#include "core/ui/binding.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ondrel::ui {
namespace {

// Runs apply now and whenever the component changes, for as long as the widget lives.
template <typename W, typename F>
void follow(W* w, Component& c, F apply) {
    // Applying before connecting shows the component's state straight away; with the widget as the
    // connection's context, Qt drops the connection when the widget is destroyed.
    apply();
    QObject::connect(&c, &Component::changed, w, apply);
}

// Visibility is compared against isVisibleTo(parent), so a child hidden only because an ancestor
// is hidden is not taken as differing from the component.
void apply_common(QWidget* w, const Component& c) {
    if (w->isEnabled() != c.enabled()) w->setEnabled(c.enabled());
    // Top-level windows are shown by their own front end; child widgets follow Visible.
    if (w->parentWidget() && w->isVisibleTo(w->parentWidget()) != c.visible()) w->setVisible(c.visible());
}

// Captions keep their "\r\n" line breaks; widgets show plain newlines.
QString shown_text(const QString& caption) { return QString(caption).replace("\r\n", "\n"); }
// Line breaks are first brought to "\n" so that existing "\r\n" pairs are not doubled: "a\r\nb\nc"
// becomes "a\nb\nc" and then "a\r\nb\r\nc".
QString caption_of(const QString& shown) {
    QString caption = shown;
    return caption.replace("\r\n", "\n").replace('\n', "\r\n");
}

// A component that already has a caption keeps it; only a blank one takes the widget's text.
void seed_caption(Component& c, const QString& widget_text) {
    if (c.caption().isEmpty() && !widget_text.isEmpty()) c.setCaption(caption_of(widget_text));
}

// The component's untouched range: a layout's range is taken over.
bool has_default_range(const Component& c) { return c.min() == 0 && c.max() == 100; }

// Enter and Delete on a grid reach the model as the component's "KeyPressed" property (edit or delete
// the selected row); the model clears it once it has acted.
class GridKeys : public QObject {
public:
    // Parented to the grid, the filter is deleted with it; it holds a reference to c, so c has to
    // outlive the grid.
    GridKeys(QTableWidget* grid, Component& c) : QObject(grid), c_(c) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and the keypad's Enter both report "Enter".
        const char* pressed = key == Qt::Key_Return || key == Qt::Key_Enter ? "Enter"
                              : key == Qt::Key_Delete                   ? "Delete"
                                                                        : nullptr;
        // Any other key passes through, so the grid's own navigation keeps working.
        if (!pressed) return false;
        c_.setProperty("KeyPressed", QString(pressed));
        // Returning true consumes the key, so the grid never handles Enter or Delete itself.
        return true;
    }

private:
    Component& c_;
};

}  // namespace

void bind_widget(QWidget* w, Component& c) {
    follow(w, c, [w, &c] { apply_common(w, c); });
}

void bind_label(QLabel* w, Component& c) {
    // Seeding comes before follow so the first apply writes the layout's text back rather than
    // blanking it.
    seed_caption(c, w->text());
    follow(w, c, [w, &c] {
        apply_common(w, c);
        const QString text = shown_text(c.caption());
        if (w->text() != text) w->setText(text);
    });
}

void bind_button(QAbstractButton* w, Component& c) {
    seed_caption(c, w->text());
    // A toggle ("Toggle") stays down after one press and comes up with the next; Checked is its state,
    // set before the handlers run so that they act on the state the press left it in.
    follow(w, c, [w, &c] {
        apply_common(w, c);
        const QString text = shown_text(c.caption());
        // An empty caption leaves whatever text the widget already shows.
        if (!text.isEmpty() && w->text() != text) w->setText(text);
        // Because an already checkable button counts as a toggle, this lambda can switch
        // checkability on but never off.
        const bool toggle = c.property("Toggle").toBool() || w->isCheckable();
        if (w->isCheckable() != toggle) w->setCheckable(toggle);
        if (toggle && w->isChecked() != c.checked()) {
            QSignalBlocker quiet(w);
            w->setChecked(c.checked());
        }
    });
    // clicked fires only for the operator's press (or click()), not for setChecked, so the apply
    // above never feeds back into this handler.
    QObject::connect(w, &QAbstractButton::clicked, &c, [w, &c] {
        if (w->isCheckable()) c.setChecked(w->isChecked());
        c.click();
    });
}

void bind_check(QCheckBox* w, Component& c) {
    seed_caption(c, w->text());
    follow(w, c, [w, &c] {
        apply_common(w, c);
        if (!c.caption().isEmpty() && w->text() != c.caption()) w->setText(c.caption());
        if (w->isChecked() != c.checked()) {
            QSignalBlocker quiet(w);
            w->setChecked(c.checked());
        }
    });
    // edited handlers run before clicked handlers, both after Checked holds the new state.
    QObject::connect(w, &QCheckBox::clicked, &c, [w, &c] {
        c.setChecked(w->isChecked());
        emit c.edited();
        c.click();
    });
}

void bind_edit(QLineEdit* w, Component& c) {
    // 32767 is QLineEdit's own "no limit".
    if (!c.property("MaxLength").isValid() && w->maxLength() != 32767) c.setProperty("MaxLength", w->maxLength());
    follow(w, c, [w, &c] {
        apply_common(w, c);
        const QVariant masked = c.property("Masked");
        // Masked and MaxLength act only once set; while absent the widget keeps its own echo mode
        // and limit, and a limit of zero or less is ignored.
        if (masked.isValid()) w->setEchoMode(masked.toBool() ? QLineEdit::Password : QLineEdit::Normal);
        const QVariant limit = c.property("MaxLength");
        if (limit.isValid() && limit.toInt() > 0 && w->maxLength() != limit.toInt()) w->setMaxLength(limit.toInt());
        // setText does not emit textEdited, so this update needs no blocker to avoid counting as
        // an edit.
        if (w->text() != c.text()) w->setText(c.text());
    });
    // A field that takes its value once finished ("TakeWhenFinished") holds what is typed as a pending
    // edit until Return, leaving the field, or the view model finishing pending edits takes it.
    QObject::connect(w, &QLineEdit::textEdited, &c, [&c](const QString& t) {
        // The text is stored on every keystroke either way; only the edited signal is held back
        // for a field that takes its value when finished.
        c.setText(t);
        if (c.property("TakeWhenFinished").toBool())
            c.setProperty("EditPending", true);
        else
            emit c.edited();
    });
    // editingFinished comes on Return or when focus leaves; leaving a field with nothing pending
    // emits nothing.
    QObject::connect(w, &QLineEdit::editingFinished, &c, [&c] {
        if (!c.property("EditPending").toBool()) return;
        // The flag is cleared before emitting, so a handler that ends up here again does not emit
        // edited a second time.
        c.setProperty("EditPending", false);
        emit c.edited();
    });
}

void bind_spin(QSpinBox* w, Component& c) {
    // The range is taken only when the component is at its untouched 0..100 and the spin box is
    // not at Qt's own 0..99: a spin box laid out as 1..50 gives the component 1..50.
    if (has_default_range(c) && (w->minimum() != 0 || w->maximum() != 99)) {
        c.setMin(w->minimum());
        c.setMax(w->maximum());
    }
    follow(w, c, [w, &c] {
        apply_common(w, c);
        // A number taken once finished: typing "1000" does not store 1, 10 and 100 on the way.
        const bool when_finished = c.property("TakeWhenFinished").toBool();
        if (w->keyboardTracking() == when_finished) w->setKeyboardTracking(!when_finished);
        QSignalBlocker quiet(w);  // only the operator's changes are edits
        // The range goes first because setValue clamps to the current range: a position of 150
        // with the maximum moving from 100 to 200 would otherwise stop at 100.
        if (w->minimum() != c.min() || w->maximum() != c.max()) w->setRange(c.min(), c.max());
        if (w->value() != c.position()) w->setValue(c.position());
    });
    QObject::connect(w, &QSpinBox::valueChanged, &c, [&c](int v) {
        // A value the component already holds, as after the apply above, is not an edit.
        if (c.position() == v) return;
        c.setPosition(v);
        emit c.edited();
    });
}

// Only the maximum follows the component; the minimum stays as the widget has it.
void bind_progress(QProgressBar* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        w->setMaximum(c.max());
        w->setValue(c.position());
    });
}

void bind_combo(QComboBox* w, Component& c) {
    // A blank item list is filled from the items the layout put in the box.
    if (c.lines().isEmpty() && w->count() > 0) {
        QStringList items;
        for (int i = 0; i < w->count(); ++i) items << w->itemText(i);
        c.setLines(items);
    }
    follow(w, c, [w, &c] {
        apply_common(w, c);
        QSignalBlocker quiet(w);
        QStringList shown;
        for (int i = 0; i < w->count(); ++i) shown << w->itemText(i);
        // The items are rebuilt only when their texts differ from the component's lines.
        if (shown != c.lines()) {
            w->clear();
            w->addItems(c.lines());
        }
        // An index past the last item shows no choice: with 3 items, an ItemIndex of 5 gives -1.
        const int index = c.itemIndex() < w->count() ? c.itemIndex() : -1;
        if (w->currentIndex() != index) w->setCurrentIndex(index);
    });
    // activated comes only from the operator, and choosing the item already chosen emits nothing.
    QObject::connect(w, &QComboBox::activated, &c, [&c](int index) {
        if (c.itemIndex() == index) return;
        c.setItemIndex(index);
        emit c.edited();
    });
}

void bind_list(QListWidget* w, Component& c) {
    // The selection only flows from widget to component; this apply sets the mode and items but
    // never selects rows.
    follow(w, c, [w, &c] {
        apply_common(w, c);
        w->setSelectionMode(c.multiSelect() ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
        QStringList shown;
        for (int i = 0; i < w->count(); ++i) shown << w->item(i)->text();
        if (shown != c.lines()) {
            w->clear();
            w->addItems(c.lines());
        }
    });
    QObject::connect(w, &QListWidget::itemSelectionChanged, &c, [w, &c] {
        QList<int> rows;
        for (auto* item : w->selectedItems()) rows << w->row(item);
        // Rows are sorted because selectedItems follows the order of selection, not of the rows.
        std::sort(rows.begin(), rows.end());
        c.setSelected(rows);
        c.setItemIndex(w->currentRow());
    });
    QObject::connect(w, &QListWidget::itemDoubleClicked, &c, [&c] { c.double_click(); });
}

void bind_check_list(QListWidget* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        QSignalBlocker quiet(w);
        QStringList shown;
        for (int i = 0; i < w->count(); ++i) shown << w->item(i)->text();
        if (shown != c.lines()) {
            w->clear();
            w->addItems(c.lines());
        }
        for (int i = 0; i < w->count(); ++i) {
            QListWidgetItem* item = w->item(i);
            // The check-box flag is added on every apply because items just refilled from lines do
            // not carry it.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(c.selected().contains(i) ? Qt::Checked : Qt::Unchecked);
        }
    });
    QObject::connect(w, &QListWidget::itemChanged, &c, [w, &c](QListWidgetItem* changed) {
        QList<int> rows;
        // The checked set is read from every row rather than from the changed item, so selected()
        // stays complete and in row order; itemChanged also fires for text changes, which the
        // comparison below drops.
        for (int i = 0; i < w->count(); ++i)
            if (w->item(i)->checkState() == Qt::Checked) rows << i;
        if (rows == c.selected()) return;
        // The item just checked or unchecked is the current one: handlers that must undo a check
        // (a list at its limit) undo that one.
        c.setItemIndex(w->row(changed));
        c.setSelected(rows);
        emit c.edited();
    });
}

void bind_grid(QTableWidget* w, Component& c) {
    // Header items the layout left out become empty titles, which hides those columns.
    if (c.columns().isEmpty() && w->columnCount() > 0) {
        QStringList titles;
        for (int i = 0; i < w->columnCount(); ++i) {
            QTableWidgetItem* header = w->horizontalHeaderItem(i);
            titles << (header ? header->text() : QString());
        }
        c.setColumns(titles);
    }
    w->verticalHeader()->setVisible(false);
    w->horizontalHeader()->setStretchLastSection(true);
    follow(w, c, [w, &c] {
        apply_common(w, c);
        QSignalBlocker quiet(w);
        const QVariant hint = c.property("Hint");
        if (hint.isValid()) w->setToolTip(hint.toString());
        const QStringList titles = c.columns();
        // The column count follows the titles; cells past the last title are dropped.
        if (w->columnCount() != titles.size()) w->setColumnCount(static_cast<int>(titles.size()));
        for (int i = 0; i < titles.size(); ++i) {
            QTableWidgetItem* header = w->horizontalHeaderItem(i);
            if (!header || header->text() != titles[i]) w->setHorizontalHeaderItem(i, new QTableWidgetItem(titles[i]));
            w->setColumnHidden(i, titles[i].isEmpty());
        }
        // A list with no records keeps one empty row under its titles; the grid shows no blank row for it.
        QStringList rows = c.lines();
        // One row of only tabs and blanks counts as none: "\t\t " loses its tabs, trims to empty,
        // and the grid gets no rows.
        if (rows.size() == 1 && QString(rows[0]).remove('\t').trimmed().isEmpty()) rows.clear();
        bool same = w->rowCount() == rows.size();
        for (int r = 0; same && r < rows.size(); ++r) {
            const QStringList cells = rows[r].split('\t');
            for (int col = 0; same && col < w->columnCount(); ++col) {
                QTableWidgetItem* item = w->item(r, col);
                // cells.value gives an empty string past the last field, so a row with fewer
                // fields than columns matches blank cells.
                same = (item ? item->text() : QString()) == cells.value(col);
            }
        }
        // The grid is rebuilt only when a row count or a cell differs; otherwise its items are
        // left as they are.
        if (!same) {
            w->setRowCount(static_cast<int>(rows.size()));
            for (int r = 0; r < rows.size(); ++r) {
                const QStringList cells = rows[r].split('\t');
                for (int col = 0; col < w->columnCount(); ++col) w->setItem(r, col, new QTableWidgetItem(cells.value(col)));
            }
            w->resizeColumnsToContents();
            // Sizing the columns to their contents takes the stretch off the last one: put it back.
            w->horizontalHeader()->setStretchLastSection(false);
            w->horizontalHeader()->setStretchLastSection(true);
        }
        const int row = c.itemIndex() < w->rowCount() ? c.itemIndex() : -1;
        // A row that is current but no longer selected is selected again.
        if (w->currentRow() != row || (row >= 0 && !w->item(row, 0)->isSelected())) {
            if (row < 0)
                w->clearSelection();
            else
                w->selectRow(row);
        }
    });
    QObject::connect(w, &QTableWidget::itemSelectionChanged, &c, [w, &c] {
        const QList<QTableWidgetItem*> items = w->selectedItems();
        // Only the first selected item's row is kept; an empty selection gives -1.
        c.setItemIndex(items.isEmpty() ? -1 : items.first()->row());
    });
    QObject::connect(w, &QTableWidget::cellDoubleClicked, &c, [&c](int row, int) {
        // The row is stored before double_click so its handlers act on the row clicked.
        c.setItemIndex(row);
        c.double_click();
    });
    w->installEventFilter(new GridKeys(w, c));
}

void bind_memo(QPlainTextEdit* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        QString text = c.lines().join('\n');
        if (w->toPlainText() != text) w->setPlainText(text);
        QVariant wrap = c.property("WordWrap");
        if (wrap.isValid())
            w->setLineWrapMode(wrap.toBool() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        QVariant hint = c.property("Hint");
        if (hint.isValid()) w->setToolTip(hint.toString());
    });
    // Read-only is checked once here; a memo made editable later never sends its text back.
    if (!w->isReadOnly())
        QObject::connect(w, &QPlainTextEdit::textChanged, &c, [w, &c] {
            const QStringList lines = w->toPlainText().split('\n');
            // Returning early here is what keeps the apply's own setPlainText from counting as an
            // edit: splitting the text it wrote gives the same lines back.
            if (lines == c.lines()) return;
            c.setLines(lines);
            emit c.edited();
        });
}

void bind_radio_group(QWidget* box, Component& c) {
    // A box without a layout gets a vertical one for the buttons built below.
    auto* layout = box->layout() ? box->layout() : new QVBoxLayout(box);
    const QList<QRadioButton*> given = box->findChildren<QRadioButton*>();
    if (c.lines().isEmpty() && !given.isEmpty()) {
        QStringList texts;
        for (auto* b : given) texts << b->text();
        c.setLines(texts);
    }
    // The index is captured per button, so each click reports its own position; a click on the
    // button already chosen emits nothing.
    auto connect_button = [&c](QRadioButton* b, int i) {
        QObject::connect(b, &QRadioButton::clicked, &c, [&c, i] {
            if (c.itemIndex() == i) return;
            c.setItemIndex(i);
            emit c.edited();
        });
    };
    // Existing buttons take their index from findChildren's order, the same order their texts were
    // seeded in.
    for (int i = 0; i < given.size(); ++i) connect_button(given[i], i);
    auto rebuild = [box, layout, &c, connect_button] {
        apply_common(box, c);
        QList<QRadioButton*> buttons = box->findChildren<QRadioButton*>();
        QStringList shown;
        for (auto* b : buttons) shown << b->text();
        // Any mismatch between texts and lines deletes every button and builds one per line, each
        // connected by its new position.
        if (shown != c.lines()) {
            qDeleteAll(buttons);
            buttons.clear();
            for (int i = 0; i < c.lines().size(); ++i) {
                auto* b = new QRadioButton(c.lines()[i], box);
                layout->addWidget(b);
                connect_button(b, i);
                buttons << b;
            }
        }
        // setChecked does not emit clicked, so checking the chosen button here does not come back
        // as an edit.
        for (int i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == c.itemIndex());
    };
    follow(box, c, rebuild);
}

void bind_group(QGroupBox* w, Component& c) {
    // The title is seeded and shown like a label's caption, with its line breaks converted.
    seed_caption(c, w->title());
    follow(w, c, [w, &c] {
        apply_common(w, c);
        const QString title = shown_text(c.caption());
        if (w->title() != title) w->setTitle(title);
    });
}

void bind_tabs(QTabWidget* w, Component& c) {
    // A component with no lines takes the tab captions, even when the widget has no tabs.
    if (c.lines().isEmpty()) {
        QStringList captions;
        for (int i = 0; i < w->count(); ++i) captions << w->tabText(i);
        c.setLines(captions);
    }
    follow(w, c, [w, &c] {
        apply_common(w, c);
        QSignalBlocker quiet(w);
        // Tabs are renamed, never added or removed: only as many as both the widget and the lines
        // have.
        for (int i = 0; i < w->count() && i < c.lines().size(); ++i)
            if (w->tabText(i) != c.lines()[i]) w->setTabText(i, c.lines()[i]);
        // A negative or out-of-range index leaves the current page as it is.
        if (c.itemIndex() >= 0 && c.itemIndex() < w->count() && w->currentIndex() != c.itemIndex())
            w->setCurrentIndex(c.itemIndex());
    });
    // A change of page is stored without emitting edited.
    QObject::connect(w, &QTabWidget::currentChanged, &c, [&c](int index) { c.setItemIndex(index); });
}

}  // namespace ondrel::ui
