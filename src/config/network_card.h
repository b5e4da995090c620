// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class NetworkCardBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("COnf", "TRVL"), 2, 436, 436, "network_card"};
    NetworkCardBlock() { NetworkCardBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
