/*
 * Keeps components by name, created on first declaration as children of the view model. Alongside
 * them it keeps typed session objects, which it deletes before the components. Looking up an
 * undeclared name throws rather than creating a component.
 */
#include "core/ops/view_model.h"

#include <QVariant>
#include <stdexcept>

namespace ondrel {

ViewModel::ViewModel(QObject* parent) : QObject(parent) {}

ViewModel::~ViewModel() {
    // The session objects go first, while the components they may still notify exist.
    for (auto& [type, object] : session_objects_) delete object.data();
    // A session object already destroyed elsewhere leaves a null QPointer, and deleting null does
    // nothing.
    session_objects_.clear();
}

Component& ViewModel::operator[](const QString& name) {
    // constFind looks the name up without inserting a null entry, as QHash's operator[] would.
    auto it = components_.constFind(name);
    if (it == components_.constEnd())
        throw std::logic_error("no component '" + name.toStdString() + "' declared");
    return **it;
}

void ViewModel::declare(const QStringList& names) {
    for (const auto& name : names) {
        // Existing names are skipped, so componentCreated fires once per name.
        if (components_.contains(name)) continue;
        auto* c = new Component(name, this);
        components_.insert(name, c);
        // Emitted after insertion, so handlers can already look the new component up by name.
        emit componentCreated(c);
    }
}

void ViewModel::finish_pending_edits() {
    for (Component* c : components_) {
        // An unset property gives an invalid QVariant, whose toBool is false, so such components
        // are skipped.
        if (!c->property("EditPending").toBool()) continue;
        // Cleared before emitting, so a handler that calls this again does not emit the same edit
        // twice.
        c->setProperty("EditPending", false);
        emit c->edited();
    }
}

const QList<QPair<QString, QString>>& ViewModel::main_pages() {
    // Built once on first call; the list's order is the page order.
    static const QList<QPair<QString, QString>> pages = {
        {"tab_main", " Main "},         {"tab_general", "General "},   {"tab_county_cfg", "Counties "},
        {"tab_eas_cfg", " EAS  "},      {"tab_radio_cfg", "Radios "},  {"tab_audio_cfg", "Audio "},
        {"tab_user_cfg", "Users "},     {"tab_eac_cfg", " EAC  "},     {"tab_ipgpo_cfg", "IP Switch "},
        {"tab_scte18_cfg", "SCTE-18 "}, {"tab_snmp_cfg", " SNMP "},    {"tab_prismet", "Prismet"},
        {"tab_logs", " Logs "},         {"tab_utilities", "Utilities "}, {"tab_debug", "Debug"}};
    return pages;
}

}  // namespace ondrel
