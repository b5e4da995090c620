/*
 * Keeps one Component per name in a hash and hands it out by reference, creating it on first
 * lookup and announcing each new one through componentCreated; declare only looks names up for
 * that side effect.
 */
#include "app/ops/view_model.h"

namespace ondrel {

ViewModel::ViewModel(QObject* parent) : QObject(parent) {}

Component& ViewModel::operator[](const QString& name) {
    auto it = components_.find(name);
    // The hash holds pointers, so a reference returned here stays valid after later insertions
    // rehash the table.
    if (it != components_.end()) return **it;
    auto* c = new Component(name, this);
    components_.insert(name, c);
    // Emitted once per name, on creation only; later lookups of the same name emit nothing.
    emit componentCreated(c);
    return *c;
}

void ViewModel::declare(const QStringList& names) {
    for (const auto& name : names) (void)(*this)[name];
}

const QList<QPair<QString, QString>>& ViewModel::main_pages() {
    static const QList<QPair<QString, QString>> pages = {
        {"tab_main", " Main "},         {"tab_general", "General "},   {"tab_county_cfg", "Counties "},
        {"tab_eas_cfg", " EAS  "},      {"tab_radio_cfg", "Radios "},  {"tab_audio_cfg", "Audio "},
        {"tab_user_cfg", "Users "},     {"tab_eac_cfg", " EAC  "},     {"tab_ipgpo_cfg", "IP Switch "},
        {"tab_scte18_cfg", "SCTE-18 "}, {"tab_snmp_cfg", " SNMP "},    {"tab_prismet", "Prismet"},
        {"tab_logs", " Logs "},         {"tab_utilities", "Utilities "}, {"tab_debug", "Debug"}};
    return pages;
}

}  // namespace ondrel
