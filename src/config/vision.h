// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class VisionBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("OnCg", "ViSi"), 1, 13832, 13832, "vision"};
    VisionBlock() { VisionBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
