// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class Dvs168Block : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("s168", "SaDv"), 1, 8584, 8584, "dvs168"};
    Dvs168Block() { Dvs168Block::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
