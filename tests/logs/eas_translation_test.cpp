/*
 * Checks translate_eas_header, which turns an EAS header string, an expiry text and a time-zone
 * name into an originator phrase, an event phrase and a full sentence. Most cases are rows of a
 * parameterised table that run through one test body, which compares all three outputs. Two
 * further tests cover headers that give an empty translation and the ways the location list can
 * end. Every call passes the same expiry text, so each expected sentence ends with that text
 * followed by the zone passed in.
 */
#include "logs/eas_translation.h"

#include <gtest/gtest.h>

namespace ondrel {
namespace {

// The translator copies this text verbatim after "Effective Until", so every expected sentence
// carries exactly this string.
constexpr const char* kExpires = "01/15/09 12:49:00";

// One table row: label becomes the test-name suffix, header is the input, and the other three
// fields are compared one to one with the translation.
struct TranslationCase {
    const char* label;
    const char* header;
    const char* originator;
    const char* event;
    const char* sentence;
};

// Value-parameterised fixture with no state of its own; every TranslationCase runs through
// Translates.
class EasTranslationTable : public testing::TestWithParam<TranslationCase> {};

TEST_P(EasTranslationTable, Translates) {
    const TranslationCase& c = GetParam();
    // The zone argument is appended after the expiry text, so "12:49:00 EST." in each expected
    // sentence comes from these two arguments and not from the header.
    EasTranslation t = translate_eas_header(c.header, kExpires, "EST");
    EXPECT_EQ(t.originator, c.originator);
    EXPECT_EQ(t.event, c.event);
    EXPECT_EQ(t.sentence, c.sentence);
}

// The name generator returns each row's label, so labels must be unique and use only letters,
// digits and underscores. The rows show that text before "ZCZC-" is skipped, that an unknown
// originator still translates, and that a local-access event gets a fixed sentence naming only the
// station, with no counties and no expiry.
INSTANTIATE_TEST_SUITE_P(
    Headers, EasTranslationTable,
    testing::Values(
        TranslationCase{"weekly_test", "ZCZC-EAS-RWT-001001+0015-0011200-KXYZ/TV -",
                        "A Broadcast Station or Cable System", "a Required Weekly Test",
                        "A Broadcast Station or Cable System Issued a Required Weekly Test for the following Counties: "
                        "Autauga AL.  Effective Until 01/15/09 12:49:00 EST. KXYZ/TV"},
        TranslationCase{"tornado_two_counties", "ZCZC-WXR-TOR-048113-048439+0030-1051700-KFWD/NWS-",
                        "The National Weather Service", "a Tornado Warning",
                        "The National Weather Service Issued a Tornado Warning for the following Counties: Dallas TX, "
                        "Tarrant TX.  Effective Until 01/15/09 12:49:00 EST. KFWD/NWS"},
        TranslationCase{"part_of_county_and_whole_state",
                        "ZCZC-CIV-EVI-501001-901003-001000-051760+0100-0011200-VAEOC   -", "Civil Authorities",
                        "an Evacuation Immediate",
                        "Civil Authorities Issued an Evacuation Immediate for the following Counties: Central Autauga "
                        "AL, Southeast Baldwin AL, All of Alabama, Richmond city VA.  Effective Until 01/15/09 "
                        "12:49:00 EST. VAEOC"},
        TranslationCase{"marine_areas", "ZCZC-WXR-SMW-057000-396000+0100-0011200-KLOX/NWS-",
                        "The National Weather Service", "a Special Marine Warning",
                        "The National Weather Service Issued a Special Marine Warning for the following Counties: "
                        "Eastern North Pacific Ocean and along US West Coast from Canadian border to Mexican border, "
                        "Northeast Lake Erie.  Effective Until 01/15/09 12:49:00 EST. KLOX/NWS"},
        // Unknown locations add nothing; with none found the colon takes the full stop.
        TranslationCase{"unknown_locations", "ZCZC-PEP-EAN-001002-000000-0ABCDE+0015-0011200-WHITEHSE-",
                        "A Primary Entry Point System", "an Emergency Action Notification",
                        "A Primary Entry Point System Issued an Emergency Action Notification for the following "
                        "Counties.  Effective Until 01/15/09 12:49:00 EST. WHITEHSE"},
        TranslationCase{"unknown_originator", "ZCZC-XYZ-RMT-001001+0015-0011200-KXYZ/TV -", "An Unknown Originator",
                        "a Required Monthly Test",
                        "An Unknown Originator Issued a Required Monthly Test for the following Counties: Autauga AL.  "
                        "Effective Until 01/15/09 12:49:00 EST. KXYZ/TV"},
        TranslationCase{"local_access", "ZCZC-CIV-LA3-001001+0015-0011200-KXYZ/TV -", "Civil Authorities",
                        "a Local Access Event 3", "A Local Authority Initiated a Direct Community Access KXYZ/TV"},
        TranslationCase{"leading_noise", "\x01junk ZCZC-EAS-RWT-001001+0015-0011200-KXYZ/TV -",
                        "A Broadcast Station or Cable System", "a Required Weekly Test",
                        "A Broadcast Station or Cable System Issued a Required Weekly Test for the following Counties: "
                        "Autauga AL.  Effective Until 01/15/09 12:49:00 EST. KXYZ/TV"},
        // Fewer than 20 characters from the "+": no station identification.
        TranslationCase{"short_tail", "ZCZC-EAS-RWT-001001-001003-001005+0015-0011200-",
                        "A Broadcast Station or Cable System", "a Required Weekly Test",
                        "A Broadcast Station or Cable System Issued a Required Weekly Test for the following Counties: "
                        "Autauga AL, Baldwin AL, Barbour AL.  Effective Until 01/15/09 12:49:00 EST."},
        // The station identification is cut to its 8 characters and its control characters trimmed.
        TranslationCase{"station_trimmed", "ZCZC-EAS-RWT-001001+0015-0011200-\tKXYZ \r-MORE",
                        "A Broadcast Station or Cable System", "a Required Weekly Test",
                        "A Broadcast Station or Cable System Issued a Required Weekly Test for the following Counties: "
                        "Autauga AL.  Effective Until 01/15/09 12:49:00 EST. KXYZ"}),
    [](const testing::TestParamInfo<TranslationCase>& info) { return std::string(info.param.label); });

// Event codes are matched case-sensitively, and a header must start with "ZCZC-". The length
// boundary sits between the 39-character header here and the 40-character one at the end, which is
// accepted even without a trailing dash.
TEST(EasTranslation, NothingForAnUnknownEventOrAnUnusableHeader) {
    const char* headers[] = {
        "ZCZC-EAS-XXX-001001+0015-0011200-KXYZ/TV -",  // unknown event
        "ZCZC-EAS-rwt-001001+0015-0011200-KXYZ/TV -",  // event codes are upper case
        "NNNN-EAS-RWT-001001+0015-0011200-KXYZ/TV -",  // no "ZCZC-"
        "ZCZC-EAS-RWT-001001+0015-0011200-KXYZ/T",     // 39 characters
        "",
    };
    // Streaming h into the failure message shows which header failed; the empty one prints as
    // nothing.
    for (const char* h : headers) {
        EasTranslation t = translate_eas_header(h, kExpires, "EST");
        EXPECT_TRUE(t.empty()) << h;
    }
    EXPECT_FALSE(translate_eas_header("ZCZC-EAS-RWT-001001+0015-0011200-KXYZ/TV", kExpires, "EST").empty());
}

// Location groups are six digits joined by dashes. In "stopped" the 'x' after 001001 ends the list
// at one county, even though more groups follow. In "cut" the last group has only four digits and
// is dropped, which leaves four counties. Neither header has a "+" tail, so there is no station
// identification, yet the expiry still appears because it comes from the arguments. "CST" shows
// that the zone is taken verbatim.
TEST(EasTranslation, LocationListEndsAtAnythingButADashOrAShortGroup) {
    EasTranslation stopped = translate_eas_header("ZCZC-EAS-RWT-001001x001003-001005-001007-00100", kExpires, "CST");
    EXPECT_EQ(stopped.sentence,
              "A Broadcast Station or Cable System Issued a Required Weekly Test for the following Counties: Autauga "
              "AL.  Effective Until 01/15/09 12:49:00 CST.");
    EasTranslation cut = translate_eas_header("ZCZC-EAS-RWT-001001-001003-001005-001007-0010", kExpires, "CST");
    EXPECT_EQ(cut.sentence,
              "A Broadcast Station or Cable System Issued a Required Weekly Test for the following Counties: Autauga "
              "AL, Baldwin AL, Barbour AL, Bibb AL.  Effective Until 01/15/09 12:49:00 CST.");
}

}  // namespace
}  // namespace ondrel
