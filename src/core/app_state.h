// The application-wide state shared by every operation: one object, owned by the application context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/connection.h"

namespace ondrel {

struct AppFolders {
    std::string app_folder;      // ends with '/'
    std::string configs_folder;  // app_folder + "Configs/"
    std::string logs_folder;     // app_folder + "Logs/"
};

// The connection session's own marks, kept as typed fields rather than in window components.
struct SessionState {
    // Tick of the last exchange on a TCP or modem link (0: none since the idle check last stopped);
    // the idle-link check measures the hour from it.
    std::uint32_t last_remote_exchange_tick = 0;
    // The operator asked for the modem call to be hung up.
    bool hang_up_requested = false;
    // The message dialog's button cancels the connect in progress (it reads "CANCEL").
    bool ext_button_cancels_connect = true;
    // The terminal memo last showed received data, so the next transmission gets its banner.
    bool terminal_showed_receive = false;
};

struct AppState {
    // Window creation until first shown, and while a site is switched: editors do not mark changes and
    // connection errors are not shown in message boxes.
    bool gui_loading = false;
    // A site's configuration is being loaded into the pages; editors ignore changes.
    bool site_switching = false;
    bool debug_mode = false;
    bool demo_mode = false;
    // The selected transport and the state of the link to the unit.
    Connection link;
    bool binary_frames = true;
    bool card_probe = false;
    std::int32_t last_reply_code = 0;
    bool cancel_requested = false;
    std::vector<std::uint8_t> serial_reply_buffer;
    std::vector<std::uint8_t> serial_log_buffer;
    std::vector<std::uint8_t> tcp_reply_buffer;
    bool log_capture_active = false;
    bool log_capture_off = false;
    SessionState session;

    // The current site's files.
    std::string site_name;
    std::string site_config_file;
    std::string site_log_file;
    std::string site_com_log_file;
};

}  // namespace ondrel
