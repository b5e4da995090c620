/*
 * Sets the changed-configuration panel's caption to the upload notice, then shows or hides it.
 */
#include "core/ops/config_changed_notice.h"

#include "core/ops/app_texts.h"

namespace ondrel {

void show_config_changed_notice(AppContext& ctx, bool visible) {
    auto& notice = ctx.c("panel_config_changed");
    notice.setCaption(kUploadNotice);
    notice.setVisible(visible);
}

}  // namespace ondrel
