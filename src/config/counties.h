// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class CountiesBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("TiEs", "CoUn"), 1, 1536, 24, "counties"};
    CountiesBlock() { CountiesBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
