// The users block: up to 32 operator accounts of the unit (number, name, PIN, password, priority,
// allowed interfaces, access rights, counties) and the unit-wide minimum PIN and password lengths.
// Entry 0 always holds a valid account. Each entry is kept scrambled on disk with its own seed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "config/config_block.h"

namespace ondrel {

struct UserEntry {
    static constexpr std::size_t kSize = 128;
    // Allowed interfaces.
    static constexpr std::uint16_t kFrontPanel = 1, kSerialPort = 2, kModem = 4, kTelephone = 8, kEthernet = 16;
    static constexpr std::uint16_t kAllInterfaces = 31;
    // Access right groups; a group is granted when any of its bits is set.
    static constexpr std::uint16_t kConfiguration = 15, kSystemTests = 16, kEasAlerts = 96, kMessaging = 128;
    static constexpr std::uint16_t kAllRights = 255;
    static constexpr std::size_t kPinMax = 8, kTextMax = 31, kMinLength = 4;

    std::uint16_t number = 0;  // 500..999; anything else is an empty entry
    std::uint16_t interfaces = 0;
    std::uint16_t rights = 0;
    std::uint16_t priority = 0;  // 0..31
    std::string pin;             // 4..8 digits
    std::string password;
    std::string name;
    std::array<std::uint32_t, 4> counties{};     // location codes 1,000..99,999, or 0
    std::array<std::uint8_t, 16> reserved{};     // carried to and from the unit unchanged

    static UserEntry administrator();
    static bool is_user_number(std::uint32_t n) { return n >= 500 && n <= 999; }
    bool has_number() const { return is_user_number(number); }
    // Number, a name and a password and PIN of at least 4 characters: kept by compaction.
    bool complete() const;
    // Cuts the texts at their first refused character; an entry that is not valid afterwards is
    // cleared. Returns whether it is valid.
    bool validate();

    friend bool operator==(const UserEntry&, const UserEntry&) = default;
};

// The PIN cut at its first non-digit (at most 8); a password or name cut at its first refused
// character (at most 31): control characters, the double quote, apostrophe, slash, backslash and
// grave accent are refused.
std::string cut_user_pin(const std::string& pin);
std::string cut_user_text(const std::string& text);

class UsersBlock : public ConfigBlock {
public:
    static constexpr BlockSpec kSpec{BlockTag::of("acTS", "ppLE"), 1, 4100, 4100, "users"};
    static constexpr std::size_t kRecordSize = 4100;
    static constexpr std::size_t kHeaderSize = 4;
    static constexpr int kUserCount = 32;
    static constexpr std::size_t kTelephoneRecordSize = 72;
    static constexpr int kTelephoneRecordCount = 24;
    static constexpr std::size_t kLegacySize = 1728;  // "TELUSERS": 24 records of 72 bytes

    std::uint16_t valid_users = 1;  // 1 + the valid entries among 1..31 (recomputed)
    std::uint8_t min_pin_length = 4;
    std::uint8_t min_password_length = 4;
    std::array<UserEntry, kUserCount> users{};

    UsersBlock() { UsersBlock::set_defaults(); }
    const BlockSpec& spec() const override { return kSpec; }
    void set_defaults() override;
    void validate() override;
    bool decode_file(ByteSpan data, std::int32_t version) override;
    // Every entry scrambled with a fresh seed kept in its last 4 bytes; the header stays plain.
    Bytes encode_file() const override;
    nlohmann::ordered_json to_json() const override;
    // The whole-file load and save compact the accounts.
    void after_load() override { compact(); }
    void before_save() override { compact(); }

    // The file form without scrambling (seeds zero): for comparing records.
    Bytes encode_plain() const;

    // Complete accounts moved to the front in order; all other slots cleared.
    void compact();
    // The number after the highest one in use (at least 500), wrapping from 999 to 501, skipping used ones.
    std::uint16_t next_user_number() const;
    // By number (500..999), then name (4+ characters), PIN (4+), password (4+); -1 when none matches.
    int find_user(std::uint32_t number, const std::string& name, const std::string& pin,
                  const std::string& password) const;
    // The first other account (not index, and not number when given) with the same name, PIN or
    // password; -1 when there is none or the texts are not of valid lengths.
    int check_user(std::uint32_t number, const std::string& name, const std::string& pin, int index,
                   const std::string& password) const;
    // Stores an account; with index 0..31 it keeps the number stored there, otherwise it gets the
    // next number. Returns the slot used, or -1 when the account is not valid or no slot is free.
    int put_user(UserEntry entry, int index);
    // Clears an account (by slot, or found by number, PIN or password), then validates and compacts.
    void delete_user(int index);
    void delete_user(std::uint32_t number, const std::string& pin, const std::string& password);
    // Clears every account but entry 0.
    void clear_all_but_first();
    // "All Users" for an empty list or the single entry 0, else the names of the listed accounts.
    std::string users_text(std::span<const std::uint32_t> numbers) const;

    // Unit image of entries index .. index + count - 1 (index 0..31, count 1..31, cut at entry 31);
    // empty when the range is refused. With index 0 the counts and minimum lengths come first.
    Bytes to_unit_image(int index, int count) const;
    bool from_unit_image(int index, int count, ByteSpan data);
    // An older unit's telephone user record (index 0..23, at least 72 bytes) stored as entry index.
    // True when the stored account has a PIN, password and name of at least 4 characters.
    bool user_from_telephone_record(int index, ByteSpan record);
    // "TELUSERS" of a legacy file: the default record plus legacy record k as entry k + 1. Returns the
    // user number given to each legacy record (0 where none was imported).
    std::array<std::uint16_t, kUserCount> load_legacy(ByteSpan telusers);

    friend bool operator==(const UsersBlock& a, const UsersBlock& b) { return a.encode_plain() == b.encode_plain(); }

private:
    static std::size_t entry_offset(int i) { return kHeaderSize + static_cast<std::size_t>(i) * UserEntry::kSize; }
    bool number_used(std::uint32_t n) const;
};

}  // namespace ondrel
