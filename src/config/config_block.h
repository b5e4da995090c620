// The common shape of every configuration block: defaults, validate, the file form (little-endian)
// and its load and save through an open configuration file.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "config/bytes.h"
#include "config/config_container.h"

namespace ondrel {

struct BlockSpec {
    BlockTag tag;
    std::int32_t version;   // version written
    std::int32_t length;    // length written (and the longest read)
    std::int32_t shortest;  // shortest length accepted
    const char* name;       // stable name used by the command-line dump
};

class ConfigBlock {
public:
    virtual ~ConfigBlock() = default;

    virtual const BlockSpec& spec() const = 0;
    virtual void set_defaults() = 0;
    // Forces every field into its allowed range; silent corrections only.
    virtual void validate() = 0;
    // Takes the block from its file form; data holds min(stored length, spec().length) bytes.
    // Returns false when the version is not one this block accepts (the caller then applies defaults).
    virtual bool decode_file(ByteSpan data, std::int32_t version) = 0;
    // The file form, exactly spec().length bytes, of the record as it stands (already validated).
    virtual Bytes encode_file() const = 0;
    virtual nlohmann::ordered_json to_json() const = 0;
    // Steps the whole-file load runs right after this block is read, and the full save right before
    // it is written (for example the compaction of a table).
    virtual void after_load() {}
    virtual void before_save() {}

    bool changed = false;
};

// Reads the block; a missing, short or unaccepted block gets its defaults. Clears the changed mark.
void load_block(ConfigBlock& block, ConfigFileHandle& h);
// Validates and writes the block. With a closed handle the named file is opened (for update when
// replacing, created otherwise) and closed again; a replacement of a single block in an existing file
// goes through a complete copy that is renamed over the file, so the file is never left half-written.
// Clears the changed mark.
bool save_block(ConfigBlock& block, ConfigFileHandle& h, const std::string& path, bool replace);

// A fresh 16-bit seed for scrambled fields, taken from the tick count and never the same twice in a row.
std::uint16_t fresh_scramble_seed();

}  // namespace ondrel
