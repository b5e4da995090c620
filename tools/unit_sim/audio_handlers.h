// The unit's stored audio messages: what an upload left in each section, and the faults a test asks for.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "config/bytes.h"
#include "unit_engine.h"

namespace ondrel::sim {

struct SimAudioStore {
    // Section number (1 EAS, 2..4 User 1..3) → the audio bytes stored, in offset order.
    std::map<int, Bytes> sections;
    int open_section = 0;                 // the section an upload is writing, 0 none
    std::vector<std::uint32_t> offsets;   // the offset of every chunk accepted, in arrival order
    int end_commands = 0;
    int abort_commands = 0;
    // Faults: answer 0 ("not yet") to this many chunks first; refuse the chunk at this offset with
    // this code; stay silent to the chunk at this offset.
    int not_yet_replies = 0;
    std::int64_t refuse_offset = -1;
    std::int32_t refuse_code = -4;
    std::int64_t silent_offset = -1;
};

SimAudioStore& audio_store(UnitEngine& u);

}  // namespace ondrel::sim
