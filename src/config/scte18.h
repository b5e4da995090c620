// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class Scte18Block : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("e-18", "iSCt"), 2, 100616, 61704, "scte18"};
    Scte18Block() { Scte18Block::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
