// The SCTE-18 recipient's J-STD-042 exception panel and its location panel.
#include <QObject>
#include <algorithm>

#include "pages/ops/device_editors.h"
#include "pages/ops/device_exception_list.h"
#include "pages/ops/device_scte18_panels.h"
#include "pages/ops/device_sub_panel.h"

namespace ondrel {
namespace {

const QString kRecipientPanel = "panel_scte18_config";
const EditorPanel kExceptionPanel{"panel_scte18_exceptions", "btn_exception_ok", "btn_exception_cancel",
                                  kDeviceEditorDialog};
const EditorPanel kLocationPanel{"panel_fips_selection", "btn_accept_fips", "btn_cancel_fips", kDeviceEditorDialog};
const QString kLocationList = "list_scte18_fips", kAllLocations = "cb_all_fips";

// An in-band exception names a major and a minor channel of 10 bits each (the unit keeps no more);
// an out-of-band one names a 16-bit source ID.
constexpr int kMaxChannel = 1023, kMaxSourceId = 65535;

void limit_major_to_kind(AppContext& ctx) {
    ctx.c("spin_exception_major").setMax(ctx.c("cb_exception_inband").checked() ? kMaxChannel : kMaxSourceId);
    ctx.c("spin_exception_minor").setEnabled(ctx.c("cb_exception_inband").checked());
}

std::uint16_t spin(AppContext& ctx, const char* name) {
    return static_cast<std::uint16_t>(ctx.c(name).positionInRange());
}

const ExceptionListSpec& selected_list() {
    static const ExceptionListSpec spec{
        "list_selected_exceptions", "btn_add_exception", "btn_update_exception", "btn_delete_exception",
        Scte18Recipient::kMaxExceptions,
        [](AppContext& ctx) {
            const bool in_band = ctx.c("cb_exception_inband").checked();
            return ExceptionEntry{in_band ? Scte18Exception::kInBand : Scte18Exception::kOutOfBand,
                                  spin(ctx, "spin_exception_major"),
                                  in_band ? spin(ctx, "spin_exception_minor") : std::uint16_t{0}};
        },
        [](AppContext& ctx, const ExceptionEntry& e) {
            ctx.c("cb_exception_inband").setChecked(e[0] == Scte18Exception::kInBand);
            limit_major_to_kind(ctx);
            ctx.c("spin_exception_major").setPosition(e[1]);
            ctx.c("spin_exception_minor").setPosition(e[2]);
        },
        [](const ExceptionEntry& e) { return scte18_exception_text({e[0], e[1], e[2]}); }};
    return spec;
}

}  // namespace

QString scte18_exception_text(const Scte18Exception& e) {
    if (e.kind == Scte18Exception::kInBand)
        return QString("In-band, Major Channel %1, Minor Channel %2").arg(e.a).arg(e.b);
    return QString("Out-of-band, Source ID %1").arg(e.a);
}

void click_scte18_exceptions(AppContext& ctx, Scte18Recipient& r) {
    std::vector<ExceptionEntry> entries;
    for (const Scte18Exception& e : r.exceptions)
        if (e.recognised()) entries.push_back({e.kind, e.a, e.b});
    ctx.c("cb_exception_inband").setChecked(true);
    limit_major_to_kind(ctx);
    ctx.c("spin_exception_major").setPosition(0);
    ctx.c("spin_exception_minor").setPosition(0);
    SubPanelSession session(ctx, kRecipientPanel, kExceptionPanel);
    ExceptionListEditor list(ctx, selected_list(), std::move(entries));
    if (!session.wait()) return;
    r.exceptions = {};
    std::size_t n = 0;
    for (const ExceptionEntry& e : list.entries()) r.exceptions[n++] = Scte18Exception{e[0], e[1], e[2]};
    r.exception_count = static_cast<std::uint16_t>(n);
}

void click_scte18_fips(AppContext& ctx, Scte18Recipient& r) {
    // A recipient stored without any location (none ticked last time) shows none ticked again.
    LocationList shown = r.locations;
    show_locations(ctx, kLocationList, kAllLocations, shown);
    if (r.location_count == 0) {
        ctx.c(kAllLocations).setChecked(false);
        ctx.c(kLocationList).setEnabled(true);
    }
    SubPanelSession session(ctx, kRecipientPanel, kLocationPanel);
    QObject scope;
    QObject::connect(&ctx.c(kLocationList), &Component::edited, &scope,
                     [&ctx] { check_location_limit(ctx, kLocationList); });
    QObject::connect(&ctx.c(kAllLocations), &Component::edited, &scope,
                     [&ctx] { ctx.c(kLocationList).setEnabled(!ctx.c(kAllLocations).checked()); });
    if (!session.wait()) return;
    bool none_ticked = false;
    r.locations = take_locations(ctx, kLocationList, kAllLocations, none_ticked);
    // Nothing ticked and not all locations: the recipient serves none, which its panel refuses.
    r.location_count = none_ticked ? 0 : static_cast<std::uint8_t>(recount_locations(r.locations, true));
}

void wire_scte18_sub_panels(AppContext& ctx) {
    wire_scte18_descriptor_panel(ctx);
    ctx.vm.declare({"btn_scte18_exceptions", "btn_scte18_fips", "cb_exception_inband", "spin_exception_major",
                    "spin_exception_minor", kLocationList, kAllLocations});
    declare_exception_list(ctx, selected_list());
    wire_editor_panel(ctx, kExceptionPanel);
    wire_editor_panel(ctx, kLocationPanel);
    ctx.c("btn_scte18_exceptions").setCaption("Exceptions");
    ctx.c("btn_scte18_fips").setCaption("Locations");
    ctx.c("cb_exception_inband").setCaption("In-band exception reference");
    ctx.c("cb_all_fips").setCaption("Enable All Locations");
    ctx.c("spin_exception_major").setMin(0);
    ctx.c("spin_exception_minor").setRange(0, kMaxChannel);
    limit_major_to_kind(ctx);
    AppContext* c = &ctx;
    QObject::connect(&ctx.c("cb_exception_inband"), &Component::edited, &ctx.vm, [c] { limit_major_to_kind(*c); });
}

}  // namespace ondrel
