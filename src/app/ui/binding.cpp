/*
 * Each bind_ function ties a widget to a Component in both directions. follow runs an apply lambda
 * at once and again on every Component::changed, pushing the component's state into the widget.
 * Widget signals write the operator's input back into the component, then emit edited or call
 * click. Most apply lambdas compare before setting, so a value the widget already shows is not
 * written again and does not come back as a widget signal.
 */
#include "app/ui/binding.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ondrel::ui {
namespace {

// Runs apply now and whenever the component changes, for as long as the widget lives.
template <typename W, typename F>
void follow(W* w, Component& c, F apply) {
    // Runs once here so the widget shows the component's state before any change is announced.
    apply();
    // The widget is the connection's context, so the connection ends when the widget is destroyed.
    QObject::connect(&c, &Component::changed, w, apply);
}

void apply_common(QWidget* w, const Component& c) {
    if (w->isEnabled() != c.enabled()) w->setEnabled(c.enabled());
    // Top-level windows are shown by their own front end; child widgets follow Visible.
    if (w->parentWidget() && w->isVisibleTo(w->parentWidget()) != c.visible()) w->setVisible(c.visible());
}

}  // namespace

void bind_widget(QWidget* w, Component& c) {
    follow(w, c, [w, &c] { apply_common(w, c); });
}

void bind_label(QLabel* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        if (w->text() != c.caption()) w->setText(c.caption());
    });
}

void bind_button(QAbstractButton* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        // Captions may hold CRLF breaks; the button gets plain \n. An empty caption keeps whatever
        // text the button already has.
        QString text = QString(c.caption()).replace("\r\n", "\n");
        if (!text.isEmpty() && w->text() != text) w->setText(text);
    });
    // A button click is forwarded unchanged as the component's click.
    QObject::connect(w, &QAbstractButton::clicked, &c, [&c] { c.click(); });
}

void bind_check(QCheckBox* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        // As with buttons, an empty caption leaves the check box's own text in place.
        if (!c.caption().isEmpty() && w->text() != c.caption()) w->setText(c.caption());
        if (w->isChecked() != c.checked()) w->setChecked(c.checked());
    });
    // The new checked state is stored before edited and click fire, so handlers of either signal
    // read the state the operator just set.
    QObject::connect(w, &QCheckBox::clicked, &c, [w, &c] {
        c.setChecked(w->isChecked());
        emit c.edited();
        c.click();
    });
}

void bind_edit(QLineEdit* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        if (w->text() != c.text()) w->setText(c.text());
    });
    // textEdited fires only for operator typing, not for setText, so the apply lambda's writes are
    // not echoed back as edits.
    QObject::connect(w, &QLineEdit::textEdited, &c, [&c](const QString& t) {
        c.setText(t);
        emit c.edited();
    });
}

void bind_spin(QSpinBox* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        if (w->value() != c.position()) w->setValue(c.position());
    });
    // valueChanged also fires for the apply lambda's setValue. The equality check keeps that echo
    // from being reported as an edit.
    QObject::connect(w, &QSpinBox::valueChanged, &c, [&c](int v) {
        if (c.position() == v) return;
        c.setPosition(v);
        emit c.edited();
    });
}

void bind_progress(QProgressBar* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        // The maximum is set before the value, because QProgressBar ignores a value outside its
        // current range.
        w->setMaximum(c.max());
        w->setValue(c.position());
    });
}

void bind_list(QListWidget* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        w->setSelectionMode(c.multiSelect() ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
        QStringList shown;
        for (int i = 0; i < w->count(); ++i) shown << w->item(i)->text();
        // The list is refilled only when its texts differ from Lines, so an unchanged list keeps
        // its selection and current row.
        if (shown != c.lines()) {
            w->clear();
            w->addItems(c.lines());
        }
    });
    QObject::connect(w, &QListWidget::itemSelectionChanged, &c, [w, &c] {
        QList<int> rows;
        for (auto* item : w->selectedItems()) rows << w->row(item);
        // Rows are sorted so the component always receives them in ascending order, whatever order
        // the selection lists them in.
        std::sort(rows.begin(), rows.end());
        c.setSelected(rows);
        c.setItemIndex(w->currentRow());
    });
    QObject::connect(w, &QListWidget::itemDoubleClicked, &c, [&c] { c.double_click(); });
}

void bind_memo(QPlainTextEdit* w, Component& c) {
    follow(w, c, [w, &c] {
        apply_common(w, c);
        QString text = c.lines().join('\n');
        if (w->toPlainText() != text) w->setPlainText(text);
        // WordWrap and Hint are optional dynamic properties; when a component has not set them,
        // the widget keeps its current setting.
        QVariant wrap = c.property("WordWrap");
        if (wrap.isValid())
            w->setLineWrapMode(wrap.toBool() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        QVariant hint = c.property("Hint");
        if (hint.isValid()) w->setToolTip(hint.toString());
    });
}

void bind_radio_group(QWidget* box, Component& c) {
    // The layout is made once for the box; each rebuild adds its new buttons to it.
    auto* layout = new QVBoxLayout(box);
    auto rebuild = [box, layout, &c] {
        apply_common(box, c);
        QList<QRadioButton*> buttons = box->findChildren<QRadioButton*>();
        QStringList shown;
        for (auto* b : buttons) shown << b->text();
        if (shown != c.lines()) {
            // When the texts differ from Lines, every button is replaced. Each new button captures
            // its index i, so a click reports the position in Lines.
            qDeleteAll(buttons);
            buttons.clear();
            for (int i = 0; i < c.lines().size(); ++i) {
                auto* b = new QRadioButton(c.lines()[i], box);
                layout->addWidget(b);
                QObject::connect(b, &QRadioButton::clicked, &c, [&c, i] {
                    c.setItemIndex(i);
                    emit c.edited();
                });
                buttons << b;
            }
        }
        // Runs on every change, so the button at ItemIndex is the checked one even when the set of
        // buttons stayed the same.
        for (int i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == c.itemIndex());
    };
    follow(box, c, rebuild);
}

}  // namespace ondrel::ui
