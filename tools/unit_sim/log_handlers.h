// The stand-in unit's event log: what it holds, and how tests and benchmarks seed it.
//
// A unit with new firmware keeps text records, each with its type and time stamp. Its log answers by
// index: index 0 is the entry the unit writes when its log starts (or is erased) and is never
// downloaded; the records follow from index 1, so the log size it reports is records + 1.
// A unit with old firmware (system firmware up to 0x6005F) keeps coded records, counted from 1.
//
// The log size request (0x50006) is answered with 8 bytes: the size (big-endian 16-bit), the time
// stamp of the newest record (32-bit) and the index of the first record to fetch (16-bit):
//   - no payload: 1;
//   - a time stamp: the record after it: the one following the record that carries it (the first
//     such, when several share it), else the first newer record; the size when none is newer;
//   - time stamp, search index and type range: from the later of the search index and the place the
//     time stamp gives (a time stamp of 0 gives none), the first record whose type lies in the range;
//     the size when none does.
// The record request (0x50008) answers the record's 8-byte head (length, type, time stamp) and text;
// an index outside the log gets reply code -2. The old request (0x50007) answers the coded record
// between the bytes 0x01 and 0x06. The erase command (0x40015) needs an open session and empties
// both logs.
//
// The program ondrel-unit-sim seeds its log from the environment: ONDREL_UNIT_SIM_LOG_RECORDS=N gives
// N generated records of every kind (new or old by its firmware).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unit_engine.h"

namespace ondrel::sim {

struct SimLogRecord {
    std::uint16_t type = 0;
    std::uint32_t time_stamp = 0;  // seconds since 2000-01-01 00:00
    std::string text;
};

struct SimEventLog {
    // The entry at index 0.
    SimLogRecord start{50, 0, "Event Log Started"};
    std::vector<SimLogRecord> records;  // indexes 1 .. records.size()
    std::vector<std::string> coded;     // old firmware: indexes 1 .. coded.size()
    int erased = 0;                     // erase commands carried out

    std::uint16_t size() const { return static_cast<std::uint16_t>(records.size() + 1); }
    const SimLogRecord* at(std::size_t index) const {
        if (index == 0) return &start;
        return index <= records.size() ? &records[index - 1] : nullptr;
    }
};

// The log of this unit (created empty on first use).
SimEventLog& event_log(UnitEngine& unit);

// Appends count records: types cycling through the system (51-57) and alert (60-69) kinds, time
// stamps one minute apart from first_time_stamp, texts of a few lines as a unit writes them.
void seed_event_log(SimEventLog& log, std::size_t count, std::uint32_t first_time_stamp = 600000000);
// Appends count coded records of an old unit (End-Of-Message, attention tone and DSP start-up records).
void seed_coded_event_log(SimEventLog& log, std::size_t count);

}  // namespace ondrel::sim
