/*
 * Converts the operator accounts between three forms: the 4100-byte file record (a 4-byte plain
 * header, then 32 entries of 128 bytes with little-endian numbers and length-prefixed texts, each
 * entry scrambled with its own seed), the unit image (big-endian numbers, bare characters) and the
 * telephone user records of older units and legacy files. UserEntry::validate trims and checks one
 * account, and UsersBlock::validate runs it over all slots, puts the administrator back into slot
 * 0 when that slot fails, and recounts valid_users. Loading, storing, deleting and clearing all
 * end in UsersBlock::validate. Deleting also calls compact, which moves complete accounts forward,
 * so other accounts can change slot.
 */
#include "config/users.h"

#include <algorithm>

#include "config/ip_text.h"
#include "config/scrambler.h"
#include "config/unit_text.h"

namespace ondrel {
namespace {

// Layout of a 128-byte user entry. In the file the texts are text[N]; in the unit image only their
// characters. Bytes 114..123 are unused; 124..127 hold the scrambling seed (file only).
constexpr std::size_t kNumberAt = 0, kInterfacesAt = 2, kRightsAt = 4, kPriorityAt = 6, kPinAt = 8,
                      kPasswordAt = 18, kNameAt = 50, kCountiesAt = 82, kReservedAt = 98, kSeedAt = 124;
// Only bytes 0..123 are scrambled; the seed at 124 stays plain so decode_file can read it before
// calling scramble.
constexpr std::size_t kScrambledLength = 124;

// Inclusive at both ends: in_range(4, 4, 8) and in_range(8, 4, 8) are true.
bool in_range(unsigned v, unsigned lo, unsigned hi) { return v >= lo && v <= hi; }

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Printable ASCII less the five quote, slash and backslash characters; cut_user_text stops at the
// first character that fails this test.
bool is_user_text_char(unsigned char c) {
    return is_unit_text_char(c) && c != '"' && c != '\'' && c != '/' && c != '\\' && c != '`';
}

// The unit's PIN field has no length byte or terminator, so reading stops at max_len or at the
// first non-digit, such as a zero pad byte.
std::string digits_from(ByteSpan b, std::size_t off, std::size_t max_len) {
    std::string s;
    for (std::size_t i = 0; i < max_len && is_digit(b[off + i]); ++i) s.push_back(static_cast<char>(b[off + i]));
    return s;
}

// Zeroing all 128 bytes first leaves the unused bytes 114..123 and the seed field at zero, and the
// text padding clean.
void encode_entry(const UserEntry& e, MutableByteSpan b, bool unit_form) {
    std::fill(b.begin(), b.begin() + UserEntry::kSize, 0);
    auto put16 = unit_form ? put_be16 : put_le16;
    auto put32 = unit_form ? put_be32 : put_le32;
    put16(b, kNumberAt, e.number);
    put16(b, kInterfacesAt, e.interfaces);
    put16(b, kRightsAt, e.rights);
    put16(b, kPriorityAt, e.priority);
    // The file's PIN field (bytes 8..17) is a length byte plus room for 9 characters, one more
    // than kPinMax; the password and name fields are a length byte plus 31 characters each.
    if (unit_form) {
        put_chars(b, kPinAt, UserEntry::kPinMax, e.pin);
        put_chars(b, kPasswordAt, UserEntry::kTextMax, e.password);
        put_chars(b, kNameAt, UserEntry::kTextMax, e.name);
    } else {
        put_text(b, kPinAt, 9, e.pin);
        put_text(b, kPasswordAt, UserEntry::kTextMax, e.password);
        put_text(b, kNameAt, UserEntry::kTextMax, e.name);
    }
    // Four counties of 4 bytes each fill 82..97; the 16 reserved bytes follow at 98..113.
    for (std::size_t i = 0; i < e.counties.size(); ++i) put32(b, kCountiesAt + 4 * i, e.counties[i]);
    std::copy(e.reserved.begin(), e.reserved.end(), b.begin() + kReservedAt);
}

// No checks here: decode_file runs validate over the whole block after decoding every entry.
UserEntry decode_file_entry(ByteSpan b) {
    UserEntry e;
    e.number = get_le16(b, kNumberAt);
    e.interfaces = get_le16(b, kInterfacesAt);
    e.rights = get_le16(b, kRightsAt);
    e.priority = get_le16(b, kPriorityAt);
    e.pin = get_text(b, kPinAt, 9);
    e.password = get_text(b, kPasswordAt, UserEntry::kTextMax);
    e.name = get_text(b, kNameAt, UserEntry::kTextMax);
    for (std::size_t i = 0; i < e.counties.size(); ++i) e.counties[i] = get_le32(b, kCountiesAt + 4 * i);
    std::copy_n(b.begin() + kReservedAt, e.reserved.size(), e.reserved.begin());
    return e;
}

// The unit image has no length bytes, so a text ends at its first unprintable byte and the PIN at
// its first non-digit.
UserEntry decode_unit_entry(ByteSpan b) {
    UserEntry e;
    e.number = get_be16(b, kNumberAt);
    e.interfaces = get_be16(b, kInterfacesAt);
    e.rights = get_be16(b, kRightsAt);
    e.priority = get_be16(b, kPriorityAt);
    e.pin = digits_from(b, kPinAt, UserEntry::kPinMax);
    e.password = get_unit_text(b, kPasswordAt, UserEntry::kTextMax);
    e.name = get_unit_text(b, kNameAt, UserEntry::kTextMax);
    for (std::size_t i = 0; i < e.counties.size(); ++i) e.counties[i] = get_be32(b, kCountiesAt + 4 * i);
    std::copy_n(b.begin() + kReservedAt, e.reserved.size(), e.reserved.begin());
    return e;
}

// Accounts created from telephone users: modem and telephone access, EAS alerts and messaging.
UserEntry telephone_user(std::uint16_t number, const std::string& code, const std::string& name,
                         std::uint32_t county) {
    UserEntry e;
    e.number = number;
    e.interfaces = UserEntry::kModem | UserEntry::kTelephone;
    e.rights = UserEntry::kEasAlerts | UserEntry::kMessaging;
    e.priority = 15;
    // The 4-digit telephone code serves as both PIN and password, and only the first county slot
    // is set.
    e.pin = code;
    e.password = code;
    e.name = name;
    e.counties[0] = county;
    return e;
}

}  // namespace

// For example "12a45" gives "12" and "123456789" gives "12345678".
std::string cut_user_pin(const std::string& pin) {
    std::size_t n = 0;
    while (n < pin.size() && n < UserEntry::kPinMax && is_digit(static_cast<unsigned char>(pin[n]))) ++n;
    return pin.substr(0, n);
}

// For example "Bob's desk" gives "Bob", because the apostrophe is refused.
std::string cut_user_text(const std::string& text) {
    std::size_t n = 0;
    while (n < text.size() && n < UserEntry::kTextMax && is_user_text_char(static_cast<unsigned char>(text[n])))
        ++n;
    return text.substr(0, n);
}

UserEntry UserEntry::administrator() {
    UserEntry e;
    e.number = 500;
    e.interfaces = kAllInterfaces;
    e.rights = kAllRights;
    e.priority = 31;
    e.pin = "7082";
    e.password = "Marbletonfish";
    e.name = "Administrator";
    return e;
}

// Unlike validate, this checks neither the characters nor the counties, and it uses the fixed
// minimum of 4 rather than the block's minimum lengths.
bool UserEntry::complete() const {
    return has_number() && !name.empty() && password.size() >= kMinLength && pin.size() >= kMinLength;
}

// A PIN of "12x" is cut to "12", which is too short, so the whole entry is reset to an empty
// default with number 0 and the call returns false.
bool UserEntry::validate() {
    pin = cut_user_pin(pin);
    password = cut_user_text(password);
    name = cut_user_text(name);
    if (!has_number() || pin.size() < kMinLength || password.size() < kMinLength || name.size() < kMinLength) {
        *this = UserEntry{};
        return false;
    }
    // Unknown bits are dropped: interfaces 0x3F becomes 31.
    interfaces &= kAllInterfaces;
    rights &= kAllRights;
    // An out-of-range priority such as 40 becomes 15 rather than being clamped to 31.
    if (priority >= 32) priority = 15;
    for (std::uint32_t& c : counties)
        if (!in_range(c, 1000, 99999)) c = 0;
    return true;
}

void UsersBlock::set_defaults() {
    valid_users = 1;
    min_pin_length = 4;
    min_password_length = 4;
    users.fill(UserEntry{});
    users[0] = UserEntry::administrator();
}

// Slot 0 is replaced by the administrator rather than cleared, so the block keeps an account
// there. valid_users is recounted from scratch, so any stored value is overwritten: with slots 3
// and 7 also valid it becomes 3.
void UsersBlock::validate() {
    if (!in_range(min_pin_length, 4, 8)) min_pin_length = 4;
    if (!in_range(min_password_length, 4, 31)) min_password_length = 4;
    if (!users[0].validate()) users[0] = UserEntry::administrator();
    valid_users = 1;
    for (int i = 1; i < kUserCount; ++i)
        if (users[static_cast<std::size_t>(i)].validate()) ++valid_users;
}

// Only version 1 is accepted. Each entry is copied into a local buffer so the caller's bytes are
// not changed. Its seed is read from bytes 124..127 and cut to 16 bits, and then scramble runs
// over the first 124 bytes before decoding.
bool UsersBlock::decode_file(ByteSpan data, std::int32_t version) {
    if (version != 1 || data.size() < kRecordSize) return false;
    valid_users = get_le16(data, 0);
    min_pin_length = data[2];
    min_password_length = data[3];
    for (int i = 0; i < kUserCount; ++i) {
        Bytes entry(data.begin() + static_cast<std::ptrdiff_t>(entry_offset(i)),
                    data.begin() + static_cast<std::ptrdiff_t>(entry_offset(i) + UserEntry::kSize));
        scramble(MutableByteSpan(entry).first(kScrambledLength), static_cast<std::uint16_t>(get_le32(entry, kSeedAt)));
        users[static_cast<std::size_t>(i)] = decode_file_entry(entry);
    }
    validate();
    return true;
}

// encode_entry leaves every seed at zero, so two equal records give equal bytes; operator== relies
// on this.
Bytes UsersBlock::encode_plain() const {
    Bytes b(kRecordSize, 0);
    put_le16(b, 0, valid_users);
    b[2] = min_pin_length;
    b[3] = min_password_length;
    for (int i = 0; i < kUserCount; ++i)
        encode_entry(users[static_cast<std::size_t>(i)], MutableByteSpan(b).subspan(entry_offset(i), UserEntry::kSize),
                     false);
    return b;
}

// Each entry gets a new seed, so saving the same record twice gives different bytes. The seed is
// written outside the scrambled range.
Bytes UsersBlock::encode_file() const {
    Bytes b = encode_plain();
    for (int i = 0; i < kUserCount; ++i) {
        MutableByteSpan entry = MutableByteSpan(b).subspan(entry_offset(i), UserEntry::kSize);
        std::uint16_t seed = fresh_scramble_seed();
        put_le32(entry, kSeedAt, seed);
        scramble(entry.first(kScrambledLength), seed);
    }
    return b;
}

// Keeps the order of the complete accounts: complete accounts in slots 0, 2 and 5 end up in 0, 1
// and 2, and slots 3..31 are cleared.
void UsersBlock::compact() {
    std::size_t to = 0;
    for (std::size_t from = 0; from < users.size(); ++from) {
        if (!users[from].complete()) continue;
        if (to != from) users[to] = users[from];
        ++to;
    }
    for (; to < users.size(); ++to) users[to] = UserEntry{};
}

// Every slot is checked, empty ones included, but an empty slot's number 0 never matches a user
// number.
bool UsersBlock::number_used(std::uint32_t n) const {
    return std::any_of(users.begin(), users.end(), [n](const UserEntry& e) { return e.number == n; });
}

// If the highest number in use is 503, the result is 504. If it is 999, the count wraps to 501 and
// skips used numbers. 500 itself is never returned.
std::uint16_t UsersBlock::next_user_number() const {
    std::uint16_t n = 500;
    for (const UserEntry& e : users)
        if (e.has_number() && e.number > n) n = e.number;
    // At most 32 numbers are in use, so a free one is found well within one round.
    for (int tries = 0; tries < 500; ++tries) {
        n = static_cast<std::uint16_t>(n + 1);
        if (n > 999) n = 501;
        if (!number_used(n)) return n;
    }
    return 0;
}

// The first kind of key that matches wins. The length checks keep an empty argument from matching
// the empty strings of cleared slots.
int UsersBlock::find_user(std::uint32_t number, const std::string& name, const std::string& pin,
                          const std::string& password) const {
    auto find = [this](auto matches) {
        for (int i = 0; i < kUserCount; ++i)
            if (matches(users[static_cast<std::size_t>(i)])) return i;
        return -1;
    };
    int i = -1;
    if (UserEntry::is_user_number(number)) i = find([&](const UserEntry& e) { return e.number == number; });
    if (i < 0 && name.size() > 3) i = find([&](const UserEntry& e) { return e.name == name; });
    if (i < 0 && pin.size() > 3) i = find([&](const UserEntry& e) { return e.pin == pin; });
    if (i < 0 && password.size() >= 4) i = find([&](const UserEntry& e) { return e.password == password; });
    return i;
}

// The account itself is skipped (by slot, and by number when number is not 0), so editing an
// account does not count as a clash with its own values. Because every text must be at least 4
// characters, cleared slots never match.
int UsersBlock::check_user(std::uint32_t number, const std::string& name, const std::string& pin, int index,
                           const std::string& password) const {
    if (!in_range(static_cast<unsigned>(name.size()), 4, 31) || !in_range(static_cast<unsigned>(pin.size()), 4, 8) ||
        !in_range(static_cast<unsigned>(password.size()), 4, 31))
        return -1;
    for (int i = 0; i < kUserCount; ++i) {
        const UserEntry& e = users[static_cast<std::size_t>(i)];
        if (i == index || (number != 0 && e.number == number)) continue;
        if (e.name == name || e.pin == pin || e.password == password) return i;
    }
    return -1;
}

// An index that names an empty slot yields number 0, which validate refuses, so the call returns
// -1.
int UsersBlock::put_user(UserEntry entry, int index) {
    entry.number = index >= 0 && index < kUserCount ? users[static_cast<std::size_t>(index)].number
                                                    : next_user_number();
    if (!entry.validate()) return -1;
    // A used slot that shares the number, PIN or password is overwritten; only when there is none
    // does the first empty slot take the account.
    int slot = -1;
    for (int i = 0; i < kUserCount && slot < 0; ++i) {
        const UserEntry& e = users[static_cast<std::size_t>(i)];
        if (e.has_number() && (e.number == entry.number || e.pin == entry.pin || e.password == entry.password))
            slot = i;
    }
    for (int i = 0; i < kUserCount && slot < 0; ++i)
        if (!users[static_cast<std::size_t>(i)].has_number()) slot = i;
    if (slot < 0) return -1;
    users[static_cast<std::size_t>(slot)] = entry;
    validate();
    return slot;
}

// If slot 0 is cleared, validate puts the administrator back. compact then shifts later accounts
// down, so their slot indexes change.
void UsersBlock::delete_user(int index) {
    if (index < 0 || index >= kUserCount) return;
    users[static_cast<std::size_t>(index)] = UserEntry{};
    validate();
    compact();
}

// The name plays no part here: find_user gets an empty name, so it matches by number, PIN or
// password only.
void UsersBlock::delete_user(std::uint32_t number, const std::string& pin, const std::string& password) {
    int i = find_user(number, "", pin, password);
    if (i >= 0) delete_user(i);
}

// validate afterwards sets valid_users to 1 and restores the administrator if slot 0 is not valid.
void UsersBlock::clear_all_but_first() {
    for (std::size_t i = 1; i < users.size(); ++i) users[i] = UserEntry{};
    validate();
}

// Numbers that are not user numbers, or that no account holds, are skipped, so the result can be
// an empty string.
std::string UsersBlock::users_text(std::span<const std::uint32_t> numbers) const {
    if (numbers.empty() || (numbers.size() == 1 && numbers[0] == 0)) return "All Users";
    std::string text;
    for (std::uint32_t n : numbers) {
        if (!UserEntry::is_user_number(n)) continue;
        auto it = std::find_if(users.begin(), users.end(), [n](const UserEntry& e) { return e.number == n; });
        if (it == users.end()) continue;
        if (!text.empty()) text += ", ";
        text += it->name;
    }
    return text;
}

// count may not exceed 31 and is cut at the end of the table: index 30 with count 5 gives 2
// entries. A validated copy is encoded, so the record itself is not changed.
Bytes UsersBlock::to_unit_image(int index, int count) const {
    if (index < 0 || index >= kUserCount || count < 1 || count > kUserCount - 1) return {};
    count = std::min(count, kUserCount - index);
    UsersBlock v = *this;
    v.validate();
    // Byte 1 holds the index and byte 3 the count. With index 0, bytes 4..7 add valid_users as a
    // 16-bit big-endian value (only its low byte is written) and the two minimum lengths.
    const std::size_t head = kHeaderSize + (index == 0 ? 4 : 0);
    Bytes b(head + static_cast<std::size_t>(count) * UserEntry::kSize, 0);
    b[1] = static_cast<std::uint8_t>(index);
    b[3] = static_cast<std::uint8_t>(count);
    if (index == 0) {
        b[5] = static_cast<std::uint8_t>(v.valid_users);
        b[6] = v.min_pin_length;
        b[7] = v.min_password_length;
    }
    for (int k = 0; k < count; ++k) {
        const UserEntry& e = v.users[static_cast<std::size_t>(index + k)];
        // After validation a slot holds either a number from 500 to 999 or 0, so empty slots stay
        // all zero.
        if (e.number < 500) continue;
        encode_entry(e, MutableByteSpan(b).subspan(head + static_cast<std::size_t>(k) * UserEntry::kSize, UserEntry::kSize),
                     true);
    }
    return b;
}

// Incoming data has no index and count header; only index 0 brings the 4-byte counts header. Index
// 0 with count 2 therefore needs 4 + 256 = 260 bytes.
bool UsersBlock::from_unit_image(int index, int count, ByteSpan data) {
    if (index < 0 || index >= kUserCount || count < 1 || count > kUserCount - 1) return false;
    count = std::min(count, kUserCount - index);
    const std::size_t head = index == 0 ? 4 : 0;
    if (data.size() < head + static_cast<std::size_t>(count) * UserEntry::kSize) return false;
    if (index == 0) {
        valid_users = get_be16(data, 0);
        min_pin_length = data[2];
        min_password_length = data[3];
    }
    for (int k = 0; k < count; ++k) {
        UserEntry e = decode_unit_entry(data.subspan(head + static_cast<std::size_t>(k) * UserEntry::kSize));
        e.validate();
        users[static_cast<std::size_t>(index + k)] = e;
    }
    // The final validate recounts valid_users, so the value just read is replaced.
    validate();
    return true;
}

// The first 4 bytes must be digits; they form the code. The name is read as bare characters at 40,
// and the county as a big-endian value at 8.
bool UsersBlock::user_from_telephone_record(int index, ByteSpan record) {
    if (index < 0 || index >= kTelephoneRecordCount || record.size() < kTelephoneRecordSize) return false;
    if (!std::all_of(record.begin(), record.begin() + 4, is_digit)) return false;
    std::string code(record.begin(), record.begin() + 4);
    UserEntry e = telephone_user(next_user_number(), code, get_unit_text(record, 40, UserEntry::kTextMax),
                                 get_be32(record, 8));
    bool valid = e.validate();
    // The entry is stored even when validate has cleared it, which leaves that slot empty. Index 0
    // is allowed, and then the block's validate restores the administrator if the result is not
    // valid.
    users[static_cast<std::size_t>(index)] = e;
    validate();
    return valid;
}

// Legacy records are little-endian. The code is the first 32-bit value shifted right by 3,
// formatted by decimal_text to 4 digits. Each import sees the accounts added before it, so with
// only the administrator (500) present the first imported record gets 501 and the next 502.
std::array<std::uint16_t, UsersBlock::kUserCount> UsersBlock::load_legacy(ByteSpan telusers) {
    set_defaults();
    std::array<std::uint16_t, kUserCount> numbers{};
    if (telusers.size() < kLegacySize) return numbers;
    for (int k = 0; k < kTelephoneRecordCount; ++k) {
        ByteSpan r = telusers.subspan(static_cast<std::size_t>(k) * kTelephoneRecordSize, kTelephoneRecordSize);
        // A record is skipped when byte 4 is outside 1..24 or when the name's length byte at 40 is
        // 0 or 1.
        if (!in_range(r[4], 1, 24) || r[40] <= 1) continue;
        std::string code = decimal_text(get_le32(r, 0) >> 3, 4);
        UserEntry e = telephone_user(next_user_number(), code, get_text(r, 40, UserEntry::kTextMax), get_le32(r, 8));
        // A record that gives no valid account keeps its place empty, so no other account's number
        // is ever reported for it.
        if (!e.validate()) continue;
        // Legacy record k goes to slot k + 1, so slot 0 keeps the default administrator, and the
        // returned numbers for 24..31 stay 0.
        users[static_cast<std::size_t>(k + 1)] = e;
        numbers[static_cast<std::size_t>(k)] = e.number;
    }
    validate();
    return numbers;
}

// Empty slots are left out, "slot" keeps each account's index, zero counties are dropped, and the
// PIN and password appear only as flags that say whether they are set.
nlohmann::ordered_json UsersBlock::to_json() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int i = 0; i < kUserCount; ++i) {
        const UserEntry& e = users[static_cast<std::size_t>(i)];
        if (!e.has_number()) continue;
        nlohmann::ordered_json counties = nlohmann::ordered_json::array();
        for (std::uint32_t c : e.counties)
            if (c != 0) counties.push_back(c);
        list.push_back({{"slot", i},
                        {"number", e.number},
                        {"name", e.name},
                        {"interfaces", e.interfaces},
                        {"access_rights", e.rights},
                        {"priority", e.priority},
                        {"pin_set", !e.pin.empty()},
                        {"password_set", !e.password.empty()},
                        {"counties", counties}});
    }
    return {{"valid_users", valid_users},
            {"min_pin_length", min_pin_length},
            {"min_password_length", min_password_length},
            {"users", list}};
}

}  // namespace ondrel
