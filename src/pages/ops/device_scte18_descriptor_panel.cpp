// The SCTE-18 descriptor panel: one of a recipient's four descriptor slots, opened by "Edit" beside
// the recipient's descriptor choice. The slot rules themselves are in device_scte18_descriptors.*.
#include <QObject>
#include <QVariant>
#include <algorithm>

#include "config/ip_text.h"
#include "pages/ops/device_editors.h"
#include "pages/ops/device_exception_list.h"
#include "pages/ops/device_scte18_descriptors.h"
#include "pages/ops/device_scte18_panels.h"
#include "pages/ops/device_sub_panel.h"

namespace ondrel {
namespace {

const EditorPanel kDescriptorPanel{"panel_scte18_descriptors", "btn_scte18_descriptor_ok",
                                   "btn_scte18_descriptor_cancel", kDeviceEditorDialog};
const QString kRecipientPanel = "panel_scte18_config";

// The kinds in the order of `combo_scte18_descriptor_type`, each with the group that shows its fields.
enum DescriptorType { kNone = 0, kCustom = 1, kInBand = 2, kNds = 3, kVecima = 4 };
const char* const kTypeGroups[] = {nullptr, "pnl_scte18_custom", "pnl_scte18_inband", "pnl_scte18_nds",
                                   "pnl_scte18_vecima"};

struct Spin {
    const char* name;
    int min, max;
};
const Spin kSpins[] = {{"spin_inband_rf_chan", 0, 255},          {"spin_inband_prog_num", 0, 65535},
                       {"spin_inband_exception_chan", 0, 255},   {"spin_inband_exception_program", 0, 65535},
                       {"spin_nds_details_network", 0, 65535},   {"spin_nds_details_transport", 0, 65535},
                       {"spin_nds_details_service", 0, 65535},   {"spin_nds_audio_network", 0, 65535},
                       {"spin_nds_audio_transport", 0, 65535},   {"spin_nds_audio_service", 0, 65535},
                       {"spin_nds_exception_network", 0, 65535}, {"spin_nds_exception_transport", 0, 65535},
                       {"spin_nds_exception_service", 0, 65535}, {"spin_vecima_audio_pid", 16, 8190},
                       {"spin_vecima_eas_chan_port", 256, 65535}, {"spin_vecima_gige_port", 1, 2},
                       {"spin_vecima_program_num", 1, 65535}};
const char* const kNdsValues[] = {"spin_nds_details_network", "spin_nds_details_transport",
                                  "spin_nds_details_service", "spin_nds_audio_network",
                                  "spin_nds_audio_transport", "spin_nds_audio_service"};

std::uint16_t spin(AppContext& ctx, const char* name) {
    return static_cast<std::uint16_t>(ctx.c(name).positionInRange());
}

const ExceptionListSpec& inband_list() {
    static const ExceptionListSpec spec{
        "list_inband_exceptions", "btn_add_inband_exception", "btn_update_inband_exception",
        "btn_delete_inband_exception", Scte18Descriptor::kInBandMaxChannels,
        [](AppContext& ctx) {
            return ExceptionEntry{spin(ctx, "spin_inband_exception_chan"), spin(ctx, "spin_inband_exception_program"), 0};
        },
        [](AppContext& ctx, const ExceptionEntry& e) {
            ctx.c("spin_inband_exception_chan").setPosition(e[0]);
            ctx.c("spin_inband_exception_program").setPosition(e[1]);
        },
        [](const ExceptionEntry& e) { return inband_exception_text(e[0], e[1]); }};
    return spec;
}

const ExceptionListSpec& nds_list() {
    static const ExceptionListSpec spec{
        "list_nds_exceptions", "btn_add_nds_exception", "btn_update_nds_exception", "btn_delete_nds_exception",
        Scte18Descriptor::kNdsMaxChannels,
        [](AppContext& ctx) {
            return ExceptionEntry{spin(ctx, "spin_nds_exception_network"), spin(ctx, "spin_nds_exception_transport"),
                                  spin(ctx, "spin_nds_exception_service")};
        },
        [](AppContext& ctx, const ExceptionEntry& e) {
            ctx.c("spin_nds_exception_network").setPosition(e[0]);
            ctx.c("spin_nds_exception_transport").setPosition(e[1]);
            ctx.c("spin_nds_exception_service").setPosition(e[2]);
        },
        [](const ExceptionEntry& e) { return nds_exception_text(e); }};
    return spec;
}

QString kind_name(const Scte18Descriptor& d) {
    switch (d.kind()) {
        case Scte18Descriptor::kCustom: return "Custom";
        case Scte18Descriptor::kInBand: return "In-band";
        case Scte18Descriptor::kNds: return "NDS";
        case Scte18Descriptor::kVecima: return "Vecima";
        default: return "Unknown";
    }
}

DescriptorType type_of(const Scte18Descriptor& d) {
    switch (d.kind()) {
        case Scte18Descriptor::kCustom: return kCustom;
        case Scte18Descriptor::kInBand: return kInBand;
        case Scte18Descriptor::kNds: return kNds;
        case Scte18Descriptor::kVecima: return kVecima;
        default: return kNone;
    }
}

// The filled slots in order: entry k of the choice (after "Add Descriptor") is slot filled[k - 1].
std::vector<int> filled_slots(const Scte18Recipient& r) {
    std::vector<int> filled;
    for (std::size_t i = 0; i < r.descriptors.size(); ++i)
        if (!r.descriptors[i].empty()) filled.push_back(static_cast<int>(i));
    return filled;
}

void show_type_group(AppContext& ctx) {
    const int type = ctx.c("combo_scte18_descriptor_type").itemIndex();
    for (int t = kCustom; t <= kVecima; ++t) ctx.c(kTypeGroups[t]).setVisible(t == type);
}

QString address_text(std::uint32_t ip) { return ip ? QString::fromStdString(ip_to_text(ip)) : QString(); }

// Every field at its minimum, then the slot's own fields.
void show_slot(AppContext& ctx, const Scte18Descriptor& d, int slot, std::vector<ExceptionEntry>& inband,
               std::vector<ExceptionEntry>& nds) {
    for (const Spin& s : kSpins) ctx.c(s.name).setPosition(s.min);
    ctx.c("cb_inband_details").setChecked(false);
    ctx.c("edit_scte18_custom_descriptor").setText("");
    ctx.c("edit_vecima_igmp_v2").setText("");
    ctx.c("edit_vecima_igmp_v3").setText("");
    ctx.c("label_scte18_descriptor_slot").setCaption(QString("Descriptor %1").arg(slot + 1));
    switch (d.kind()) {
        case Scte18Descriptor::kCustom:
            ctx.c("edit_scte18_custom_descriptor").setText(QString::fromStdString(custom_descriptor_text(d)));
            break;
        case Scte18Descriptor::kInBand: {
            ctx.c("cb_inband_details").setChecked(d.raw[Scte18Descriptor::kInBandUseAt] != 0);
            ctx.c("spin_inband_rf_chan").setPosition(d.u16(Scte18Descriptor::kInBandRfAt));
            ctx.c("spin_inband_prog_num").setPosition(d.u16(Scte18Descriptor::kInBandProgramAt));
            const std::size_t n =
                std::min<std::size_t>(d.raw[Scte18Descriptor::kInBandCountAt], Scte18Descriptor::kInBandMaxChannels);
            for (std::size_t i = 0; i < n; ++i)
                inband.push_back({d.u16(Scte18Descriptor::kInBandChannelsAt + 4 * i),
                                  d.u16(Scte18Descriptor::kInBandChannelsAt + 4 * i + 2), 0});
            break;
        }
        case Scte18Descriptor::kNds: {
            for (std::size_t i = 0; i < 6; ++i) ctx.c(kNdsValues[i]).setPosition(d.u16(Scte18Descriptor::kNdsValuesAt + 2 * i));
            const std::size_t n =
                std::min<std::size_t>(d.u16(Scte18Descriptor::kNdsCountAt), Scte18Descriptor::kNdsMaxChannels);
            for (std::size_t i = 0; i < n; ++i) {
                ExceptionEntry e{};
                for (std::size_t k = 0; k < 3; ++k) e[k] = d.u16(Scte18Descriptor::kNdsChannelsAt + 6 * i + 2 * k);
                nds.push_back(e);
            }
            break;
        }
        case Scte18Descriptor::kVecima: {
            const Scte18Descriptor::Vecima v = d.vecima_fields();
            ctx.c("edit_vecima_igmp_v2").setText(address_text(v.igmp2));
            ctx.c("edit_vecima_igmp_v3").setText(address_text(v.igmp3));
            ctx.c("spin_vecima_audio_pid").setPosition(v.pid);
            ctx.c("spin_vecima_eas_chan_port").setPosition(v.udp_port);
            ctx.c("spin_vecima_gige_port").setPosition(v.gige_port);
            ctx.c("spin_vecima_program_num").setPosition(v.program);
            break;
        }
        default: break;
    }
    ctx.c("combo_scte18_descriptor_type").setItemIndex(type_of(d));
    show_type_group(ctx);
}

std::optional<std::uint32_t> address_of(AppContext& ctx, const char* edit) {
    const std::string text = ctx.c(edit).text().trimmed().toStdString();
    if (text.empty()) return 0u;
    return ip_from_text(text);
}

// The slot the panel describes; nullopt (with the message shown and the panel kept open) when its
// text fields do not read.
std::optional<Scte18Descriptor> take_slot(AppContext& ctx, const Scte18Descriptor& before,
                                          const ExceptionListEditor& inband, const ExceptionListEditor& nds) {
    switch (ctx.c("combo_scte18_descriptor_type").itemIndex()) {
        case kCustom: {
            const CustomText t = read_custom_descriptor_text(ctx.c("edit_scte18_custom_descriptor").text().toStdString());
            if (!t.ok) {
                ctx.c("edit_scte18_custom_descriptor").setText(QString::fromStdString(t.marked));
                if (ctx.op)
                    ctx.op->message(QString::fromStdString(kCustomDescriptorErrors), kScte18DescriptorTitle,
                                    Operator::Icon::Error);
                return std::nullopt;
            }
            return t.descriptor.value_or(Scte18Descriptor{});
        }
        case kInBand: {
            std::vector<Scte18Descriptor::Channel> channels;
            for (const ExceptionEntry& e : inband.entries()) channels.push_back({e[0], e[1]});
            return Scte18Descriptor::in_band(ctx.c("cb_inband_details").checked(), spin(ctx, "spin_inband_rf_chan"),
                                             spin(ctx, "spin_inband_prog_num"), channels);
        }
        case kNds: {
            std::array<std::uint16_t, 6> values{};
            for (std::size_t i = 0; i < 6; ++i) values[i] = spin(ctx, kNdsValues[i]);
            return Scte18Descriptor::nds(values, nds.entries());
        }
        case kVecima: {
            const auto igmp2 = address_of(ctx, "edit_vecima_igmp_v2"), igmp3 = address_of(ctx, "edit_vecima_igmp_v3");
            if (!igmp2 || !igmp3) {
                if (ctx.op)
                    ctx.op->message("The IGMP addresses of the Vecima descriptor must be dotted IP addresses",
                                    kScte18DescriptorTitle, Operator::Icon::Error);
                return std::nullopt;
            }
            Scte18Descriptor::Vecima v;
            // The selector has no field on the panel: an edited slot keeps its own.
            if (before.is_vecima()) v.selector = before.vecima_fields().selector;
            v.igmp2 = *igmp2;
            v.igmp3 = *igmp3;
            v.pid = spin(ctx, "spin_vecima_audio_pid");
            v.udp_port = spin(ctx, "spin_vecima_eas_chan_port");
            v.gige_port = spin(ctx, "spin_vecima_gige_port");
            v.program = spin(ctx, "spin_vecima_program_num");
            return Scte18Descriptor::vecima(v);
        }
        default: return Scte18Descriptor{};
    }
}

}  // namespace

QString inband_exception_text(std::uint16_t rf, std::uint16_t program) {
    return QString("RF Channel %1, Program Number %2").arg(rf).arg(program);
}

QString nds_exception_text(const std::array<std::uint16_t, 3>& ids) {
    return QString("Network %1, Transport %2, Service %3").arg(ids[0]).arg(ids[1]).arg(ids[2]);
}

void show_scte18_descriptor_choices(AppContext& ctx, const Scte18Recipient& r) {
    QStringList items{"Add Descriptor"};
    for (int slot : filled_slots(r))
        items << QString("Descriptor %1 (%2)").arg(slot + 1).arg(kind_name(r.descriptors[static_cast<std::size_t>(slot)]));
    Component& combo = ctx.c("combo_scte18_descriptor");
    combo.setLines(items);
    combo.setItemIndex(0);
}

void click_scte18_descriptors(AppContext& ctx, Scte18Recipient& r) {
    const int chosen = ctx.c("combo_scte18_descriptor").itemIndex();
    const std::vector<int> filled = filled_slots(r);
    const int slot_chosen = chosen >= 1 && chosen <= static_cast<int>(filled.size())
                                ? filled[static_cast<std::size_t>(chosen - 1)]
                                : -1;
    const SlotChoice choice = choose_descriptor_slot(r.descriptors, slot_chosen);
    if (!choice.refusal.empty()) {
        if (ctx.op)
            ctx.op->message(QString::fromStdString(choice.refusal), kScte18DescriptorTitle, Operator::Icon::Warning);
        return;
    }
    const auto slot = static_cast<std::size_t>(choice.slot);
    const Scte18Descriptor before = r.descriptors[slot];
    std::vector<ExceptionEntry> inband_entries, nds_entries;
    show_slot(ctx, before, choice.slot, inband_entries, nds_entries);

    SubPanelSession session(ctx, kRecipientPanel, kDescriptorPanel);
    ExceptionListEditor inband(ctx, inband_list(), std::move(inband_entries));
    ExceptionListEditor nds(ctx, nds_list(), std::move(nds_entries));
    // Vecima only alone, in the first slot; the choice goes back to "None" otherwise.
    QObject scope;
    Scte18Recipient* recipient = &r;
    const int slot_no = choice.slot;
    QObject::connect(&ctx.c("combo_scte18_descriptor_type"), &Component::edited, &scope, [&ctx, recipient, slot_no] {
        Component& type = ctx.c("combo_scte18_descriptor_type");
        if (type.itemIndex() == kVecima && !vecima_selectable(recipient->descriptors, slot_no)) {
            if (ctx.op)
                ctx.op->message(QString::fromStdString(kVecimaNotSelectable), kScte18DescriptorTitle,
                                Operator::Icon::Warning);
            type.setItemIndex(kNone);
        }
        show_type_group(ctx);
    });
    while (session.wait()) {
        const auto rebuilt = take_slot(ctx, before, inband, nds);
        if (!rebuilt) continue;
        if (const auto refused = store_descriptor(r.descriptors, choice.slot, *rebuilt); refused && ctx.op)
            ctx.op->message(QString::fromStdString(*refused), kScte18DescriptorTitle, Operator::Icon::Warning);
        break;
    }
    show_scte18_descriptor_choices(ctx, r);
}

void wire_scte18_descriptor_panel(AppContext& ctx) {
    ctx.vm.declare({"combo_scte18_descriptor", "btn_scte18_descriptors", "label_scte18_descriptor_slot",
                    "combo_scte18_descriptor_type", "edit_scte18_custom_descriptor", "cb_inband_details",
                    "edit_vecima_igmp_v2", "edit_vecima_igmp_v3"});
    for (const char* group : kTypeGroups)
        if (group) {
            ctx.vm.declare({group});
            ctx.c(group).setVisible(false);
        }
    for (const Spin& s : kSpins) {
        ctx.vm.declare({s.name});
        ctx.c(s.name).setRange(s.min, s.max);
        ctx.c(s.name).setPosition(s.min);
    }
    declare_exception_list(ctx, inband_list());
    declare_exception_list(ctx, nds_list());
    wire_editor_panel(ctx, kDescriptorPanel);
    ctx.c("btn_scte18_descriptors").setCaption("Edit");
    ctx.c("combo_scte18_descriptor").setLines({"Add Descriptor"});
    ctx.c("combo_scte18_descriptor").setItemIndex(0);
    ctx.c("combo_scte18_descriptor_type")
        .setLines({"None, do not include (or remove existing) descriptor", "Custom Private Descriptor",
                   "In-band Details/Exceptions Descriptor", "NDS Descriptor", "Vecima Descriptor"});
    ctx.c("cb_inband_details").setCaption("Use the In-band Details Channel");
    // Two hexadecimal digits for each of up to 255 bytes.
    ctx.c("edit_scte18_custom_descriptor").setProperty("MaxLength", 2 * Scte18Descriptor::kCustomMaxLength);
    ctx.c("edit_vecima_igmp_v2").setProperty("MaxLength", 16);
    ctx.c("edit_vecima_igmp_v3").setProperty("MaxLength", 16);
}

}  // namespace ondrel
