// Reading an S-record file from disk line by line, within the limits of what such a file for the unit
// can hold; shared by the Flash page, "Compile ROM File" and the command line.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace ondrel {

// The file's lines without their line ends (trailing blank lines dropped); nullopt with why set when
// the file cannot be read or is larger than an S-record file can be.
std::optional<std::vector<std::string>> read_srecord_file(const QString& path, std::string& why);

}  // namespace ondrel
