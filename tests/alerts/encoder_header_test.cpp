/*
 * Table tests compose an EAS header from an event item, county items and a duration, then check
 * it. Each case composes first and only then asks check_event_header for the refusal, so a refused
 * duration still yields a full-length header. Further tests cover the order of the county part,
 * the offered event list, the county items built from a CountiesBlock, and the full header and
 * spoken reading built from a short header.
 */
#include "alerts/encoder_header.h"

#include <gtest/gtest.h>

namespace ondrel {
namespace {

// These items take the form the encoder's lists show: an event code with its name, and a county
// name with its code in parentheses.
const std::string kRwt = "RWT - Required Weekly Test";
const std::string kMarion = "Marion, IN (18097)";

// `n` county items with distinct codes 18001, 18003, ...
std::vector<std::string> counties(int n) {
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i) items.push_back("County (" + std::to_string(18001 + 2 * i) + ")");
    return items;
}

// One table row. county_count 1 uses the Marion item and any other count uses that many generated
// counties, so 0 gives a header with no county part at all.
struct HeaderCase {
    const char* label;
    int county_count;
    int hours, minutes;
    std::string header_or_empty;  // checked only when given
    // Length is checked in every row. For 31 counties it is 7 * 31 + 9 = 226: "RWT", seven
    // characters ("-0" plus five digits) per county, then "+0015-".
    std::size_t length;
    EncodeRefusal refusal;
};
// PrintTo lets gtest name a failing row by its label instead of dumping the struct's bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.label; }

class EncoderHeaderTable : public testing::TestWithParam<HeaderCase> {};

TEST_P(EncoderHeaderTable, ComposesAndChecks) {
    const HeaderCase& c = GetParam();
    std::vector<std::string> items = c.county_count == 1 ? std::vector<std::string>{kMarion} : counties(c.county_count);
    std::string header = compose_eas_header(kRwt, county_part(items), c.hours, c.minutes);
    if (!c.header_or_empty.empty()) {
        EXPECT_EQ(header, c.header_or_empty);
    }
    EXPECT_EQ(header.size(), c.length);
    EXPECT_EQ(check_event_header(header, c.hours, c.minutes), c.refusal) << header;
}

// Durations 0:15, 0:45, 1:30 and 24:00 pass, while 1:15, 1:45 and 0:00 are refused. A header is
// still composed for the refused ones, 16 characters like any one-county header.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderHeaderTable,
    testing::Values(HeaderCase{"one_county_15_min", 1, 0, 15, "RWT-018097+0015-", 16, EncodeRefusal::None},
                    HeaderCase{"no_county", 0, 0, 15, "RWT+0015-", 9, EncodeRefusal::NoCounty},
                    HeaderCase{"one_hour_thirty", 1, 1, 30, "RWT-018097+0130-", 16, EncodeRefusal::None},
                    HeaderCase{"one_hour_fifteen", 1, 1, 15, "", 16, EncodeRefusal::InvalidDuration},
                    HeaderCase{"one_hour_forty_five", 1, 1, 45, "", 16, EncodeRefusal::InvalidDuration},
                    HeaderCase{"forty_five_minutes", 1, 0, 45, "RWT-018097+0045-", 16, EncodeRefusal::None},
                    HeaderCase{"zero_duration", 1, 0, 0, "", 16, EncodeRefusal::InvalidDuration},
                    HeaderCase{"whole_day", 1, 24, 0, "RWT-018097+2400-", 16, EncodeRefusal::None},
                    HeaderCase{"thirty_one_counties", 31, 0, 15, "", 7 * 31 + 9, EncodeRefusal::None}),
    [](const auto& info) { return std::string(info.param.label); });

// Each code is padded to six digits with a leading 0 and prefixed by "-". Codes stay in list order
// even when that order isn't sorted. Extra text such as ", Northwest" before the parenthesis is
// ignored.
TEST(EncoderHeader, CountyPartKeepsListOrderAndTakesTheCodeBeforeTheParenthesis) {
    EXPECT_EQ(county_part({"Marion, IN, Northwest (18097)", "Adams, IN (18001)"}), "-018097-018001");
    EXPECT_EQ(county_code_of_item("Marion, IN (18097)"), "18097");
}

TEST(EncoderHeader, EventListRunsFromTheThirdCodeAndStartsOnWeeklyTest) {
    std::vector<std::string> items = encoder_event_items();
    ASSERT_EQ(items.size(), 51u);
    int rwt = encoder_event_item_index("RWT");
    ASSERT_GE(rwt, 0);
    EXPECT_EQ(items[static_cast<std::size_t>(rwt)], kRwt);
    EXPECT_EQ(encoder_event_item_index("EAN"), -1) << "the first two codes are not offered";
}

// 18097 is inserted before 18001 but comes second, so the items are sorted by code. The entry with
// 1 in its third field gets ", Northwest" in its name.
TEST(EncoderHeader, CountyItemsAreSortedAndNamed) {
    CountiesBlock block;
    block.put_entry(CountyEntry{18097, 18, 0, {}});
    block.put_entry(CountyEntry{18001, 18, 1, {}});
    std::vector<EncoderCounty> items = encoder_county_items(block);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].item, "Adams, IN, Northwest (18001)");
    EXPECT_EQ(items[1].item, kMarion);
}

// The full header is "ZCZC-EAS-", then the short header, then day of year 346, hour 12 and minutes
// 00. The station follows, padded with spaces to eight characters between dashes.
TEST(EncoderHeader, ReadingSaysInWordsWhatWillBeBroadcast) {
    HeaderReadingContext context;
    context.station_id = "KXYZ";
    context.day_of_year = 346;
    context.hour = 12;
    context.expires = "12/12/26 12:15:00";
    context.zone = "EST";
    EXPECT_EQ(full_eas_header("RWT-018097+0015-", context), "ZCZC-EAS-RWT-018097+0015-3461200-KXYZ    -");
    EXPECT_EQ(eas_header_reading("RWT-018097+0015-", context),
              "A Broadcast Station or Cable System Issued a Required Weekly Test for the following Counties: "
              "Marion IN.  Effective Until 12/12/26 12:15:00 EST. KXYZ");
}

}  // namespace
}  // namespace ondrel
