// The unit's answers to the encoder, audio and service commands (see encoder_handlers.h).
#include "encoder_handlers.h"

#include <chrono>
#include <cstdio>

#include "alerts/alert_commands.h"
#include "config/event_table.h"
#include "link/reply_codes.h"
#include "log_handlers.h"

namespace ondrel::sim {
namespace {

using namespace alert_cmd;

constexpr const char* kStoreKey = "encoder";

// Seconds since 1970 on the PC clock plus clock_offset_s, so a test that adds 900 to the offset
// sees a 15-minute alert as over.
std::int64_t now_unix(const SimEncoder& e) {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() +
           e.clock_offset_s;
}

// A binary request that changes the unit carries an open session; text frames come from old units,
// which have none.
bool in_session(UnitEngine& u, const Request& r) {
    // Binary requests carry the session number in the value field. Text requests pass without any
    // session check.
    return r.text || u.sessions().count(static_cast<std::int32_t>(r.value)) != 0;
}

using Action = Reply (*)(UnitEngine&, SimEncoder&, const Request&);
// Wraps an action so that a binary request without an open session gets kNotPermitted before the
// action runs, leaving the encoder state untouched. The state is fetched on each call, so the
// first command creates it.
Handler with_session(Action action) {
    return [action](UnitEngine& u, const Request& r) {
        if (!in_session(u, r)) return Reply::with(reply::kNotPermitted);
        return action(u, encoder_state(u), r);
    };
}
// The same wrapping without the session check, for the commands the unit takes from anyone.
Handler without_session(Action action) {
    return [action](UnitEngine& u, const Request& r) { return action(u, encoder_state(u), r); };
}

Reply ok() { return Reply::with(1); }

// Text up to the first 0x00 (binary payloads arrive padded to whole words).
std::string payload_text(const Request& r) {
    // Text frames already carry their argument. Binary payloads are copied byte by byte up to the
    // first 0x00, or to their end when there is no zero byte.
    if (r.text) return r.text_argument;
    std::string s;
    for (std::uint8_t b : r.payload) {
        if (b == 0) break;
        s += static_cast<char>(b);
    }
    return s;
}

// True when n characters exist from index at and all of them are ASCII digits; a range running
// past the end gives false instead of reading out of bounds.
bool digits(const std::string& s, std::size_t at, std::size_t n) {
    if (at + n > s.size()) return false;
    for (std::size_t i = at; i < at + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "EEE-0SSCCC-…+HHMM-" with a known event, 1 to 31 locations and a duration of 15 minutes or more.
std::optional<SimAlert> parse_header(const std::string& h) {
    // The shortest header that can pass, "RWT-012345+0015-", is 16 characters: a three-letter
    // event from the event table, one location and the duration field.
    if (h.size() < 16 || !find_event_code(h.substr(0, 3))) return std::nullopt;
    SimAlert a;
    a.header = h;
    a.event = h.substr(0, 3);
    std::size_t p = 3;
    // Each location is a "-" followed by six digits, 7 characters in all. The loop stops at the
    // first character that is not "-", which must then be the "+". In "RWT-012345-067890+0100-" p
    // goes 3, 10, 17.
    while (p < h.size() && h[p] == '-') {
        if (!digits(h, p + 1, 6)) return std::nullopt;
        // The six digits are read as a decimal number, so the leading zero drops: "012345" is
        // stored as 12345.
        a.locations.push_back(static_cast<std::uint32_t>(std::stoul(h.substr(p + 1, 6))));
        p += 7;
    }
    if (a.locations.empty() || a.locations.size() > 31) return std::nullopt;
    // Exactly six characters must remain from the "+": four digits and a closing "-". Nothing may
    // follow the header.
    if (p + 6 != h.size() || h[p] != '+' || !digits(h, p + 1, 4) || h[p + 5] != '-') return std::nullopt;
    // HH and MM combine into minutes: "+0130" gives 90.
    a.duration_minutes = std::stoi(h.substr(p + 1, 2)) * 60 + std::stoi(h.substr(p + 3, 2));
    if (a.duration_minutes < 15) return std::nullopt;
    return a;
}

// "NNNN" ends any airing alert and logs an EOM even when nothing is airing. Any other text must
// parse as a header. A new alert replaces the one airing without an EOM being logged. The stored
// and logged aired header is the full ZCZC form built from the unit's station settings.
Reply encode(UnitEngine& u, SimEncoder& e, const Request& r) {
    std::string h = payload_text(r);
    if (h == "NNNN") {
        ++e.eoms;
        e.airing.reset();
        log_eom_transmitted(u, kLogSourceUser);
        return ok();
    }
    auto alert = parse_header(h);
    if (!alert) return Reply::with(reply::kBadParameter);
    alert->started_unix = now_unix(e);
    alert->aired_header = originated_header(u, h);
    log_alert_transmitted(u, alert->aired_header, kLogSourceUser);
    e.airing = std::move(alert);
    ++e.alerts;
    return ok();
}

// Counts and logs an abort even when nothing is on the air. airing_alert first drops an alert
// whose time is up, so an expired alert is logged with an empty header.
Reply abort_alert(UnitEngine& u, SimEncoder& e, const Request&) {
    ++e.aborts;
    const SimAlert* airing = airing_alert(u);
    log_alert_aborted(u, airing ? airing->aired_header : std::string());
    e.airing.reset();
    return ok();
}

// A reset ends whatever the unit was doing; the counts of what it was asked stay for the tests.
Reply reset(UnitEngine&, SimEncoder& e, const Request&) {
    // Stops what is playing or recording. record_source, record_rate, clock_correction and the
    // network card lengths and buffer keep their values.
    ++e.resets;
    e.airing.reset();
    e.calibration_tone = 0;
    e.fsk_tone = 0;
    e.attention_tone = false;
    e.playing_section = 0;
    e.recording_section = 0;
    e.audio_switches = false;
    e.audio_test = false;
    e.cg_test = false;
    e.cg_text.clear();
    e.nic_audio_file = -1;
    return ok();
}

// The section is a big-endian 16-bit number in the first two bytes: 00 03 gives 3. Only 1 to 4
// pass, and the callers check for reply code 1 before storing it.
Reply section_of(const Request& r, int& section) {
    if (r.payload.size() < 2) return Reply::with(reply::kBadParameter);
    section = (r.payload[0] << 8) | r.payload[1];
    if (section < 1 || section > 4) return Reply::with(reply::kBadParameter);
    return ok();
}

void install(UnitEngine& u) {
    u.set_handler(kEncode, with_session(encode));
    u.set_handler(kAbort, without_session(abort_alert));
    u.set_handler(kReset, without_session(reset));
    // A boot loader handler set before this module runs is left in place; otherwise the command is
    // only counted.
    if (!u.has_handler(kBootLoader))
        u.set_handler(kBootLoader, without_session([](UnitEngine&, SimEncoder& e, const Request&) {
                          ++e.boot_loader_entries;
                          return ok();
                      }));

    // ---- tones, playback, recording, audio switches ----
    u.set_handler(kAttentionTonePlay, with_session([](UnitEngine&, SimEncoder& e, const Request&) {
                      e.attention_tone = true;
                      return ok();
                  }));
    u.set_handler(kAttentionToneStop, with_session([](UnitEngine&, SimEncoder& e, const Request&) {
                      e.attention_tone = false;
                      return ok();
                  }));
    for (CommandCode tone : {kTone853, kTone960})
        u.set_handler(tone, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                          // The stored value is the command code that started the tone, so a test
                          // tells the two tones apart by it, and starting one replaces the other.
                          e.calibration_tone = r.code;
                          return ok();
                      }));
    u.set_handler(kFskTone, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                      if (r.payload.empty()) return Reply::with(reply::kBadParameter);
                      const std::uint8_t b = r.payload[0];
                      // Only the bytes 0x00, 0xFF and 0xAB start the tone. The FSK command's own
                      // code also goes into calibration_tone, so the calibration stop ends this
                      // tone too.
                      if (b != 0x00 && b != 0xFF && b != 0xAB) return Reply::with(reply::kBadParameter);
                      e.calibration_tone = r.code;
                      e.fsk_tone = b;
                      return ok();
                  }));
    u.set_handler(kCalibrationToneStop, with_session([](UnitEngine&, SimEncoder& e, const Request&) {
                      e.calibration_tone = 0;
                      e.fsk_tone = 0;
                      return ok();
                  }));
    u.set_handler(kPlaySection, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                      int section = 0;
                      Reply rep = section_of(r, section);
                      if (rep.code == 1) e.playing_section = section;
                      return rep;
                  }));
    u.set_handler(kPlayStop, with_session([](UnitEngine&, SimEncoder& e, const Request&) {
                      e.playing_section = 0;
                      return ok();
                  }));
    u.set_handler(kRecordStart, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                      int section = 0;
                      Reply rep = section_of(r, section);
                      if (rep.code == 1) e.recording_section = section;
                      return rep;
                  }));
    u.set_handler(kRecordParameters, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                      // The section in byte 1 must match the one kRecordStart stored. Source and
                      // rate are single bytes at offsets 3 and 5, so at least six bytes are
                      // needed.
                      if (r.payload.size() < 6 || r.payload[1] != e.recording_section)
                          return Reply::with(reply::kBadParameter);
                      e.record_source = r.payload[3];
                      e.record_rate = r.payload[5];
                      return ok();
                  }));
    u.set_handler(kRecordStop, with_session([](UnitEngine&, SimEncoder& e, const Request&) {
                      e.recording_section = 0;
                      return ok();
                  }));
    u.set_handler(kAudioSwitches, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                      // Only 0 (off) and 1 (on) are accepted.
                      if (r.payload.empty() || r.payload[0] > 1) return Reply::with(reply::kBadParameter);
                      e.audio_switches = r.payload[0] == 1;
                      return ok();
                  }));

    // ---- queries (no session) ----
    auto text_reply = [](const char* text) {
        // The handler captures the literal's pointer, which lives as long as the program. It
        // answers code 1 with the text's characters and no terminating zero.
        return [text](UnitEngine&, const Request&) {
            std::string s(text);
            return Reply::with(1, Bytes(s.begin(), s.end()));
        };
    };
    u.set_handler(0x50005, text_reply("CG V2.05"));
    u.set_handler(0x60001, text_reply("Bad Blocks: 0"));
    u.set_handler(0x60002, text_reply("Map: 4096 blocks, 12 used"));
    u.set_handler(0x60005, [](UnitEngine&, const Request& r) {
        if (r.payload.size() < 2) return Reply::with(reply::kBadParameter);
        // The file number is big-endian in the first two bytes: 01 02 gives "File 258: 0 bytes".
        std::string s = "File " + std::to_string((r.payload[0] << 8) | r.payload[1]) + ": 0 bytes";
        return Reply::with(1, Bytes(s.begin(), s.end()));
    });
    u.set_handler(kGpiBoardQuery, [](UnitEngine&, const Request& r) {
        // The board number is the first two characters of the request's text, or fewer when the
        // text is shorter.
        std::string s = "Board " + payload_text(r).substr(0, 2) + " inputs 00 outputs 00";
        return Reply::with(1, Bytes(s.begin(), s.end()));
    });

    // ---- tests ----
    // "INIT CFG FILE" (0x40011) is the configuration commit, which the configuration module answers.
    for (CommandCode code : {CommandCode{3}, CommandCode{4}, CommandCode{0x60007}, CommandCode{0x6000D}})
        u.set_handler(code, [](UnitEngine&, const Request&) { return ok(); });
    u.set_handler(0x60006, [](UnitEngine& un, const Request& r) {
        // Needs no session: stores the first four payload bytes as a big-endian 32-bit correction.
        if (r.payload.size() < 4) return Reply::with(reply::kBadParameter);
        encoder_state(un).clock_correction = get_be32(r.payload, 0);
        return ok();
    });
    u.set_handler(kGpiAesCommand, with_session([](UnitEngine&, SimEncoder&, const Request&) { return ok(); }));
    u.set_handler(kAesBootloaderCommand, with_session([](UnitEngine&, SimEncoder&, const Request&) { return ok(); }));
    for (CommandCode code : {kAflashInit, kAflashFirstInit})
        u.set_handler(code, without_session([](UnitEngine&, SimEncoder& e, const Request&) {
                          // Both flash init commands share one counter and need no session.
                          ++e.aflash_inits;
                          return ok();
                      }));
    u.set_handler(kAudioTest, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                      if (r.payload.size() < 4) return Reply::with(reply::kBadParameter);
                      e.audio_test = r.payload[0] != 0;
                      return ok();
                  }));
    u.set_handler(kCgTest, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                      if (r.payload.size() < 12) return Reply::with(reply::kBadParameter);
                      // Byte 1 switches the test on. The text from offset 12 up to a zero byte is
                      // kept only while the test is on, so switching the test off also clears the
                      // text.
                      e.cg_test = r.payload[1] != 0;
                      e.cg_text.clear();
                      for (std::size_t i = 12; e.cg_test && i < r.payload.size() && r.payload[i] != 0; ++i)
                          e.cg_text += static_cast<char>(r.payload[i]);
                      return ok();
                  }));

    // ---- network card audio: the reply code carries the answer ----
    u.set_handler(kNicAudioPlay, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                      // Accepts file numbers 0 to 3 in byte 3. The file stays set until a reset.
                      if (r.payload.size() < 4 || r.payload[3] > 3) return Reply::with(reply::kBadParameter);
                      e.nic_audio_file = r.payload[3];
                      return ok();
                  }));
    u.set_handler(kNicAudioLength, with_session([](UnitEngine&, SimEncoder& e, const Request& r) {
                      // Byte 3 indexes nic_audio_lengths, and the reply code itself is the length:
                      // file 2 answers 96000, file 3 answers 0, and 6 or above gets kBadParameter.
                      if (r.payload.size() < 4 || r.payload[3] >= e.nic_audio_lengths.size())
                          return Reply::with(reply::kBadParameter);
                      return Reply::with(static_cast<std::int32_t>(e.nic_audio_lengths[r.payload[3]]));
                  }));
    u.set_handler(kNicAudioBuffer, with_session([](UnitEngine&, SimEncoder& e, const Request&) {
                      // The reply code is the buffer size, 65536 unless a test changes it.
                      return Reply::with(static_cast<std::int32_t>(e.nic_audio_buffer));
                  }));
}

const SimHandlerModule encoder_module(install);

}  // namespace

SimEncoder& encoder_state(UnitEngine& unit) {
    // The state lives in the engine's store under "encoder". The empty slot is filled on first
    // use, and the any_cast by reference returns the stored object itself, so changes persist
    // between commands.
    auto& slot = unit.store()[kStoreKey];
    if (!slot.has_value()) slot = SimEncoder{};
    return std::any_cast<SimEncoder&>(slot);
}

const SimAlert* airing_alert(UnitEngine& unit) {
    SimEncoder& e = encoder_state(unit);
    // Expiry is checked lazily, here: an alert started at 1000 with 15 minutes is dropped by the
    // first call at or after 1900, which also clears it from the encoder state.
    if (e.airing && now_unix(e) >= e.airing->started_unix + e.airing->duration_minutes * 60) e.airing.reset();
    return e.airing ? &*e.airing : nullptr;
}

}  // namespace ondrel::sim
