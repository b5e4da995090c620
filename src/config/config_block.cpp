/*
 * Loads and saves single configuration blocks through the container file, falling back to defaults
 * for any unusable stored block and validating before every encode, and hands out distinct 16-bit
 * scramble seeds.
 */
#include "config/config_block.h"

#include <atomic>
#include <chrono>

namespace ondrel {

void load_block(ConfigBlock& block, ConfigFileHandle& h) {
    const BlockSpec& s = block.spec();
    Bytes data;
    std::int32_t version = read_block(s.shortest, s.length, data, h, s.tag);
    // Version 0 covers a missing, too short or unreadable block, and a false decode_file covers an
    // unaccepted version; both end at the defaults.
    if (version == 0 || !block.decode_file(data, version)) block.set_defaults();
    block.changed = false;
}

namespace {

bool write_validated(ConfigBlock& block, ConfigFileHandle& h, bool replace) {
    block.validate();
    const BlockSpec& s = block.spec();
    Bytes data = block.encode_file();
    return write_block(data, s.version, replace, h, s.tag);
}

}  // namespace

bool save_block(ConfigBlock& block, ConfigFileHandle& h, const std::string& path, bool replace) {
    bool ok;
    if (h.is_open()) {
        ok = write_validated(block, h, replace);
    } else if (replace) {
        bool reached = false;
        ok = update_config_file(path, [&](ConfigFileHandle& own) { return write_validated(block, own, true); },
                                &reached);
        // The changed mark survives only when the file was no configuration file or could not be
        // copied; a failed edit still clears it.
        if (!reached) return false;
    } else {
        ConfigFileHandle own;
        ok = create_config_file(path, own) && write_validated(block, own, false);
        close_config_file(own);
    }
    block.changed = false;
    return ok;
}

std::uint16_t fresh_scramble_seed() {
    // Site files are written from several threads at once (the fleet's sites).
    static std::atomic<std::uint16_t> last{0};
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    auto seed = static_cast<std::uint16_t>(ms);
    std::uint16_t before = last.load();
    do {
        // Only the low 16 bits of the millisecond count are kept, so 70000 ms gives 4464; a seed
        // equal to the last one is bumped by one, and a failed exchange reloads before and checks
        // again.
        if (seed == before) seed = static_cast<std::uint16_t>(seed + 1);
    } while (!last.compare_exchange_weak(before, seed));
    return seed;
}

}  // namespace ondrel
