// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class SnmpBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("ConF", "sNMp"), 1, 112, 112, "snmp"};
    SnmpBlock() { SnmpBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
