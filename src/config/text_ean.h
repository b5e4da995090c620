// The text and EAN block: two free texts that the unit appends to its translation of the events
// EAN (text 0) and EAT (text 1). Shares its changed mark with the EAS events block.
#pragma once

#include <string>

#include "config/config_block.h"

namespace ondrel {

class TextEanBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("TeXt", "EaN "), 1, 516, 516, "text_ean"};
    static constexpr std::size_t kTextCapacity = 255;
    static constexpr std::size_t kUnitImageSize = 516;

    std::string ean_text;  // text 0
    std::string eat_text;  // text 1

    TextEanBlock() { set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    // Cuts each text to 255 characters and turns every character outside 32..126 into a blank.
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    // The unit's image: the two lengths big-endian, then the bare characters at 4 and 260.
    Bytes to_unit_image() const;
    // Refuses (false, record unchanged) an image shorter than 516 bytes; each text runs to the first zero.
    bool from_unit_image(ByteSpan image);

    friend bool operator==(const TextEanBlock& a, const TextEanBlock& b) {
        return a.ean_text == b.ean_text && a.eat_text == b.eat_text;
    }
};

}  // namespace ondrel
