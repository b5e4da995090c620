// The stand-in unit's own configuration: a complete set of configuration blocks that the unit answers
// the configuration queries from and that the configuration writes change, with the clock, the EAN
// test switch and the counters of the commit, flash saves and user defaults.
//
// The program takes a starting configuration from a site file and writes what it was programmed with
// back out after every commit and every flash save: ONDREL_UNIT_SIM_CONFIG and ONDREL_UNIT_SIM_SAVE
// in the environment (the --config and --save options set them).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "config/site_config.h"
#include "unit_engine.h"

namespace ondrel::sim {

struct UnitConfigState {
    SiteConfig config;
    // The network card keeps its three server tables apart; config.dvs168 is rebuilt from them.
    Dvs168Block eac_servers, splicers, middleware;
    std::string save_path;

    // The clock: the unit time set last, and the PC second it was set at.
    std::uint32_t clock_at_set = 0;
    std::int64_t set_at_unix = 0;
    std::uint16_t time_zone = 1;
    bool clock_set = false;

    bool ean_test_armed = false;
    int ean_test_requests = 0;
    int user_defaults = 0;
    int commits = 0;
    int flash_saves = 0;
    int scte18_done = 0;
    Bytes auxiliary_record;

    // Splits config.dvs168 into the card's three tables (after the configuration was replaced).
    void split_servers();
    // config.dvs168 from the three tables.
    void join_servers();
    std::uint32_t unit_time_now() const;
};

// The unit's configuration state (created with the defaults on first use).
UnitConfigState& unit_config(UnitEngine& unit);
// Replaces the unit's configuration with a copy of the blocks of another.
void set_unit_config(UnitEngine& unit, const SiteConfig& from);
bool load_unit_config(UnitEngine& unit, const std::string& path);
bool save_unit_config(UnitEngine& unit, const std::string& path);
// Copies every stored block of one configuration into another (through the file form).
void copy_config(const SiteConfig& from, SiteConfig& to);

// A unit whose firmware takes the old per-index configuration queries (old_unit_config_handlers.cpp).
bool answers_as_old_unit(const UnitEngine& unit);
// Such a unit's answer to one of its configuration queries; none for other units or other requests
// (some codes mean another query to a new unit).
std::optional<Reply> old_unit_config_reply(UnitEngine& unit, const Request& q);

}  // namespace ondrel::sim
