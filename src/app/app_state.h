// The application-wide state shared by every operation: one object, owned by the application context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel {

struct AppFolders {
    std::string app_folder;      // ends with '/'
    std::string configs_folder;  // app_folder + "Configs/"
    std::string logs_folder;     // app_folder + "Logs/"
    std::string root_config_file() const;
};

struct AppState {
    // Window creation until first shown, and while a site is switched: editors do not mark changes and
    // connection errors are not shown in message boxes.
    bool gui_loading = false;
    // A site's configuration is being loaded into the pages; editors ignore changes.
    bool site_switching = false;
    bool debug_mode = false;
    bool demo_mode = false;
    // The selected transport; neither set means direct serial.
    bool use_tcp = false;
    bool use_modem = false;
    bool binary_frames = true;
    bool card_probe = false;
    bool link_ok = false;
    bool versions_queried = false;
    std::int32_t last_reply_code = 0;
    bool cancel_requested = false;
    std::vector<std::uint8_t> serial_reply_buffer;
    std::vector<std::uint8_t> serial_log_buffer;
    std::vector<std::uint8_t> tcp_reply_buffer;
    bool log_capture_active = false;
    bool log_capture_off = false;
    bool abort_units_changed = false;

    // The current site's files.
    std::string site_name;
    std::string site_config_file;
    std::string site_log_file;
    std::string site_com_log_file;
};

}  // namespace ondrel
