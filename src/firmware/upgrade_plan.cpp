#include "firmware/upgrade_plan.h"

#include <cstdio>

namespace ondrel::firmware {
namespace {

// By FirmwareKind: boot loader, DSP, application, FIPS table, network card.
constexpr std::array<UpgradeKindText, kFirmwareKinds> kTexts = {{
    {"Varnix Boot Loader Firmware", "!!! Boot Loader Firmware Upgrade Failed !!!", "    Boot Loader Version ",
     "Quorra Bootstrap"},
    {"Varnix DSP Firmware", "!!! Varnix DSP Firmware Upgrade Failed !!!", "    DSP Firmware Version ", "DSP Firmware"},
    {"Ondrel Application Firmware", "!!! Ondrel Application Firmware Upgrade Failed !!!",
     "    Application Firmware Version ", "Quorra Application"},
    {"Varnix FIPS Table", "!!! Varnix FIPS Table Upgrade Failed !!!", "    FIPS Codes Table Version ", "FIPS Code Data"},
    {"Torvel Application", "!!! Torvel Firmware Upgrade Failed !!!", "    Torvel Firmware Version ",
     "Torvel Application"},
}};

std::size_t at(FirmwareKind k) { return static_cast<std::size_t>(k); }

}  // namespace

const char* const kBuiltInIntroduction =
    "Varnix Firmware Upgrade\r\n\r\nThis process will program new firmware into the Varnix. Do not stop the \r\n"
    "upgrade process or turn off the Varnix until the upgrade is complete. \r\nStopping the firmware upgrade before "
    "it's done can cause the firmware \r\nto be corrupted and may require the Varnix to be sent to the "
    "factory.\r\n\r\nThe upgrade process may damage configuration and logs. It's recommended \r\nthat the logs and "
    "configuration be retreived before applying the upgrade.";

const char* const kBuiltInCompletion =
    "The Varnix firmware has been Upgraded\r\n\r\nPower-cycle the Varnix, making sure to leave the power \r\noff for 5 "
    "seconds before powering the unit back on.\r\n\r\nAfter the Varnix has booted up, verify that the configuration "
    "is \r\ncorrect and then press the \"Program Configuration\" button on the Main \r\ntab to upload the "
    "configuration to the Varnix. If SNTP is not enabled, \r\npress the \"Upload PC Time\" button on the MAIN tab to "
    "set the correct time.";

const UpgradeKindText& upgrade_text(FirmwareKind kind) { return kTexts[at(kind)]; }

std::string version_digits(std::uint32_t packed) { return version_text(packed).substr(1); }

UpgradeLinks decide_upgrade_links(std::uint32_t boot_version, std::uint32_t card_version, bool tcp_link,
                                  std::uint8_t interface_kind) {
    if (boot_version >= 0x30000 && card_version >= 0x20000) return {true, false};
    return {tcp_link || interface_kind == 2 || interface_kind == 3, true};
}

std::optional<std::uint32_t> card_version_from_reply(ByteSpan reply) {
    if (reply.size() < 4) return std::nullopt;
    const std::uint32_t v = reply[1] * 65536u + reply[3];
    if (v < 0x10014 || v > 0x40000) return std::nullopt;
    return v;
}

bool plausible_boot_version(std::uint32_t packed) { return packed >= 0x20000 && packed <= 0x40000; }

bool mainboard_file_size_ok(std::uint64_t size) { return size >= kMinMainboardFile && size <= kMaxMainboardFile; }

std::string upgrade_file_list(const UpgradeSelection& selection) {
    std::string out;
    for (FirmwareKind k : kListOrder) {
        const std::uint32_t v = selection.version[at(k)];
        if (v == 0) continue;
        out += std::string(kTexts[at(k)].list_label) + version_digits(v) + "\r\n\r\n";
    }
    return out;
}

std::string files_to_upgrade_text(const UpgradeSelection& selection) {
    if (selection.count == 0)
        return "\r\nAll Selected Varnix firmware files are up to date\r\n\r\nThere are no selected files that need to "
               "be upgraded";
    return "\r\nThe following Varnix firmware files need to be updated:\r\n\r\n" + upgrade_file_list(selection);
}

std::string user_selected_files_text(const UpgradeSelection& selection) {
    return "\r\nUser selected the following firmware files to upgrade:\r\n\r\n" + upgrade_file_list(selection);
}

UpgradeSelection selection_from_checks(const FirmwarePackage& package, const std::array<bool, kFirmwareKinds>& checked) {
    UpgradeSelection s;
    for (std::size_t k = 0; k < kFirmwareKinds; ++k) {
        s.index[k] = package.find_entry(kKindTags[k]);
        if (!checked[k] || s.index[k] < 0) continue;
        s.version[k] = package.files[static_cast<std::size_t>(s.index[k])].packed();
        ++s.count;
    }
    return s;
}

std::string dash_line() { return std::string(80, '-'); }

std::string programming_line(FirmwareKind kind, std::uint32_t version) {
    return "... Programming " + std::string(kTexts[at(kind)].status_name) + " Version " + version_digits(version);
}

std::string boot_loader_current_line(std::uint32_t unit_version) {
    return "Varnix Boot Loader Firmware Version " + version_digits(unit_version) + " is current, skipping Boot Loader upgrade";
}

std::string corrupt_file_line(FirmwareKind kind) {
    const std::string name = kTexts[at(kind)].status_name;
    return "... " + name + " File is Corrupt, Cannot Upgrade " + name + " ...";
}

std::string card_error_line(int state) {
    static constexpr const char* kWhy[] = {"could not extract file", "could not connect to the IP address",
                                           "could not program the firmware file"};
    const int i = state >= 1 && state <= 3 ? state - 1 : 2;
    return std::string("!!! Error upgrading the Torvel firmware, ") + kWhy[i];
}

std::string interrupted_line(FirmwareKind kind) {
    return std::string("The ") + kTexts[at(kind)].status_name +
           " was being programmed when the upgrade stopped: it is incomplete in the Varnix and must be programmed "
           "again";
}

std::vector<std::string> completion_texts(const RunEnd& end, const std::string& after_message) {
    // Inserted at the top one after the other: the box reads them in the reverse order.
    std::vector<std::string> out = {"", dash_line(), ""};
    if (end.left_in_boot_loader) {
        out.push_back(kLeftInBootLoader);
        out.push_back("");
    }
    if (end.interrupted) {
        out.push_back(interrupted_line(*end.interrupted));
        if (end.files_upgraded > 0) out.push_back("");
    }
    if (end.files_upgraded > 0)
        out.push_back(after_message.empty() ? kBuiltInCompletion : after_message);
    else if (!end.interrupted)
        out.push_back(kNothingUpgraded);
    if (end.errors > 0) {
        out.push_back("");
        out.push_back(kErrorsOccurred);
        out.push_back("");
    }
    return out;
}

void insert_at_top(std::vector<std::string>& box, std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    box.insert(box.begin(), lines.begin(), lines.end());
}

}  // namespace ondrel::firmware
