// Hostile values for "config set FILE NAME=VALUE…": each line of the input is one assignment, its first
// byte choosing the field and the rest its value. A value is refused, reported as corrected with
// nothing written, or stored; what the command says it stored is what "config get" then reads.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "config/site_config.h"
#include "fuzz_commands.h"
#include "fuzz_files.h"
#include "pages/ops/pages.h"

using namespace ondrel;

namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<const PageField*> all_fields() {
    std::vector<const PageField*> fields;
    for (const SettingsPage& page : settings_pages())
        for (const PageField& f : page.fields) fields.push_back(&f);
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::make_application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<const PageField*> fields = all_fields();
    static const fuzz::TempFolder folder("config-set");
    static const std::string site = (folder.path() / "site.cfg").string();
    static const std::string pristine = [] {
        SiteConfig config;
        config.set_defaults();
        if (!config.save(site)) std::abort();
        return read_text(site);
    }();

    std::vector<std::string> args{site};
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at < input.size() && args.size() <= 6;) {
        std::size_t end = input.find('\n', at);
        if (end == std::string_view::npos) end = input.size();
        if (end > at) {
            const PageField& f = *fields[static_cast<std::uint8_t>(input[at]) % fields.size()];
            args.push_back(f.cli_name.toStdString() + "=" + std::string(input.substr(at + 1, end - at - 1)));
        }
        at = end + 1;
    }
    if (args.size() < 2) return 0;

    {
        std::ofstream out(site, std::ios::binary | std::ios::trunc);
        out << pristine;
    }
    const fuzz::CommandRun set = fuzz::run_command("config set", args);
    const std::string after = read_text(site);
    if (set.status != 0 || set.out == "no change\n") {
        if (after != pristine) std::abort();
        return 0;
    }
    // Each "NAME=VALUE" line the command printed is what the file now holds.
    std::istringstream printed(set.out);
    for (std::string line; std::getline(printed, line);) {
        const std::string name = line.substr(0, line.find('='));
        const fuzz::CommandRun get = fuzz::run_command("config get", {site, name});
        if (get.status != 0 || get.out != line + "\n") std::abort();
    }
    return 0;
}
