// Where every module declares the view-model components it owns. An application context declares
// them all when it is created, so the windows, the command-line tool, the benchmarks and the tests
// share one set of names; a module adding components adds them to its own list (or adds its own
// declare_*_components here and to declare_all_components).
#pragma once

#include "core/ops/view_model.h"

namespace ondrel {

// Every module's components; idempotent.
void declare_all_components(ViewModel& vm);

// The main window, its pages and the message dialog's common parts (src/core/ops/app_components.cpp).
void declare_app_components(ViewModel& vm);
// The link: communication settings, transport and device panels, terminal (src/link/ops/link_components.cpp).
void declare_link_components(ViewModel& vm);
// The site list and the site panel (src/sites/ops/site_components.cpp).
void declare_site_components(ViewModel& vm);
// The Logs page (src/logs/ops/log_components.cpp).
void declare_log_components(ViewModel& vm);
// The Debug page's Flash tools and the ROM file dialog (src/firmware/ops/flash_page_ops.cpp).
void declare_firmware_components(ViewModel& vm);
// The guided firmware upgrade panel (src/firmware/ops/upgrade_components.cpp).
void declare_upgrade_components(ViewModel& vm);

// The advanced firmware utility's panel (src/firmware/ops/burn_firmware_panel.cpp).
void declare_burn_firmware_components(ViewModel& vm);

// The Audio page's message upload (src/pages/ops/audio_upload.cpp).
void declare_audio_upload_components(ViewModel& vm);
// The CAP alert debug panel (src/alerts/ops/cap_sender.cpp).
void declare_cap_components(ViewModel& vm);

}  // namespace ondrel
