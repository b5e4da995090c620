/*
 * Finds a page's child widgets whose object names carry a component prefix and binds each to the
 * view model's component of the same name, using a binding chosen by the widget's class. When a
 * component does not exist yet, its widget is parked in one PendingBindings object per view model,
 * keyed by name. That widget is bound when the view model emits componentCreated for the name.
 * when_declared gives a single callback the same wait. Radio buttons inside a radio group and
 * pages of a stacked widget are skipped, so only their container is bound.
 */
#include "core/ui/page_binder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLoggingCategory>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include "core/ui/binding.h"

namespace ondrel::ui {
namespace {

// QT_LOGGING_RULES="ondrel.binding.debug=true" shows which widgets wait for their components.
Q_LOGGING_CATEGORY(binding_log, "ondrel.binding", QtInfoMsg)

bool holds_radio_buttons(QWidget* w) {
    // A widget counts as a radio group when it has a radio button as a direct child, or when its
    // own name starts with "rad" even while it holds none. bind_one and bind_named_widgets both
    // use this test, so a group binds as one component and its buttons are not bound again.
    return !w->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly).isEmpty() ||
           w->objectName().startsWith("rad");
}

// The order of tests decides the binding. QCheckBox comes before QAbstractButton because a check
// box is also a button. The radio-group test runs before the QGroupBox test, so a group box
// holding radio buttons gets bind_radio_group. A QListWidget whose dynamic property checkList is
// true gets the check-list binding. Anything unmatched falls to bind_widget.
void bind_one(QWidget* w, Component& c) {
    if (auto* grid = qobject_cast<QTableWidget*>(w))
        bind_grid(grid, c);
    else if (auto* list = qobject_cast<QListWidget*>(w))
        list->property("checkList").toBool() ? bind_check_list(list, c) : bind_list(list, c);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        bind_memo(memo, c);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        bind_combo(combo, c);
    else if (auto* spin = qobject_cast<QSpinBox*>(w))
        bind_spin(spin, c);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        bind_edit(edit, c);
    else if (auto* check = qobject_cast<QCheckBox*>(w))
        bind_check(check, c);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        bind_button(button, c);
    else if (auto* label = qobject_cast<QLabel*>(w))
        bind_label(label, c);
    else if (auto* bar = qobject_cast<QProgressBar*>(w))
        bind_progress(bar, c);
    else if (auto* tabs = qobject_cast<QTabWidget*>(w))
        bind_tabs(tabs, c);
    else if (holds_radio_buttons(w))
        bind_radio_group(w, c);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        bind_group(group, c);
    else
        bind_widget(w, c);
}

// The widgets whose components are not declared yet, bound when the view model creates them.
class PendingBindings : public QObject {
public:
    // Parented to the view model, so it and its componentCreated connection live exactly as long
    // as the view model.
    explicit PendingBindings(ViewModel& vm) : QObject(&vm) {
        // take removes the name's key along with its widgets, so each waiting widget is bound
        // once. A later component of the same name finds nothing waiting. Widgets destroyed
        // meanwhile come back as null QPointers and are skipped.
        connect(&vm, &ViewModel::componentCreated, this, [this](Component* c) {
            const QList<QPointer<QWidget>> widgets = pending_.take(c->name());
            for (const auto& w : widgets)
                if (w) {
                    // A fresh component takes the layout's starting visibility (hidden panels).
                    if (w->parentWidget() && !w->isVisibleTo(w->parentWidget())) c->setVisible(false);
                    bind_one(w, *c);
                }
        });
    }
    // Several widgets may wait on one name; all of them are bound together when the component
    // appears.
    void add(QWidget* w) { pending_[w->objectName()] << w; }

    // The view model's one list of waiting widgets.
    static PendingBindings& of(ViewModel& vm) {
        // Reuses the instance stored among the view model's session objects, so every page shares
        // one map and one connection instead of adding another on each binding.
        if (auto* pending = vm.session_object<PendingBindings>()) return *pending;
        return vm.add_session_object(new PendingBindings(vm));
    }

private:
    // QPointer keeps a widget deleted before its component arrives from being touched.
    QHash<QString, QList<QPointer<QWidget>>> pending_;
};

}  // namespace

// The prefix must be followed by an underscore, a digit or a capital letter: "btnOk" and
// "edit_name" match, while "editor" and "button1" do not. The pattern is static, so it is compiled
// once.
bool names_component(const QString& object_name) {
    static const QRegularExpression prefixes(
        "^(btn|Button|cb|cbo|cbx|cbl|cblist|combo|edit|ed|spin|spn|spd|list|grid|panel|pnl|lbl|label|memo|mmo|vol|volume|"
        "rad|radio|radbtn|bar|pbar|tab)(_|[A-Z0-9])");
    return prefixes.match(object_name).hasMatch();
}

void bind_named_widgets(QWidget* root, ViewModel& vm) {
    // findChildren searches recursively, so widgets nested inside panels are reached, and root
    // itself is not in the list.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!names_component(name)) continue;
        // A radio button belongs to its group; a page of a page control is shown by the control.
        if (qobject_cast<QRadioButton*>(w) && holds_radio_buttons(w->parentWidget())) continue;
        if (qobject_cast<QStackedWidget*>(w->parentWidget())) continue;
        // Binds at once when the component exists; otherwise the widget is queued and bound later
        // by PendingBindings.
        if (vm.has(name)) {
            bind_one(w, vm[name]);
        } else {
            qCDebug(binding_log).noquote() << "page binding: no component" << name << "yet; bound when declared";
            PendingBindings::of(vm).add(w);
        }
    }
}

// The helper QObject wait serves as the connection's context. Deleting owner deletes wait as its
// child and drops the connection. wait also deletes itself after the first component of the
// matching name has been bound.
void when_declared(ViewModel& vm, const QString& name, QObject* owner, std::function<void(Component&)> bind) {
    if (vm.has(name)) {
        bind(vm[name]);
        return;
    }
    auto* wait = new QObject(owner);
    QObject::connect(&vm, &ViewModel::componentCreated, wait, [wait, name, bind](Component* c) {
        if (c->name() != name) return;
        bind(*c);
        wait->deleteLater();
    });
}

}  // namespace ondrel::ui
