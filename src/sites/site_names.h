// Site names and the files that belong to a site.
#pragma once

#include <string>
#include <vector>

namespace ondrel {

inline constexpr const char* kDefaultSiteName = "default_ondrel_config";
inline constexpr std::size_t kMaxListedSites = 4096;
inline constexpr std::size_t kMaxSiteNameLength = 31;

struct SiteFiles {
    std::string config;   // folder + name + ".cfg"
    std::string log;      // logs folder + name + ".log"
    std::string com_log;  // logs folder + name + "_com.log"
};

// Folders end with their separator. Without a name the files are the root files in the application folder.
// A name that would lead out of the folders is cleaned by the site-name rule first (or, when nothing is
// left, is the default site's), so the files always lie inside them.
SiteFiles site_files(const std::string& name, const std::string& app_folder, const std::string& configs_folder,
                     const std::string& logs_folder);

// Keeps only bytes 0x20..0x7E and drops " ' . / : \ and `; a result shorter than 2 characters is no name ("").
std::string clean_site_name(const std::string& entered);

// Names of the "*.cfg" files of the folder that open as configuration files, without the extension:
// at most 4,096, sorted.
std::vector<std::string> list_sites(const std::string& configs_folder);

}  // namespace ondrel
