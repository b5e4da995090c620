// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class AudioBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("ocFG", "AuDI"), 1, 64, 64, "audio"};
    AudioBlock() { AudioBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
