// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class UsersBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("acTS", "ppLE"), 1, 4100, 4100, "users"};
    UsersBlock() { UsersBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
