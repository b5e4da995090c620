/*
 * Holds one control's state for every front end, and each setter stores its value and emits
 * changed only when it differs from the stored one. A repeated write is therefore silent, and
 * listeners bound to changed see one signal per real change. Dynamic properties set with
 * setProperty also count as changes through event().
 */
#include "core/ops/component.h"

#include <QEvent>

namespace ondrel {

Component::Component(const QString& name, QObject* parent) : QObject(parent) { setObjectName(name); }


bool Component::event(QEvent* e) {
    // Names outside the declared Q_PROPERTY list arrive here as DynamicPropertyChange, so they
    // notify like declared ones; the base call still handles the event.
    if (e->type() == QEvent::DynamicPropertyChange) emit changed();
    return QObject::event(e);
}

void Component::setEnabled(bool v) {
    if (enabled_ == v) return;
    enabled_ = v;
    emit changed();
}
void Component::setVisible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    emit changed();
}
void Component::setCaption(const QString& v) {
    if (caption_ == v) return;
    caption_ = v;
    emit changed();
}
void Component::setTag(int v) {
    if (tag_ == v) return;
    tag_ = v;
    emit changed();
}
void Component::setChecked(bool v) {
    if (checked_ == v) return;
    checked_ = v;
    emit changed();
}
void Component::setItemIndex(int v) {
    if (item_index_ == v) return;
    item_index_ = v;
    emit changed();
}
void Component::setPosition(int v) {
    if (position_ == v) return;
    position_ = v;
    emit changed();
}
void Component::setMin(int v) {
    // Min is not checked against Max or Position here; positionInRange clamps when the value is
    // read.
    if (min_ == v) return;
    min_ = v;
    emit changed();
}

void Component::setColumns(const QStringList& v) {
    // QStringList compares element by element, so a new list with equal contents emits nothing.
    if (columns_ == v) return;
    columns_ = v;
    emit changed();
}

void Component::setMax(int v) {
    if (max_ == v) return;
    max_ = v;
    emit changed();
}
void Component::setLines(const QStringList& v) {
    if (lines_ == v) return;
    lines_ = v;
    emit changed();
}
void Component::setSelected(const QList<int>& v) {
    if (selected_ == v) return;
    selected_ = v;
    emit changed();
}
void Component::setMultiSelect(bool v) {
    if (multi_select_ == v) return;
    multi_select_ = v;
    emit changed();
}
void Component::setLine(int index, const QString& v) {
    // A negative index is ignored.
    if (index < 0) return;
    while (lines_.size() <= index) lines_.append(QString());
    // Padding happens before this check: with lines ["a"], setLine(2, "x") gives ["a", "", "x"],
    // while setLine(3, "") pads to four lines and returns without emitting changed.
    if (lines_[index] == v) return;
    lines_[index] = v;
    emit changed();
}

}  // namespace ondrel
