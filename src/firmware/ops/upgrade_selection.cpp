// The advanced selection: the operator chooses by hand which of the package's files are programmed.
#include "firmware/ops/upgrade_internal.h"
#include "firmware/upgrade_plan.h"

namespace ondrel {
namespace {

using namespace firmware;

// The check box of each kind, by FirmwareKind.
constexpr std::array<const char*, kFirmwareKinds> kKindBoxes = {"cb_upgrade_boot", "cb_upgrade_dsp", "cb_upgrade_endec",
                                                                "cb_upgrade_fips", "cb_upgrade_trvl"};

}  // namespace

// A kind is available when the opened package holds an entry with that kind's tag, because
// find_entry gives a non-negative index only then; a package with no entries leaves every kind
// unavailable.
std::array<bool, kFirmwareKinds> upgrade_kinds_available(AppContext& ctx) {
    std::array<bool, kFirmwareKinds> available{};
    const UpgradeState& up = upgrade_state(ctx);
    for (std::size_t k = 0; k < kFirmwareKinds; ++k) available[k] = up.package.find_entry(kKindTags[k]) >= 0;
    return available;
}

void choose_upgrade_files(AppContext& ctx, const std::array<bool, kFirmwareKinds>& kinds) {
    UpgradeState& up = upgrade_state(ctx);
    const std::array<bool, kFirmwareKinds> available = upgrade_kinds_available(ctx);
    std::array<bool, kFirmwareKinds> chosen{};
    // Masking with availability drops any kind the caller asked for that the package lacks, so the
    // selection only ever names files that exist.
    for (std::size_t k = 0; k < kFirmwareKinds; ++k) chosen[k] = kinds[k] && available[k];
    up.selection = selection_from_checks(up.package, chosen);
    // The info memo is cleared first, so only the status of the new choice shows in it.
    ctx.c("mmoUpgradeInfo").setLines({});
    insert_status(ctx, user_selected_files_text(up.selection));
}

void open_upgrade_selection(AppContext& ctx) {
    const UpgradeState& up = upgrade_state(ctx);
    const std::array<bool, kFirmwareKinds> available = upgrade_kinds_available(ctx);
    for (std::size_t k = 0; k < kFirmwareKinds; ++k) {
        Component& box = ctx.c(kKindBoxes[k]);
        box.setCaption(upgrade_text(static_cast<FirmwareKind>(k)).check_box);
        box.setEnabled(available[k]);
        // A box starts checked only when its kind is available and the current selection holds a
        // non-zero version for it, so reopening the panel shows the previous choice.
        box.setChecked(box.enabled() && up.selection.version[k] != 0);
    }
    ctx.c("panel_advanced_upgrade").setVisible(true);
}

void accept_upgrade_selection(AppContext& ctx) {
    std::array<bool, kFirmwareKinds> checked{};
    for (std::size_t k = 0; k < kFirmwareKinds; ++k)
        checked[k] = ctx.c(kKindBoxes[k]).enabled() && ctx.c(kKindBoxes[k]).checked();
    choose_upgrade_files(ctx, checked);
    ctx.c("panel_advanced_upgrade").setVisible(false);
}

// Cancelling only hides the panel; up.selection keeps whatever choose_upgrade_files last stored.
void cancel_upgrade_selection(AppContext& ctx) { ctx.c("panel_advanced_upgrade").setVisible(false); }

}  // namespace ondrel
