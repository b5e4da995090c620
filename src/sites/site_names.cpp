/*
 * Turns site names into file paths and lists the sites of the configuration folder. site_files
 * sends a name that could lead out of the folders through clean_site_name before building paths,
 * and list_sites offers only files that open as configuration files.
 */
#include "sites/site_names.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "config/config_container.h"

namespace ondrel {

namespace {

// A name that would lead out of the folders (a separator, "..", a NUL byte), as a damaged or crafted
// root configuration file could carry it.
bool leaves_folder(const std::string& name) {
    // The view is three characters long so the NUL byte is part of the set; a plain literal would
    // end at it.
    return name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos;
}

}  // namespace

SiteFiles site_files(const std::string& entered, const std::string& app_folder, const std::string& configs_folder,
                     const std::string& logs_folder) {
    std::string name = entered;
    if (leaves_folder(name)) {
        name = clean_site_name(name);
        // E.g. "../x" cleans to "x", too short to be a name, so the default site's files are used.
        if (name.empty()) name = kDefaultSiteName;
    }
    if (name.empty()) {
        std::string base = app_folder + kDefaultSiteName;
        return {base + ".cfg", base + ".log", base + "_com.log"};
    }
    return {configs_folder + name + ".cfg", logs_folder + name + ".log", logs_folder + name + "_com.log"};
}

std::string clean_site_name(const std::string& entered) {
    constexpr std::string_view kRemoved = "\"'./:\\`";
    std::string out;
    for (char c : entered) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || kRemoved.find(c) != std::string_view::npos) continue;
        out += c;
    }
    if (out.size() > kMaxSiteNameLength) out.resize(kMaxSiteNameLength);
    // E.g. "A:" becomes "A", which is shorter than 2 characters and gives "".
    return out.size() < 2 ? std::string() : out;
}

std::vector<std::string> list_sites(const std::string& configs_folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form ends the loop on an error instead of throwing, so a missing folder gives
    // an empty list.
    for (fs::directory_iterator it(configs_folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (names.size() >= kMaxListedSites) break;
        const fs::path& p = it->path();
        if (p.extension() != ".cfg" || !it->is_regular_file(ec)) continue;
        if (!is_config_file(p.string())) continue;
        names.push_back(p.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace ondrel
