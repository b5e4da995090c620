// The unit's answers to the audio message upload: begin (0x20021), data, end and abort (0x20022).
#include "audio_handlers.h"

#include <any>

namespace ondrel::sim {
namespace {

constexpr const char* kStoreKey = "audio";
constexpr std::size_t kChunkBytes = 2640;

// Payload byte 3 selects section 1 to 4; anything else, or a payload under 4 bytes, gets -2.
// Opening a section discards what an earlier upload left in it.
Reply begin_upload(UnitEngine& u, const Request& r) {
    if (r.payload.size() < 4 || r.payload[3] < 1 || r.payload[3] > 4) return Reply::with(-2);
    SimAudioStore& s = audio_store(u);
    s.open_section = r.payload[3];
    s.sections[s.open_section].clear();
    return Reply::with(1, Bytes{0, 0, 0, 1});
}

Reply upload_data(UnitEngine& u, const Request& r) {
    SimAudioStore& s = audio_store(u);
    const Bytes& p = r.payload;
    if (p.size() < 8) return Reply::with(-2);
    // Whether this counts as end or abort depends on payload length: at least 8 + 2640 = 2648
    // bytes counts as abort. Either one closes the section.
    if (p[3] == 1) {  // end (8 bytes) or abort (a whole chunk's payload)
        if (p.size() >= 8 + kChunkBytes) ++s.abort_commands;
        else ++s.end_commands;
        s.open_section = 0;
        return Reply::with(1);
    }
    if (s.open_section == 0 || p.size() < 8 + kChunkBytes) return Reply::with(-2);
    // The chunk offset is read big-endian from bytes 4 to 7. The fault checks run in order: silent
    // offset, refused offset, then the "not yet" count.
    const std::uint32_t offset = get_be32(p, 4);
    if (static_cast<std::int64_t>(offset) == s.silent_offset) return Reply::silent();
    if (static_cast<std::int64_t>(offset) == s.refuse_offset) return Reply::with(s.refuse_code);
    if (s.not_yet_replies > 0) {
        --s.not_yet_replies;
        return Reply::with(0);
    }
    Bytes& stored = s.sections[s.open_section];
    // The section grows to cover offset + 2640, so chunks that arrive out of order still land at
    // their offsets.
    if (stored.size() < offset + kChunkBytes) stored.resize(offset + kChunkBytes);
    std::copy(p.begin() + 8, p.begin() + 8 + kChunkBytes, stored.begin() + offset);
    s.offsets.push_back(offset);
    return Reply::with(1);
}

const SimHandlerModule audio([](UnitEngine& u) {
    u.set_handler(0x20021, begin_upload);
    u.set_handler(0x20022, upload_data);
});

}  // namespace

// The store is created on first use under the "audio" key. any_cast returns a reference into the
// engine's store, so changes persist between requests.
SimAudioStore& audio_store(UnitEngine& u) {
    auto& slot = u.store()[kStoreKey];
    if (!slot.has_value()) slot = SimAudioStore{};
    return std::any_cast<SimAudioStore&>(slot);
}

}  // namespace ondrel::sim
