// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

// The character generator display settings: held beside the block, never stored.
struct CharGenDisplaySettings {
    void set_defaults() {}
};

class CharGenBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("VIce", "E+de"), 2, 176, 176, "chargen"};
    CharGenBlock() { CharGenBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
