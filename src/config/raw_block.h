// A block kept as its plain bytes: all zero by default, read and written as stored.
// Blocks whose fields are not modelled yet use it so the file keeps its full chain of blocks.
#pragma once

#include "config/config_block.h"

namespace ondrel {

class RawBlock : public ConfigBlock {
public:
    void set_defaults() override { bytes_.assign(static_cast<std::size_t>(spec().length), 0); }
    void validate() override { bytes_.resize(static_cast<std::size_t>(spec().length), 0); }
    bool decode_file(ByteSpan data, std::int32_t version) override {
        if (version != spec().version) return false;
        bytes_.assign(static_cast<std::size_t>(spec().length), 0);
        std::copy(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), bytes_.size())),
                  bytes_.begin());
        return true;
    }
    Bytes encode_file() const override {
        Bytes b = bytes_;
        b.resize(static_cast<std::size_t>(spec().length), 0);
        return b;
    }
    nlohmann::ordered_json to_json() const override { return {{"length", spec().length}}; }

protected:
    Bytes bytes_;
};

}  // namespace ondrel
