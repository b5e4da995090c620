// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class TextEanBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("TeXt", "EaN "), 1, 516, 516, "text_ean"};
    TextEanBlock() { TextEanBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
};

}  // namespace ondrel
