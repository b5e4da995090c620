// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class EasEventsBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("VenT", "eAsE"), 1, 1536, 1488, "eas_events"};
    EasEventsBlock() { EasEventsBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
