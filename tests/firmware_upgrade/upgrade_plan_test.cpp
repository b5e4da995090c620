// The upgrade's rules without a unit: which links carry which files, the card's version reply, and the
// information box read newest first.
#include <gtest/gtest.h>

#include "firmware/upgrade_plan.h"

namespace ondrel::firmware {
namespace {

// One row of the link table: boot loader and card versions packed with the major number above the
// low 16 bits (0x20014 is 2.20), whether the run is over TCP, the interface kind, and the two
// links the rule is expected to choose.
struct LinkCase {
    const char* name;
    std::uint32_t boot, card;
    bool tcp;
    std::uint8_t interface_kind;
    bool network, serial;
};

class UpgradeLinksRule : public ::testing::TestWithParam<LinkCase> {};

TEST_P(UpgradeLinksRule, DecidesFromTheVersions) {
    const LinkCase& c = GetParam();
    // Only the two link flags are checked; the case name is used just to name each instance.
    const UpgradeLinks l = decide_upgrade_links(c.boot, c.card, c.tcp, c.interface_kind);
    EXPECT_EQ(l.network, c.network);
    EXPECT_EQ(l.serial, c.serial);
}

// The cases cover each outcome: boot 3.00 with card 2.00 stays on the network whatever the link,
// boot 2.20 or card 1.99 adds serial, and card version 0 with interface kind 0 leaves serial
// alone.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpgradeLinksRule,
    ::testing::Values(LinkCase{"Boot300Card200AllEthernet", 0x30000, 0x20000, true, 2, true, false},
                      LinkCase{"Boot300Card200OverSerialLinkStillEthernet", 0x30000, 0x20000, false, 2, true, false},
                      LinkCase{"Boot220NeedsSerialCardOverNetwork", 0x20014, 0x30008, true, 2, true, true},
                      LinkCase{"Card199NeedsSerial", 0x30000, 0x10063, false, 3, true, true},
                      LinkCase{"NoCardSerialOnly", 0x20014, 0, false, 0, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardVersionReply, TakesBytesOneAndThreeWithinTheirRange) {
    // Byte 1 is the major and byte 3 the minor: {0,3,0,9} packs to 0x30009, which is 3.09.
    EXPECT_EQ(card_version_from_reply(Bytes{0, 3, 0, 9}), 0x30009u);
    EXPECT_EQ(card_version_from_reply(Bytes{0, 1, 0, 20}), 0x10014u);   // 1.20, the lowest believed
    EXPECT_EQ(card_version_from_reply(Bytes{0, 1, 0, 19}), std::nullopt);
    EXPECT_EQ(card_version_from_reply(Bytes{0, 4, 0, 1}), std::nullopt);  // above 4.00
    // Three bytes are too few, so there is no version even though bytes 1 and 3 exist.
    EXPECT_EQ(card_version_from_reply(Bytes{0, 3, 0}), std::nullopt);
}

TEST(MainboardFileSize, RefusesBelow1024AndAbove524288) {
    // Both limits are inclusive: 1024 and 524288 pass, one byte beyond either fails.
    EXPECT_FALSE(mainboard_file_size_ok(1023));
    EXPECT_TRUE(mainboard_file_size_ok(1024));
    EXPECT_TRUE(mainboard_file_size_ok(524288));
    EXPECT_FALSE(mainboard_file_size_ok(524289));
}

TEST(InformationBox, ReadsNewestFirstWithEachTextInItsOwnOrder) {
    std::vector<std::string> box;
    insert_at_top(box, "first");
    // A text with CRLF is split into lines that go on top together, keeping their own order rather
    // than being reversed.
    insert_at_top(box, "line a\r\nline b");
    EXPECT_EQ(box, (std::vector<std::string>{"line a", "line b", "first"}));

    box.clear();
    // Texts are inserted one by one, each landing on top, so the box holds them in reverse of the
    // order completion_texts gives.
    for (const auto& t : completion_texts(RunEnd{0, 1, {}, false}, "")) insert_at_top(box, t);
    EXPECT_EQ(box, (std::vector<std::string>{"", kErrorsOccurred, "", kNothingUpgraded, "", dash_line(), ""}));

    box.clear();
    // With a nonzero first count and a zero second, the given closing text takes the place of the
    // error and nothing-upgraded lines.
    for (const auto& t : completion_texts(RunEnd{2, 0, {}, false}, "Done.\r\nReset the unit.")) insert_at_top(box, t);
    EXPECT_EQ(box, (std::vector<std::string>{"Done.", "Reset the unit.", "", dash_line(), ""}));
}

// A run that stopped inside a programming has changed the flash: the summary names the file instead of
// saying nothing was upgraded, and says how to get the unit out of its boot loader.
TEST(InformationBox, AnInterruptedProgrammingIsNamedWithTheWayOutOfTheBootLoader) {
    std::vector<std::string> box;
    for (const auto& t : completion_texts(RunEnd{0, 1, FirmwareKind::Application, true}, "")) insert_at_top(box, t);
    EXPECT_EQ(box, (std::vector<std::string>{"", kErrorsOccurred, "",
                                             "The Ondrel Application Firmware was being programmed when the upgrade "
                                             "stopped: it is incomplete in the Varnix and must be programmed again",
                                             "", kLeftInBootLoader, "", dash_line(), ""}));

    box.clear();
    // With a closing text, the interrupted-file line still appears below it, followed by the way
    // out of the boot loader.
    for (const auto& t : completion_texts(RunEnd{1, 1, FirmwareKind::Fips, true}, "Done.")) insert_at_top(box, t);
    EXPECT_EQ(box, (std::vector<std::string>{"", kErrorsOccurred, "", "Done.", "", interrupted_line(FirmwareKind::Fips),
                                             "", kLeftInBootLoader, "", dash_line(), ""}));
}

TEST(FileList, NamesTheSelectedKindsInListOrder) {
    UpgradeSelection s;
    // Network card is set first, yet DSP is listed first, so the order comes from the list and not
    // from assignment; 0x10007 prints as 1.07.
    s.version[static_cast<std::size_t>(FirmwareKind::NetworkCard)] = 0x30009;
    s.version[static_cast<std::size_t>(FirmwareKind::Dsp)] = 0x10007;
    s.count = 2;
    EXPECT_EQ(files_to_upgrade_text(s), "\r\nThe following Varnix firmware files need to be updated:\r\n\r\n"
                                        "    DSP Firmware Version 1.07\r\n\r\n    Torvel Firmware Version 3.09\r\n\r\n");
    // An empty selection gives the up-to-date text, which has no trailing CRLF.
    EXPECT_EQ(files_to_upgrade_text(UpgradeSelection{}),
              "\r\nAll Selected Varnix firmware files are up to date\r\n\r\nThere are no selected files that need to be "
              "upgraded");
}

}  // namespace
}  // namespace ondrel::firmware
