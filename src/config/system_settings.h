// Placeholder: the block is carried as its bytes until its fields are modelled.
#pragma once

#include "config/raw_block.h"

namespace ondrel {

class SystemSettingsBlock : public RawBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("Em+I", "SYst"), 3, 176, 176, "system_settings"};
    SystemSettingsBlock() { SystemSettingsBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    std::string site_name() const { return get_text(bytes_, 144, 31); }
    void set_site_name(const std::string& name) { put_text(bytes_, 144, 31, name); }

};

}  // namespace ondrel
