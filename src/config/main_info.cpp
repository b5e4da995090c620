/*
 * Converts the main information block between its fields and a fixed 256-byte record. When writing
 * a file it scrambles bytes 18..63 and leaves the seed at offset 16 in the clear. decode_file
 * reads that seed first and then applies the same scramble call to recover the plain bytes. After
 * every accepted read, decode_file runs validate.
 */
#include "config/main_info.h"

#include "config/config_container.h"
#include "config/ip_text.h"
#include "config/scrambler.h"

namespace ondrel {
namespace {

// Layout of the 256-byte record.
constexpr std::size_t kVersionAt = 0, kOptionsAt = 4, kDirectPortAt = 6, kModemPortAt = 8, kTcpPortAt = 10,
                      kIpAt = 12, kSeedAt = 16, kReserved18At = 18, kPasswordAt = 24, kReserved56At = 56,
                      kTelephoneAt = 64, kDeviceAt = 96, kSiteNameAt = 224;
// The range covers reserved18, the password and reserved56, but not the seed at 16, which has to
// stay readable before unscrambling.
constexpr std::size_t kScrambledFrom = 18, kScrambledTo = 64;  // bytes 18..63

}  // namespace

void MainInfoBlock::set_defaults() {
    config_version = kConfigVersion;
    options = 0;
    direct_port = 1;
    modem_port = 0;
    tcp_port = kDefaultTcpPort;
    ip_address = 0;
    reserved18.fill(0);
    password.clear();
    reserved56.fill(0);
    telephone.clear();
    comm_device = "Direct to COM1";
    site_name.clear();
}

void MainInfoBlock::validate() {
    config_version = kConfigVersion;
    options &= kOptionRememberPassword;
    if (direct_port == 0 || direct_port > 32) direct_port = 1;
    if (modem_port > 32) modem_port = 0;
    if (tcp_port == 0) tcp_port = kDefaultTcpPort;
    if (!remember_password()) password.clear();
    // The caps of 31 and 127 characters match the widths encode_plain gives put_text, so validated
    // texts are written whole.
    if (password.size() > 31) password.resize(31);
    if (telephone.size() > 31) telephone.resize(31);
    if (comm_device.size() > 127) comm_device.resize(127);
    if (site_name.size() > 31) site_name.resize(31);
}

Bytes MainInfoBlock::encode_plain(std::uint16_t seed) const {
    // The buffer starts zeroed, so bytes that no field covers stay 0. With a fixed seed the output
    // is repeatable, and operator== relies on this by comparing encode_plain(0).
    Bytes b(kSpec.length, 0);
    put_le32(b, kVersionAt, config_version);
    put_le16(b, kOptionsAt, options);
    put_le16(b, kDirectPortAt, direct_port);
    put_le16(b, kModemPortAt, modem_port);
    put_le16(b, kTcpPortAt, tcp_port);
    put_le32(b, kIpAt, ip_address);
    put_le16(b, kSeedAt, seed);
    std::copy(reserved18.begin(), reserved18.end(), b.begin() + kReserved18At);
    put_text(b, kPasswordAt, 31, password);
    std::copy(reserved56.begin(), reserved56.end(), b.begin() + kReserved56At);
    put_text(b, kTelephoneAt, 31, telephone);
    put_text(b, kDeviceAt, 127, comm_device);
    put_text(b, kSiteNameAt, 31, site_name);
    return b;
}

Bytes MainInfoBlock::encode_file() const {
    // encode_plain writes this seed into offset 16, and then only the 46 bytes 18..63 are
    // scrambled with it.
    std::uint16_t seed = fresh_scramble_seed();
    Bytes b = encode_plain(seed);
    scramble(MutableByteSpan(b).subspan(kScrambledFrom, kScrambledTo - kScrambledFrom), seed);
    return b;
}

bool MainInfoBlock::decode_file(ByteSpan data, std::int32_t version) {
    // Only record version 1 is accepted. Data longer than 256 bytes is read only up to
    // kSpec.length, and the rest is ignored.
    if (version != 1 || data.size() < static_cast<std::size_t>(kSpec.length)) return false;
    Bytes b(data.begin(), data.begin() + kSpec.length);
    scramble(MutableByteSpan(b).subspan(kScrambledFrom, kScrambledTo - kScrambledFrom), get_le16(b, kSeedAt));
    options = get_le16(b, kOptionsAt);
    direct_port = get_le16(b, kDirectPortAt);
    modem_port = get_le16(b, kModemPortAt);
    tcp_port = get_le16(b, kTcpPortAt);
    ip_address = get_le32(b, kIpAt);
    std::copy_n(b.begin() + kReserved18At, reserved18.size(), reserved18.begin());
    password = get_text(b, kPasswordAt, 31);
    std::copy_n(b.begin() + kReserved56At, reserved56.size(), reserved56.begin());
    telephone = get_text(b, kTelephoneAt, 31);
    comm_device = get_text(b, kDeviceAt, 127);
    site_name = get_text(b, kSiteNameAt, 31);
    // The version word stored in the file is not read back; the current version replaces it.
    config_version = kConfigVersion;
    validate();
    return true;
}

// The password itself is left out and only whether one is set is reported; addresses are written
// as dotted text.
nlohmann::ordered_json MainInfoBlock::to_json() const {
    return {{"config_version", config_version},
            {"remember_password", remember_password()},
            {"direct_port", direct_port},
            {"modem_port", modem_port},
            {"tcp_port", tcp_port},
            {"ip_address", ip_to_text(ip_address)},
            {"password_set", !password.empty()},
            {"telephone", telephone},
            {"comm_device", comm_device},
            {"site_name", site_name}};
}

// Opens the file read-only, loads this block through load_block and closes the handle; it returns
// false only when the file cannot be opened.
bool read_main_info(const std::string& path, MainInfoBlock& main_info) {
    ConfigFileHandle h;
    if (!open_for_reading(path, h)) return false;
    load_block(main_info, h);
    close_config_file(h);
    return true;
}

}  // namespace ondrel
