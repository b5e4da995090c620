// The view model of the windows: every component by the name the windows give it.
// Each module declares the components it owns (declare_all_components at context creation); naming a
// component nobody declared is a mistake in the program, reported at once rather than creating a
// component no window shows.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/ops/component.h"

namespace ondrel {

class ViewModel : public QObject {
    Q_OBJECT
public:
    explicit ViewModel(QObject* parent = nullptr);

    // Declares the components a module owns: each name not yet declared becomes a component (enabled,
    // visible, empty); names already declared are left as they are, so modules may share names.
    void declare(const QStringList& names);
    // The component of that name; throws std::logic_error ("no component 'xyz' declared") for a name
    // no module declared.
    Component& operator[](const QString& name);
    Component& get(const QString& name) { return (*this)[name]; }
    bool has(const QString& name) const { return components_.contains(name); }
    QList<Component*> all() const { return components_.values(); }

    // Edits whose components take a value only once the operator has finished typing it
    // ("TakeWhenFinished"): a front end marks a typed but unfinished value "EditPending". This takes
    // every such value now (emits its edited signal), before the configuration is written or a page
    // changes.
    void finish_pending_edits();

    // The session objects modules keep beside the components (the link session, the pages' editing
    // state), one of each type, owned by the view model. Found without walking the view model's
    // children: the link session is looked up on every exchange.
    template <typename T>
    T* session_object() const {
        for (const auto& [type, object] : session_objects_)
            if (*type == typeid(T)) return static_cast<T*>(object.data());
        return nullptr;
    }
    // Takes ownership of `object` as the session object of its type.
    template <typename T>
    T& add_session_object(T* object) {
        object->setParent(this);
        session_objects_.emplace_back(&typeid(T), object);
        return *object;
    }

    ~ViewModel() override;

    // The pages of pgcMain in their order: object name and caption.
    static const QList<QPair<QString, QString>>& main_pages();

signals:
    void componentCreated(ondrel::Component* component);

private:
    QHash<QString, Component*> components_;
    std::vector<std::pair<const std::type_info*, QPointer<QObject>>> session_objects_;
};

}  // namespace ondrel
