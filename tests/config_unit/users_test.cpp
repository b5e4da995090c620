/*
 * Checks the user-account block from end to end. It covers its three byte forms (plain, a
 * scrambled file form and the ranged unit image) and the validation that cuts texts, clamps fields
 * and resets refused entries. It also covers the account operations: numbering, find, check, put,
 * delete, compaction, the names text, and the telephone-record and legacy imports. The helpers
 * account and with_accounts build predictable blocks in which slot i holds number 500 + i, name
 * "User i", PIN "100i" and password "secreti", and later tests rely on this when they name slots
 * and numbers. Most tests change a block, call the operation and compare against UserEntry{} or
 * UserEntry::administrator(), the two reset states.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "block_file.h"
#include "config/users.h"

namespace ondrel {
namespace {

using unit_test::bytes_with;
using unit_test::text_bytes;

// Builds an account that passes entry validation, with interfaces, rights and priority fixed so
// that tests vary only the texts and number they pass.
UserEntry account(std::uint16_t number, const std::string& name, const std::string& pin, const std::string& password) {
    UserEntry e;
    e.number = number;
    e.interfaces = UserEntry::kEthernet;
    e.rights = UserEntry::kEasAlerts;
    e.priority = 10;
    e.name = name;
    e.pin = pin;
    e.password = password;
    return e;
}

// The administrator and n - 1 further accounts in slots 1.. n - 1.
UsersBlock with_accounts(int n) {
    UsersBlock u;
    // Slot 0 keeps the default administrator, so with n = 3 slots 1 and 2 get numbers 501 and 502
    // and PINs "1001" and "1002".
    for (int i = 1; i < n; ++i)
        u.users[static_cast<std::size_t>(i)] =
            account(static_cast<std::uint16_t>(500 + i), "User " + std::to_string(i), "100" + std::to_string(i),
                    "secret" + std::to_string(i));
    // validate recounts valid_users, so the count includes the administrator and equals n.
    u.validate();
    return u;
}

// Lists the numbers in slot order, 0 for an empty slot, so a test can index the result by slot.
std::vector<std::uint16_t> numbers(const UsersBlock& u) {
    std::vector<std::uint16_t> n;
    for (const UserEntry& e : u.users) n.push_back(e.number);
    return n;
}

TEST(Users, DefaultRecordPlainFormIsByteExact) {
    // 4100 bytes is a 4-byte header plus 32 entries of 128 bytes (4 + 32 × 128). Texts in this
    // form carry a leading length byte, as with the 13 before each 13-character text.
    Bytes expected = bytes_with(4100, {{0, {1, 0, 4, 4}},
                                       {4, {0xF4, 0x01, 31, 0, 255, 0, 31, 0}},
                                       {4 + 8, {4, '7', '0', '8', '2'}},
                                       {4 + 18, {13}},
                                       {4 + 19, text_bytes("Marbletonfish")},
                                       {4 + 50, {13}},
                                       {4 + 51, text_bytes("Administrator")}});
    EXPECT_EQ(UsersBlock().encode_plain(), expected);
}

TEST(Users, FileFormScramblesEveryEntryButNotTheHeader) {
    // Three slots are used and 29 are empty, so the loop below also checks that empty entries are
    // scrambled.
    UsersBlock u = with_accounts(3);
    Bytes plain = u.encode_plain();
    Bytes file = u.encode_file();
    // The 4-byte header is copied unchanged into the file form.
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 4, plain.begin()));
    for (int i = 0; i < 32; ++i) {
        // Entry i starts at 4 + i × 128 and only its first 124 bytes are compared, so entry 1
        // covers bytes 132 to 255.
        std::size_t at = 4 + static_cast<std::size_t>(i) * 128;
        EXPECT_FALSE(std::equal(file.begin() + at, file.begin() + at + 124, plain.begin() + at)) << i;
    }
    UsersBlock back;
    // decode_file reverses encode_file, so the decoded block must equal the original.
    ASSERT_TRUE(back.decode_file(file, 1));
    EXPECT_EQ(back, u);
}

TEST(Users, SavedBlockIsUnreadableOnDiskYetReadsBackIdentical) {
    unit_test::TempConfigFile file;
    UsersBlock u = with_accounts(2);
    u.users[1].name = "Dispatcher Nine";
    u.users[1].password = "OpenSesame42";
    u.users[1].pin = "24681357";
    u.users[1].counties = {1001, 48201, 0, 0};
    u.users[1].reserved[5] = 0x5A;
    u.min_pin_length = 6;
    UsersBlock back;
    // Goes through the real file, so the disk check below sees what was written.
    unit_test::save_and_load(u, back, file);

    std::string disk = file.contents();
    // No text may appear in plain on disk, including those of the untouched administrator in slot
    // 0.
    for (const char* secret : {"Dispatcher Nine", "OpenSesame42", "24681357", "Administrator", "Marbletonfish"})
        EXPECT_EQ(disk.find(secret), std::string::npos) << secret;
    // The original is validated too, so both sides are compared in validated form, counts
    // included.
    u.validate();
    EXPECT_EQ(back, u);
    EXPECT_EQ(back.users[1].name, "Dispatcher Nine");
    EXPECT_EQ(back.min_pin_length, 6);
}

TEST(Users, EntryValidation) {
    struct Case {
        const char* what;
        UserEntry entry;
        bool valid;
        std::string pin, name;
    };
    // Each case starts from a valid account and changes one field, so a failure points to that
    // field.
    auto with = [](auto change) {
        UserEntry e = account(600, "Operator", "1234", "password");
        change(e);
        return e;
    };
    // Texts are cut at the first refused character and then length-checked. "12a45" becomes "12"
    // and fails the 4-digit minimum, "O'Brien" becomes "O" and fails, and "Bobby`s" becomes
    // "Bobby" and passes. PINs longer than 8 digits are cut to 8, and numbers outside 500..999
    // fail.
    const Case cases[] = {
        {"a complete account", with([](UserEntry&) {}), true, "1234", "Operator"},
        {"3-digit PIN", with([](UserEntry& e) { e.pin = "123"; }), false, "", ""},
        {"PIN cut at a letter", with([](UserEntry& e) { e.pin = "12a45"; }), false, "", ""},
        {"PIN cut to 8 digits", with([](UserEntry& e) { e.pin = "123456789"; }), true, "12345678", "Operator"},
        {"apostrophe leaves too short a name", with([](UserEntry& e) { e.name = "O'Brien"; }), false, "", ""},
        {"name cut before a grave accent", with([](UserEntry& e) { e.name = "Bobby`s"; }), true, "1234", "Bobby"},
        {"name cut at a control character", with([](UserEntry& e) { e.name = "Ann\tMarie"; }), false, "", ""},
        {"password cut at a slash", with([](UserEntry& e) { e.password = "abc/defg"; }), false, "", ""},
        {"number 499", with([](UserEntry& e) { e.number = 499; }), false, "", ""},
        {"number 1000", with([](UserEntry& e) { e.number = 1000; }), false, "", ""},
        {"number 999", with([](UserEntry& e) { e.number = 999; }), true, "1234", "Operator"},
    };
    for (const Case& c : cases) {
        UserEntry e = c.entry;
        EXPECT_EQ(e.validate(), c.valid) << c.what;
        EXPECT_EQ(e.pin, c.pin) << c.what;
        EXPECT_EQ(e.name, c.name) << c.what;
        // A refused entry is wiped to the empty entry instead of being left half cut, which is why
        // pin and name are expected as "".
        if (!c.valid) {
            EXPECT_EQ(e, UserEntry{}) << c.what;
        }
    }

    // An entry that passes still has its fields forced into range: interfaces 0xFF becomes 31,
    // rights 0x1FF becomes 255 and priority 32 becomes 15. Counties outside 1000..99999 become 0,
    // while 1000 and 99999 stay.
    UserEntry e = account(700, "Operator", "1234", "password");
    e.interfaces = 0xFF;
    e.rights = 0x1FF;
    e.priority = 32;
    e.counties = {999, 1000, 99999, 100000};
    ASSERT_TRUE(e.validate());
    EXPECT_EQ(e.interfaces, 31);
    EXPECT_EQ(e.rights, 255);
    EXPECT_EQ(e.priority, 15);
    EXPECT_EQ(e.counties, (std::array<std::uint32_t, 4>{0, 1000, 99999, 0}));
}

TEST(Users, RecordValidationKeepsAnAdministratorAndCounts) {
    UsersBlock u = with_accounts(4);
    // Name, PIN and password are all too short, so this entry fails validation.
    u.users[0] = account(650, "No", "1", "x");  // not valid
    u.users[2].pin = "12";
    u.min_pin_length = 9;
    u.min_password_length = 32;
    u.valid_users = 30;
    // validate puts the default administrator back in the refused slot 0 and empties the refused
    // slot 2. It recounts valid_users from the surviving slots 0, 1 and 3, whatever the stored 30,
    // and sets both out-of-range minimum lengths back to 4.
    u.validate();
    EXPECT_EQ(u.users[0], UserEntry::administrator());
    EXPECT_EQ(u.users[2], UserEntry{});
    EXPECT_EQ(u.valid_users, 3);
    EXPECT_EQ(u.min_pin_length, 4);
    EXPECT_EQ(u.min_password_length, 4);
}

TEST(Users, CompactionAfterLoadMovesAccountsForward) {
    // The block starts with only the administrator, and slots 3 and 7 are filled directly, which
    // leaves gaps at 1, 2 and 4 to 6.
    UsersBlock u = with_accounts(1);
    u.users[3] = account(503, "Third", "3333", "three333");
    u.users[7] = account(507, "Seventh", "7777", "seven777");
    u.validate();
    // after_load closes the gaps in slot order, so slot 3 moves to 1 and slot 7 to 2, and both old
    // slots are emptied.
    u.after_load();
    EXPECT_EQ(u.users[1].name, "Third");
    EXPECT_EQ(u.users[2].name, "Seventh");
    EXPECT_EQ(u.users[3], UserEntry{});
    EXPECT_EQ(u.users[7], UserEntry{});
}

TEST(Users, NextUserNumber) {
    UsersBlock u;
    // With only the administrator, the first number handed out is 501.
    EXPECT_EQ(u.next_user_number(), 501);
    // With 999 taken, the highest number plus one would pass 999, and the expected 501 is the
    // lowest free number instead.
    u.users[1] = account(999, "Last", "9999", "last9999");
    EXPECT_EQ(u.next_user_number(), 501);
    u.users[2] = account(501, "First", "5011", "first501");
    u.users[3] = account(502, "Second", "5021", "second502");
    // While 999 is held the lowest free number is still used: 501 and 502 are taken, so 503.
    EXPECT_EQ(u.next_user_number(), 503);
    u.users[1].number = 700;
    // Once the highest is 700, highest + 1 stays in range and is returned, giving 701.
    EXPECT_EQ(u.next_user_number(), 701);
}

TEST(Users, DeletingAMiddleAccountMovesTheRestUp) {
    UsersBlock u = with_accounts(5);
    // Slot 2 (number 502) is removed and slots 3 and 4 move up one, leaving slot 4 empty, and
    // valid_users drops from 5 to 4.
    u.delete_user(2);
    EXPECT_EQ(numbers(u)[1], 501);
    EXPECT_EQ(numbers(u)[2], 503);
    EXPECT_EQ(numbers(u)[3], 504);
    EXPECT_EQ(numbers(u)[4], 0);
    EXPECT_EQ(u.valid_users, 4);

    // "secret3" belongs to number 503, now in slot 2, so after its removal 504 moves into slot 2.
    u.delete_user(0, "", "secret3");  // found by password
    EXPECT_EQ(numbers(u)[2], 504);
    EXPECT_EQ(u.valid_users, 3);
    // Number 501 is found by number and leaves slot 1, and 504 moves up into it.
    u.delete_user(501, "", "");
    EXPECT_EQ(numbers(u)[1], 504);

    // Slot 0 never stays empty: it gets the default administrator back.
    UsersBlock changed_admin;
    // Deleting slot 0 after changing the administrator still restores the default administrator,
    // not the changed one.
    changed_admin.users[0].password = "ChangedPassword";
    changed_admin.delete_user(0);
    EXPECT_EQ(changed_admin.users[0], UserEntry::administrator());
}

TEST(Users, CheckUserFindsConflicts) {
    UsersBlock u = with_accounts(3);  // 501 "User 1" 1001 secret1, 502 "User 2" 1002 secret2
    // Returns the slot of an account that clashes on name, PIN or password, or -1 when none does.
    // Slot 5 and number 0 belong to no account here.
    EXPECT_EQ(u.check_user(0, "New User", "1002", 5, "different"), 2);  // same PIN, other name
    EXPECT_EQ(u.check_user(0, "User 1", "5555", 5, "different"), 1);
    EXPECT_EQ(u.check_user(0, "New User", "5555", 5, "secret2"), 2);
    EXPECT_EQ(u.check_user(0, "New User", "5555", 5, "different"), -1);
    // The account's own slot and number are not conflicts.
    EXPECT_EQ(u.check_user(0, "User 2", "1002", 2, "secret2"), -1);
    EXPECT_EQ(u.check_user(502, "User 2", "1002", 9, "secret2"), -1);
    // Texts of invalid length are not checked.
    EXPECT_EQ(u.check_user(0, "Usr", "1002", 5, "secret2"), -1);
}

TEST(Users, FindUser) {
    UsersBlock u = with_accounts(4);
    // Any one of number, name, PIN or password picks the slot. Texts must match whole, so the
    // prefixes below give -1.
    EXPECT_EQ(u.find_user(503, "", "", ""), 3);
    EXPECT_EQ(u.find_user(0, "User 2", "", ""), 2);
    EXPECT_EQ(u.find_user(0, "", "1001", ""), 1);
    EXPECT_EQ(u.find_user(0, "", "", "secret3"), 3);
    EXPECT_EQ(u.find_user(0, "Use", "100", "sec"), -1);
    EXPECT_EQ(u.find_user(777, "Nobody", "", ""), -1);
}

TEST(Users, PutUser) {
    UsersBlock u = with_accounts(2);
    // Slot -1 asks for a new account, which goes into the first empty slot (2). Its number 0 is
    // replaced by the next free number, 502.
    EXPECT_EQ(u.put_user(account(0, "Newcomer", "4444", "welcome1"), -1), 2);
    EXPECT_EQ(u.users[2].number, 502);
    EXPECT_EQ(u.valid_users, 3);

    // Editing slot 1 keeps its number.
    EXPECT_EQ(u.put_user(account(0, "Renamed", "1001", "secret1"), 1), 1);
    // The number already stored in slot 1 is kept, although the entry carried 0.
    EXPECT_EQ(u.users[1].number, 501);
    EXPECT_EQ(u.users[1].name, "Renamed");

    // A new account with the PIN of an existing one goes over it.
    EXPECT_EQ(u.put_user(account(0, "Replacer", "4444", "another1"), -1), 2);
    // Matching PIN "4444" sent the new account over slot 2 instead of into the free slot 3.
    EXPECT_EQ(u.users[2].name, "Replacer");

    // "Bad" has three characters, too short for a name, so nothing is stored.
    EXPECT_EQ(u.put_user(account(0, "Bad", "4444", "another1"), -1), -1);  // invalid name

    UsersBlock full = with_accounts(32);
    // All 32 slots are used, so there is no slot for a new account.
    EXPECT_EQ(full.put_user(account(0, "One Too Many", "9876", "toomany1"), -1), -1);
}

TEST(Users, UsersText) {
    UsersBlock u = with_accounts(3);
    // An empty list and a list holding only 0 both stand for every user.
    EXPECT_EQ(u.users_text({}), "All Users");
    std::vector<std::uint32_t> zero = {0};
    EXPECT_EQ(u.users_text(zero), "All Users");
    // Names come in list order, joined by ", ", and numbers with no account (48201, 888) are
    // skipped.
    std::vector<std::uint32_t> list = {502, 48201, 888, 500};
    EXPECT_EQ(u.users_text(list), "User 2, Administrator");
}

TEST(Users, UnitImageOfTheFirstEntries) {
    UsersBlock u = with_accounts(2);
    u.users[1].counties = {1001, 0, 0, 0};
    u.users[1].reserved[0] = 0x77;
    // Requests three entries from slot 0.
    Bytes image = u.to_unit_image(0, 3);
    // A range that starts at slot 0 carries 4 more header bytes after the 4-byte range prefix.
    // That gives 8 + 3 × 128 here, against 4 + 2 × 128 for the range from slot 30 in the next
    // test.
    ASSERT_EQ(image.size(), 8u + 3 * 128);
    // The prefix holds the start 0 and the count 3 as two 16-bit values, high byte first.
    Bytes head = {0, 0, 0, 3, 0, 2, 4, 4};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), image.begin()));
    // Texts in the unit image have no length byte, unlike the plain form, and the reserved byte
    // set above lands at offset 98.
    Bytes slot1 = bytes_with(128, {{0, {0x01, 0xF5, 0, 16, 0, 96, 0, 10}},
                                   {8, text_bytes("1001")},
                                   {18, text_bytes("secret1")},
                                   {50, text_bytes("User 1")},
                                   {82, {0, 0, 0x03, 0xE9}},
                                   {98, {0x77}}});
    EXPECT_TRUE(std::equal(slot1.begin(), slot1.end(), image.begin() + 8 + 128));
    // Slot 2 is empty, so its 128 bytes are all zero.
    EXPECT_TRUE(std::all_of(image.begin() + 8 + 256, image.end(), [](std::uint8_t b) { return b == 0; }));

    UsersBlock back;
    // from_unit_image takes the image without its 4-byte range prefix and must rebuild the same
    // block.
    ASSERT_TRUE(back.from_unit_image(0, 3, ByteSpan(image).subspan(4)));
    EXPECT_EQ(back, u);
    // Data one byte out of step with the range is refused.
    EXPECT_FALSE(back.from_unit_image(0, 3, ByteSpan(image).subspan(5)));
}

TEST(Users, UnitImageRangesAreCutAtTheLastEntry) {
    UsersBlock u = with_accounts(32);
    // Five entries from slot 30 would run past the last slot, 31, so the range is cut to two and
    // the prefix says 30 and 2.
    Bytes image = u.to_unit_image(30, 5);
    ASSERT_EQ(image.size(), 4u + 2 * 128);
    EXPECT_EQ(image[1], 30);
    EXPECT_EQ(image[3], 2);
    // The second entry starts with slot 31's number, 500 + 31.
    EXPECT_EQ(get_be16(image, 4 + 128), 531);
    // A range that starts past the last slot, or one of length zero, gives an empty image.
    EXPECT_TRUE(u.to_unit_image(32, 1).empty());
    EXPECT_TRUE(u.to_unit_image(0, 0).empty());

    UsersBlock back;
    // Reading makes the same cut, so two entries are accepted for a requested count of 5 from slot
    // 30.
    ASSERT_TRUE(back.from_unit_image(30, 5, ByteSpan(image).subspan(4)));
    EXPECT_EQ(back.users[31], u.users[31]);
    // Sixteen entries from slot 16 are all inside the block, so two entries' worth of data is too
    // little and is refused.
    EXPECT_FALSE(back.from_unit_image(16, 16, ByteSpan(image).subspan(4)));
}

TEST(Users, UnitTextsStopAtRefusedCharacters) {
    // The PIN and password hold a refused character ("x" and a control byte) partway through,
    // while the name holds none.
    Bytes slot = bytes_with(128, {{0, {0x02, 0x58, 0, 31, 0, 255, 0, 5}},
                                  {8, text_bytes("4321x9")},
                                  {18, text_bytes("pass\x01word")},
                                  {50, text_bytes("Night Shift")}});
    UsersBlock u;
    ASSERT_TRUE(u.from_unit_image(1, 1, slot));
    EXPECT_EQ(u.users[1].number, 600);
    // Each text is kept up to its first refused character, and the account is still loaded.
    EXPECT_EQ(u.users[1].pin, "4321");
    EXPECT_EQ(u.users[1].password, "pass");
    EXPECT_EQ(u.users[1].name, "Night Shift");
}

// Builds a 72-byte telephone record with the code text at 0, a big-endian county at 8 and the name
// text at 40, the rest zero.
Bytes telephone_record(const std::string& code, std::uint32_t county, const std::string& name) {
    Bytes r(72, 0);
    std::copy(code.begin(), code.end(), r.begin());
    put_be32(r, 8, county);
    std::copy(name.begin(), name.end(), r.begin() + 40);
    return r;
}

TEST(Users, UserFromTelephoneRecord) {
    UsersBlock u;
    // The code becomes both PIN and password, the number is the next free one (501), and
    // interfaces, rights and priority take fixed values. valid_users counts the administrator as
    // well.
    ASSERT_TRUE(u.user_from_telephone_record(1, telephone_record("4812", 48201, "Harris Desk")));
    const UserEntry& e = u.users[1];
    EXPECT_EQ(e.number, 501);
    EXPECT_EQ(e.pin, "4812");
    EXPECT_EQ(e.password, "4812");
    EXPECT_EQ(e.name, "Harris Desk");
    EXPECT_EQ(e.interfaces, 12);
    EXPECT_EQ(e.rights, 224);
    EXPECT_EQ(e.priority, 15);
    EXPECT_EQ(e.counties[0], 48201u);
    EXPECT_EQ(u.valid_users, 2);

    // A code with a letter, or a two-letter name, is refused and the slot stays empty.
    EXPECT_FALSE(u.user_from_telephone_record(2, telephone_record("48a2", 0, "Someone Else")));
    EXPECT_FALSE(u.user_from_telephone_record(2, telephone_record("1111", 0, "Bo")));
    EXPECT_EQ(u.users[2], UserEntry{});
    // Slot 24 is beyond what this import accepts.
    EXPECT_FALSE(u.user_from_telephone_record(24, telephone_record("2222", 0, "Index Too High")));
    // A record one byte short of 72 is refused.
    EXPECT_FALSE(u.user_from_telephone_record(3, ByteSpan(telephone_record("3333", 0, "Short")).first(71)));
}

TEST(Users, LegacyTelephoneUsers) {
    // The section holds 24 records of 72 bytes.
    Bytes section(1728, 0);
    // Here the code is stored little-endian as its value shifted left by 3. Byte 4 marks a record
    // in use, the county is little-endian at 8 and the name is at 40.
    auto record = [&](int k, std::uint32_t code_value, std::uint8_t used, const std::string& name, std::uint32_t county) {
        std::size_t at = static_cast<std::size_t>(k) * 72;
        put_le32(section, at, code_value);
        section[at + 4] = used;
        put_le32(section, at + 8, county);
        put_text(section, at + 40, 31, name);
    };
    record(0, 42 << 3, 1, "Front Office", 1003);   // code 42 -> "0042"
    record(1, 12345 << 3, 0, "Not Used", 0);        // byte 4 = 0: skipped
    record(2, 777 << 3, 3, "X", 0);                 // name length 1: skipped
    record(3, 98765 << 3, 24, "Jo's", 0);           // name cut to "Jo": no account
    record(4, 5555 << 3, 2, "Night Desk", 2000);

    UsersBlock u;
    // Record k lands in slot k + 1 (0 → 1, 4 → 5), with numbers handed out in record order. A
    // skipped record leaves its slot empty.
    auto list = u.load_legacy(section);
    EXPECT_EQ(u.users[0], UserEntry::administrator());
    EXPECT_EQ(u.users[1].number, 501);
    EXPECT_EQ(u.users[1].pin, "0042");
    EXPECT_EQ(u.users[1].password, "0042");
    EXPECT_EQ(u.users[1].name, "Front Office");
    EXPECT_EQ(u.users[1].counties[0], 1003u);
    EXPECT_EQ(u.users[1].interfaces, 12);
    EXPECT_EQ(u.users[5].number, 502);
    EXPECT_EQ(u.users[5].pin, "5555");
    EXPECT_EQ(u.users[5].counties[0], 2000u);
    EXPECT_EQ(u.users[4], UserEntry{});
    // The returned array maps each record index to the number it was given, 0 where no account was
    // made.
    std::array<std::uint16_t, 32> expected{};
    expected[0] = 501;
    expected[4] = 502;
    EXPECT_EQ(list, expected);
    EXPECT_EQ(u.valid_users, 3);

    UsersBlock short_section;
    // A section shorter than 1728 bytes gives an all-zero list and leaves the block at its
    // default.
    EXPECT_EQ(short_section.load_legacy(ByteSpan(section).first(1727)), (std::array<std::uint16_t, 32>{}));
    EXPECT_EQ(short_section, UsersBlock());
}

}  // namespace
}  // namespace ondrel
