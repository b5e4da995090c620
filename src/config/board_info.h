// The board information block: what the unit last reported about its hardware and firmware.
#pragma once

#include <array>
#include <cstdint>

#include "config/config_block.h"

namespace ondrel {

// The unit maker's registered three-byte MAC prefix; a reported hardware address without it is cleared.
inline constexpr std::array<std::uint8_t, 3> kMakerMacPrefix = {0x00, 0x1C, 0x5E};

class BoardInfoBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("dInF", "bOaR"), 1, 60, 60, "board_information"};
    static constexpr std::size_t kImageSize = 60;
    static constexpr std::size_t kOlderRecordSize = 12;

    std::uint32_t boot_version = 0;
    std::uint32_t dsp_version = 0;
    std::uint32_t firmware_version = 0;
    std::uint32_t fips_version = 0;
    std::uint32_t date = 0;  // seconds since 1970-01-01 UTC
    std::uint32_t option_value = 0;
    std::uint8_t board_type = 0;
    std::uint8_t flag = 0;
    std::uint8_t interface_kind = 0;  // 2 or 3: a network card is fitted
    std::array<std::uint8_t, 5> reserved27{};
    std::uint32_t card_version = 0;
    std::array<std::uint8_t, 12> reserved36{};
    std::uint32_t value48 = 0;
    std::array<std::uint8_t, 6> mac{};
    std::uint16_t model_code = 0;

    BoardInfoBlock() { set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override { *this = BoardInfoBlock(Zero{}); }
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    bool has_network_card() const { return interface_kind == 2 || interface_kind == 3; }

    // The unit's 60-byte image (big-endian numbers); shorter data leaves the record all zero.
    void from_unit_image(ByteSpan image);
    Bytes to_unit_image() const;
    // The 12-byte version record of units older than 0x6005B; shorter data gives a zero record.
    void from_older_version_record(ByteSpan record);

    friend bool operator==(const BoardInfoBlock& a, const BoardInfoBlock& b) {
        return a.encode_file() == b.encode_file();
    }

private:
    struct Zero {};
    explicit BoardInfoBlock(Zero) {}
};

// "V8.09" for 0x00080009.
std::string packed_version_text(std::uint32_t version);

}  // namespace ondrel
