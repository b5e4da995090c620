// The view model of the windows: every component by the name the windows give it.
// Components are created on first use, so a subsystem adds its components simply by naming them.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include "app/ops/component.h"

namespace ondrel {

class ViewModel : public QObject {
    Q_OBJECT
public:
    explicit ViewModel(QObject* parent = nullptr);

    // Declares the components a module owns (idempotent): each is created enabled, visible and empty.
    // Every module declares the names it uses, so a misspelt name can be told from a real one.
    void declare(const QStringList& names);
    // The component of that name, created (enabled, visible, empty) when first named.
    Component& operator[](const QString& name);
    Component& get(const QString& name) { return (*this)[name]; }
    bool has(const QString& name) const { return components_.contains(name); }
    QList<Component*> all() const { return components_.values(); }

    // The pages of pgcMain in their order: object name and caption.
    static const QList<QPair<QString, QString>>& main_pages();

signals:
    void componentCreated(ondrel::Component* component);

private:
    QHash<QString, Component*> components_;
};

}  // namespace ondrel
