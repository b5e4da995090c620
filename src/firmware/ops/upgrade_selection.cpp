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

void click_advanced_upgrade(AppContext& ctx, const QString& sender) {
    UpgradeState& up = upgrade_state(ctx);
    if (sender == "btn_advanced_upgrade") {
        for (std::size_t k = 0; k < kFirmwareKinds; ++k) {
            Component& box = ctx.c(kKindBoxes[k]);
            box.setCaption(upgrade_text(static_cast<FirmwareKind>(k)).check_box);
            box.setEnabled(up.package.find_entry(kKindTags[k]) >= 0);
            box.setChecked(box.enabled() && up.selection.version[k] != 0);
        }
        ctx.c("panel_advanced_upgrade").setVisible(true);
    } else if (sender == "btn_advanced_accept") {
        std::array<bool, kFirmwareKinds> checked{};
        for (std::size_t k = 0; k < kFirmwareKinds; ++k)
            checked[k] = ctx.c(kKindBoxes[k]).enabled() && ctx.c(kKindBoxes[k]).checked();
        up.selection = selection_from_checks(up.package, checked);
        ctx.c("mmoUpgradeInfo").setLines({});
        insert_status(ctx, user_selected_files_text(up.selection));
        ctx.c("panel_advanced_upgrade").setVisible(false);
    } else if (sender == "btn_advanced_cancel") {
        ctx.c("panel_advanced_upgrade").setVisible(false);
    }
}

}  // namespace ondrel
