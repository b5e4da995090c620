#include "sites/export_path.h"

namespace ondrel {

std::optional<std::string> config_export_path(const std::string& chosen) {
    if (chosen.size() <= 2) return std::nullopt;
    const std::size_t slash = chosen.find_last_of('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t stop = chosen.find('.', name_start);
    const std::size_t name_end = stop == std::string::npos ? chosen.size() : stop;
    if (name_end == name_start) return std::nullopt;
    return chosen.substr(0, name_end) + ".cfg";
}

}  // namespace ondrel
