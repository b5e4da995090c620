// The EAS page's rules for the automatic weekly test window, and the event table following the
// originator.
#include <gtest/gtest.h>

#include "app/ops/startup.h"
#include "pages_fixture.h"

namespace ondrel {
namespace {

using testing::PagesFixture;

// The RWT window exactly as the page controls hold it. Days are combo indexes, not the stored day
// numbers.
struct Window {
    int mode, min_day, max_day, min_hour, max_hour;  // control values (day combos by index)
    friend bool operator==(const Window&, const Window&) = default;
};

std::ostream& operator<<(std::ostream& os, const Window& w) {
    return os << "{mode " << w.mode << ", days " << w.min_day << ".." << w.max_day << ", hours " << w.min_hour << ".."
              << w.max_hour << "}";
}

Window shown(PagesFixture& f) {
    return {f.c("combo_auto_rwt_mode").itemIndex(), f.c("combo_rwt_min_day").itemIndex(),
            f.c("combo_rwt_max_day").itemIndex(), f.c("spin_rwt_min_hour").position(),
            f.c("spin_rwt_max_hour").position()};
}

// Converts the block into control form. The earliest day is stored as its combo index plus 1 and
// the latest as its index plus 3, so a max-day index of 4 is stored as 7.
Window stored(PagesFixture& f) {
    const auto& s = f.cfg().system_settings;
    return {s.rwt_mode, s.rwt_earliest_day - 1, s.rwt_latest_day - 3, s.rwt_earliest_hour, s.rwt_latest_hour};
}

struct RwtCase {
    const char* name;
    Window start;
    const char* control;
    int value;
    Window expected;
};

// Makes gtest name each instance by the case's name instead of printing the raw bytes of the
// struct.
void PrintTo(const RwtCase& c, std::ostream* os) { *os << c.name; }

class RwtWindow : public ::testing::TestWithParam<RwtCase> {};

// Writes the start window into the block in stored form, builds the pages, and checks they show
// it. It then edits one control and expects the page and the block to agree on the result. The
// four window controls must be enabled exactly when the mode is above 0.
TEST_P(RwtWindow, FollowsTheRulesOnThePageAndInTheBlock) {
    const RwtCase& c = GetParam();
    PagesFixture f;
    auto& s = f.cfg().system_settings;
    s.rwt_mode = static_cast<std::uint8_t>(c.start.mode);
    s.rwt_earliest_day = static_cast<std::uint8_t>(c.start.min_day + 1);
    s.rwt_latest_day = static_cast<std::uint8_t>(c.start.max_day + 3);
    s.rwt_earliest_hour = static_cast<std::uint8_t>(c.start.min_hour);
    s.rwt_latest_hour = static_cast<std::uint8_t>(c.start.max_hour);
    build_pages(*f.ctx, false);
    ASSERT_EQ(shown(f), c.start);

    f.edit(c.control, c.value);
    EXPECT_EQ(shown(f), c.expected);
    EXPECT_EQ(stored(f), c.expected);
    bool on = c.expected.mode > 0;
    for (const char* name : {"combo_rwt_min_day", "combo_rwt_max_day", "spin_rwt_min_hour", "spin_rwt_max_hour"})
        EXPECT_EQ(f.c(name).enabled(), on) << name;
}

// The hour cases keep the window at least three hours wide. Setting the minimum to 18 against a
// maximum of 14 pushes the maximum to 21. A minimum of 20 gives 23, the highest hour. A maximum of
// 8 against a minimum of 10 pulls the minimum down to 5. The window 4..9 is five hours wide, so it
// is left alone.
INSTANTIATE_TEST_SUITE_P(
    Rules, RwtWindow,
    ::testing::Values(
        RwtCase{"DisabledResetsTheWindow", {2, 2, 1, 5, 12}, "combo_auto_rwt_mode", 0, {0, 0, 4, 0, 23}},
        RwtCase{"EnablingKeepsTheWindow", {0, 0, 4, 0, 23}, "combo_auto_rwt_mode", 1, {1, 0, 4, 0, 23}},
        RwtCase{"MinimumDayPastTheMaximumPushesIt", {1, 0, 1, 0, 23}, "combo_rwt_min_day", 3, {1, 3, 3, 0, 23}},
        RwtCase{"MaximumDayBeforeTheMinimumPullsIt", {1, 3, 4, 0, 23}, "combo_rwt_max_day", 1, {1, 1, 1, 0, 23}},
        RwtCase{"MinimumHourPushesTheMaximum", {1, 0, 4, 10, 14}, "spin_rwt_min_hour", 18, {1, 0, 4, 18, 21}},
        RwtCase{"MaximumHourClampedAt23", {1, 0, 4, 10, 14}, "spin_rwt_min_hour", 20, {1, 0, 4, 20, 23}},
        RwtCase{"MaximumHourPullsTheMinimum", {1, 0, 4, 10, 20}, "spin_rwt_max_hour", 8, {1, 0, 4, 5, 8}},
        RwtCase{"MinimumHourClampedAt0", {1, 0, 4, 2, 20}, "spin_rwt_max_hour", 3, {1, 0, 4, 0, 3}},
        RwtCase{"AWideEnoughWindowIsLeftAlone", {2, 1, 2, 4, 10}, "spin_rwt_max_hour", 9, {2, 1, 2, 4, 9}}));

TEST(EasPage, TheOriginatorRefreshesTheEventTable) {
    PagesFixture f;
    // Takes the last tab-separated column of the event grid's first row.
    auto originator_column = [&] { return f.c("grid_events").line(0).split('\t').last(); };
    EXPECT_EQ(originator_column(), "EAS");
    // Combo index 2 stores the code WXR, and the grid is refilled with it without any other
    // action.
    f.edit("combo_originator", 2);
    EXPECT_EQ(f.cfg().system_settings.originator, "WXR");
    EXPECT_EQ(originator_column(), "WXR");
    // The grid still holds all 62 event rows after the refill.
    EXPECT_EQ(f.c("grid_events").lines().size(), 62);
}

}  // namespace
}  // namespace ondrel
