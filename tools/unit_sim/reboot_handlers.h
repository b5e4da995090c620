// The unit rebooting for real, and its network card installing a new application. A reset (any of
// them: the encoder/decoder reset, the boot loader's, the serial "RESET|") leaves the unit silent for
// reboot_ms. The card's FTP server is a real one outside the engine; the card watches the folder it
// stores uploads in: an uploaded application image ("image.bin", or the named file with the tag in
// front) is installed by a card of 2.30 or later at once (the card then reboots on its own and its
// Ethernet side is silent for reboot_ms from the upload), by an older card at the unit's next reset.
// Afterwards the unit reports the new card version.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "unit_engine.h"

namespace ondrel::sim {

struct RebootState {
    int reboot_ms = 0;                  // how long a reset keeps the unit silent (0: it answers at once)
    std::int64_t down_until_ms = 0;     // the whole unit is silent until then (engine clock)
    std::int64_t card_down_until_ms = 0;  // the card (Ethernet side) is silent until then
    std::string card_folder;            // where the card's FTP server stores uploads; empty: none
    std::optional<std::uint32_t> pending_card_version;  // installs at the next reset
    std::vector<std::string> installed;  // the files the card installed, in order
    std::vector<std::string> refused;    // uploads that held no valid card application
    int resets = 0;
    std::map<std::string, std::filesystem::file_time_type> seen;
};

RebootState& reboot_state(UnitEngine& u);
// The card's FTP server stores uploads in this folder.
void watch_card_uploads(UnitEngine& u, const std::string& folder);
// Looks for new uploads now (the engine also does before each request).
void check_card_uploads(UnitEngine& u);

}  // namespace ondrel::sim
