// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class IpSwitchBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("OdEv", "IpGp"), 1, 8808, 8808, "ip_switch"};
    IpSwitchBlock() { IpSwitchBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
