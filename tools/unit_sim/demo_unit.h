// What a unit in service holds, for the simulated unit people try the application against: a
// configured network card, a county of license and its neighbours, a few operator accounts, EAC
// servers and SCTE-18 recipients, and an event log of the weeks before (weekly and monthly tests
// received and sent, a relayed warning, log-ons). Tests that need an empty unit leave
// UnitOptions::demo_content off.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/site_config.h"
#include "log_handlers.h"

namespace ondrel::sim {

// Fills the configuration blocks a retrieve reads with those of the demo unit.
void fill_demo_config(SiteConfig& cfg);

// The demo event log as coded records, oldest first (data/demo_unit/event_log.txt, built in).
std::string_view demo_event_log_text();

// Coded records from the text of a log seed file: one record a line; empty lines and lines starting
// with '#' are skipped, trailing carriage returns dropped.
std::vector<std::string> coded_records_from_text(std::string_view text);

// A coded record as a unit with new firmware keeps it: the text the decoding gives, a record type of
// its kind and the time stamp of its time; nullopt when it does not decode.
std::optional<SimLogRecord> text_record_of(const std::string& coded);

// Replaces the log with these records: a unit with old firmware keeps them coded; a unit with new
// firmware keeps each as the text the decoding gives, with a record type of its kind and the time
// stamp of its time. False, with the first offending line in error, when a record does not decode.
bool set_event_log(SimEventLog& log, const std::vector<std::string>& coded, bool coded_unit, std::string& error);

// The record type a unit with new firmware gives a coded record's kind (system 51-57, alert
// playback 60-62, alert receive and transmit 64-69).
std::uint16_t text_record_type(unsigned coded_type, bool transmitted);

}  // namespace ondrel::sim
