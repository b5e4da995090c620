// The main information block: how the application reaches the site's unit, the remembered
// password and the site name. Application-side only; never sent to the unit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "config/config_block.h"

namespace ondrel {

class MainInfoBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("ConF", "MaiN"), 1, 256, 256, "main_information"};
    static constexpr std::uint32_t kConfigVersion = 0x00080009;
    static constexpr std::uint16_t kDefaultTcpPort = 59911;
    static constexpr std::uint16_t kOptionRememberPassword = 1;

    std::uint32_t config_version = kConfigVersion;
    std::uint16_t options = 0;
    std::uint16_t direct_port = 1;
    std::uint16_t modem_port = 0;
    std::uint16_t tcp_port = kDefaultTcpPort;
    std::uint32_t ip_address = 0;  // network order: first octet in the low byte
    std::array<std::uint8_t, 6> reserved18{};
    std::string password;
    std::array<std::uint8_t, 8> reserved56{};
    std::string telephone;
    std::string comm_device = "Direct to COM1";
    std::string site_name;

    MainInfoBlock() { set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;

    bool remember_password() const { return (options & kOptionRememberPassword) != 0; }

    // The record in its plain (unscrambled) form with the given seed at offset 16.
    Bytes encode_plain(std::uint16_t seed) const;
    friend bool operator==(const MainInfoBlock& a, const MainInfoBlock& b) {
        return a.encode_plain(0) == b.encode_plain(0);
    }
};

// The main information block of a configuration file, read without opening the file for writing.
bool read_main_info(const std::string& path, MainInfoBlock& main_info);

}  // namespace ondrel
