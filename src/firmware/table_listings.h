// The two listings of the Flash page's utilities: the unit's FIPS code table and its state table as
// assembler source, from the built-in location table.
#pragma once

#include <string>

namespace ondrel::firmware {

inline constexpr const char* kFipsListingFile = "fips_vxxxx.txt";
inline constexpr const char* kStatesListingFile = "states614.txt";

std::string fips_listing();
std::string states_listing();

}  // namespace ondrel::firmware
