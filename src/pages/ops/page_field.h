// One control of a configuration page bound to one field of a configuration block: how the control is
// set up (range, items, length), how its value is read from the block and written back into it.
// The settings pages are tables of these; filling, storing and the command line's field access all
// work over the same tables.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

#include "core/ops/app_context.h"
#include "config/site_config.h"

namespace ondrel {

enum class ControlKind { Edit, Spin, Check, Combo };

struct PageField {
    QString component;
    ControlKind kind = ControlKind::Edit;
    // The block whose changed mark the field sets.
    ConfigBlock& (*block)(SiteConfig&) = nullptr;
    // The field's name on the command line: the block's name in "config dump", a dot, the field.
    QString cli_name;
    int min = 0, max = 0;  // spin
    QStringList items;     // combo
    int max_length = 0;    // edit
    // An edit that holds a dotted IPv4 address; `label` names it in the message about an address the
    // block refuses.
    bool address = false;
    QString label;
    // How the block's value reads for the operator (a station's frequency), for the message about a
    // value the block corrected; the control's value when not given.
    std::function<QString(const SiteConfig&)> describe;
    // The control's value for the block as it stands: Text for an edit, Position for a spin,
    // ItemIndex for a combo, 0/1 for a check box.
    std::function<QVariant(const SiteConfig&)> read;
    // Writes a control value into the block (before the block's own normalisation).
    std::function<void(SiteConfig&, const QVariant&)> write;
};

// The value the control shows for the block as it stands: the read value held inside the control's
// range (a spin cannot show a value outside Min..Max, a combo only one of its items).
QVariant shown_value(const PageField& f, const SiteConfig& cfg);
// True when the control cannot show the block's value as it stands (a spin's value outside its
// range, a combo's value that is none of its items but reads as one): the control shows another value
// than the block holds.
bool control_cannot_show(const PageField& f, const SiteConfig& cfg);
// The value the control holds now.
QVariant control_value(const Component& c, const PageField& f);
// Puts a value into the control.
void show_value(Component& c, const PageField& f, const QVariant& v);
// Range, items and length of the control.
void set_up_control(Component& c, const PageField& f);

// Block accessors for the field tables.
ConfigBlock& system_settings_of(SiteConfig& c);
ConfigBlock& network_card_of(SiteConfig& c);
ConfigBlock& chargen_of(SiteConfig& c);
ConfigBlock& audio_of(SiteConfig& c);
ConfigBlock& text_ean_of(SiteConfig& c);
ConfigBlock& users_of(SiteConfig& c);
ConfigBlock& snmp_of(SiteConfig& c);
ConfigBlock& vision_of(SiteConfig& c);

// Builders that keep the field tables short.
using FieldRead = std::function<QVariant(const SiteConfig&)>;
using FieldWrite = std::function<void(SiteConfig&, const QVariant&)>;
PageField edit_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli, int max_length,
                     FieldRead read, FieldWrite write);
PageField spin_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli, int min, int max,
                     FieldRead read, FieldWrite write);
PageField check_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli, FieldRead read,
                      FieldWrite write);
PageField combo_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli,
                      const QStringList& items, FieldRead read, FieldWrite write);

// An address edit of a block's address member: empty text stands for 0.
PageField address_edit_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli,
                             const QString& label, FieldRead read, FieldWrite write);

// Dotted address text of an address field: empty for 0.
QString address_text(std::uint32_t ip);
// The address a text reads as (surrounding blanks ignored), or nothing when it is no dotted address.
std::optional<std::uint32_t> address_from_text(const QString& text);
// The address typed into an edit; 0 for an empty or unreadable text.
std::uint32_t address_of(const QVariant& text);

}  // namespace ondrel
