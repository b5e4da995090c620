/*
 * Binds page controls to SiteConfig values. Each PageField records a control kind, its range,
 * items or length, the accessor of its config block, and a read and a write function; the builders
 * below fill these in. shown_value turns a stored reading into something the control can show.
 * show_value and control_value move values into and out of a Component. set_up_control gives a
 * control its range, items or length before use.
 */
#include "pages/ops/page_field.h"

#include <algorithm>
#include <utility>

#include "config/ip_text.h"

namespace ondrel {

QVariant shown_value(const PageField& f, const SiteConfig& cfg) {
    QVariant v = f.read(cfg);
    switch (f.kind) {
        // Out-of-range readings are clamped, so a 2..9 spin reading 12 shows 9.
        case ControlKind::Spin: return std::clamp(v.toInt(), f.min, f.max);
        case ControlKind::Combo: {
            int i = v.toInt();
            // An index outside the item list shows no selection (-1).
            return i >= 0 && i < f.items.size() ? i : -1;
        }
        case ControlKind::Check: return v.toBool() ? 1 : 0;
        // A max_length of 0 or less leaves the text whole.
        case ControlKind::Edit: return f.max_length > 0 ? v.toString().left(f.max_length) : v.toString();
    }
    return v;
}

// True when a spin or combo would show something other than the stored value, as when 12 is
// clamped to 9. A negative shown value, including a combo's -1, gives false, so an unselected
// combo or a spin with a negative range is not flagged.
bool control_cannot_show(const PageField& f, const SiteConfig& cfg) {
    if (f.kind != ControlKind::Spin && f.kind != ControlKind::Combo) return false;
    const QVariant shown = shown_value(f, cfg);
    return shown.toInt() >= 0 && f.read(cfg).toInt() != shown.toInt();
}

QVariant control_value(const Component& c, const PageField& f) {
    switch (f.kind) {
        case ControlKind::Spin: return c.position();
        case ControlKind::Combo: return c.itemIndex();
        case ControlKind::Check: return c.checked() ? 1 : 0;
        case ControlKind::Edit: return c.text();
    }
    return {};
}

void show_value(Component& c, const PageField& f, const QVariant& v) {
    switch (f.kind) {
        case ControlKind::Spin: c.setPosition(v.toInt()); break;
        case ControlKind::Combo: c.setItemIndex(v.toInt()); break;
        case ControlKind::Check: c.setChecked(v.toInt() != 0); break;
        case ControlKind::Edit: c.setText(v.toString()); break;
    }
}

void set_up_control(Component& c, const PageField& f) {
    switch (f.kind) {
        case ControlKind::Spin:
            c.setRange(f.min, f.max);
            // Spins, like edit boxes, take their value only once entry is finished.
            c.setProperty("TakeWhenFinished", true);
            break;
        case ControlKind::Combo: c.setLines(f.items); break;
        case ControlKind::Edit:
            if (f.max_length > 0) c.setProperty("MaxLength", f.max_length);
            // A text is taken once typed in full: a half-typed address is no address, and storing
            // each keystroke would put the block's reading of it back into the field.
            c.setProperty("TakeWhenFinished", true);
            break;
        case ControlKind::Check: break;
    }
}

// These accessors are stored in PageField::block and name the config block each field belongs to.
ConfigBlock& system_settings_of(SiteConfig& c) { return c.system_settings; }
ConfigBlock& network_card_of(SiteConfig& c) { return c.network_card; }
ConfigBlock& chargen_of(SiteConfig& c) { return c.chargen; }
ConfigBlock& audio_of(SiteConfig& c) { return c.audio; }
ConfigBlock& text_ean_of(SiteConfig& c) { return c.text_ean; }
ConfigBlock& users_of(SiteConfig& c) { return c.users; }
ConfigBlock& snmp_of(SiteConfig& c) { return c.snmp; }
ConfigBlock& vision_of(SiteConfig& c) { return c.vision; }

namespace {
// The part shared by every builder; kind-specific members keep PageField's defaults.
PageField field(const QString& name, ControlKind kind, ConfigBlock& (*block)(SiteConfig&), const QString& cli,
                FieldRead read, FieldWrite write) {
    PageField f;
    f.component = name;
    f.kind = kind;
    f.block = block;
    f.cli_name = cli;
    f.read = std::move(read);
    f.write = std::move(write);
    return f;
}
}  // namespace

PageField edit_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli, int max_length,
                     FieldRead read, FieldWrite write) {
    PageField f = field(name, ControlKind::Edit, block, cli, std::move(read), std::move(write));
    f.max_length = max_length;
    return f;
}

PageField address_edit_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli,
                             const QString& label, FieldRead read, FieldWrite write) {
    // Address boxes take at most 16 characters and carry a label.
    PageField f = edit_field(name, block, cli, 16, std::move(read), std::move(write));
    f.address = true;
    f.label = label;
    return f;
}

PageField spin_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli, int min, int max,
                     FieldRead read, FieldWrite write) {
    PageField f = field(name, ControlKind::Spin, block, cli, std::move(read), std::move(write));
    f.min = min;
    f.max = max;
    return f;
}

PageField check_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli, FieldRead read,
                      FieldWrite write) {
    return field(name, ControlKind::Check, block, cli, std::move(read), std::move(write));
}

PageField combo_field(const QString& name, ConfigBlock& (*block)(SiteConfig&), const QString& cli,
                      const QStringList& items, FieldRead read, FieldWrite write) {
    PageField f = field(name, ControlKind::Combo, block, cli, std::move(read), std::move(write));
    f.items = items;
    return f;
}

// An address of 0 shows as an empty box.
QString address_text(std::uint32_t ip) { return ip ? QString::fromStdString(ip_to_text(ip)) : QString(); }

std::optional<std::uint32_t> address_from_text(const QString& text) {
    return ip_from_text(text.trimmed().toStdString());
}

// Text that ip_from_text does not parse stores 0, which address_text shows as empty again.
std::uint32_t address_of(const QVariant& text) { return address_from_text(text.toString()).value_or(0); }

}  // namespace ondrel
