/*
 * Converts between day numbers and civil dates with era arithmetic over 400-year cycles of 146097
 * days. ISO weeks, month bounds and the report's date names are built on those two conversions,
 * and every other function here goes through days_from_civil or civil_from_days.
 */
#include "logs/test_report_calendar.h"

#include <cstdio>

namespace ondrel {

// Days from 1970-01-01, valid for every year the report meets (H. Hinnant's era arithmetic).
long days_from_civil(int year, unsigned month, unsigned day) {
    // Counting years from March puts February, and any leap day, at the end of the year, so
    // January and February belong to the year before.
    const long y = static_cast<long>(year) - (month <= 2 ? 1 : 0);
    // Floor division for negative years keeps each era a full 400 years.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long mp = (static_cast<long>(month) + 9) % 12;
    // This is the day within the March-based year; (153 * mp + 2) / 5 gives month starts of 0, 31,
    // 61 and so on. For 1970-01-01: y is 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080, and
    // 4 * 146097 + 135080 - 719468 is 0.
    const long doy = (153 * mp + 2) / 5 + static_cast<long>(day) - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civil_from_days(long days) {
    // 719468 is the day count from the era's March start to 1970-01-01, undoing the shift made in
    // days_from_civil.
    const long z = days + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Corrects for the era's leap days so that yoe stays in 0..399.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

unsigned iso_weekday(long days) {
    // 1970-01-01 was a Thursday.
    const long r = ((days + 3) % 7 + 7) % 7;  // 0 Monday
    return static_cast<unsigned>(r) + 1;
}

long week_monday(long days) { return days - static_cast<long>(iso_weekday(days)) + 1; }

IsoWeek iso_week(long days) {
    // The week's Thursday decides both its year and its number, so days near the turn of the year
    // can belong to the next or the previous ISO year.
    const long thursday = week_monday(days) + 3;
    const int year = civil_from_days(thursday).year;
    const long jan1 = days_from_civil(year, 1, 1);
    return {year, static_cast<unsigned>((thursday - jan1) / 7 + 1)};
}

std::string iso_week_name(IsoWeek week) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-W%02u", week.year, week.week);
    return buf;
}

std::string month_name(int year, unsigned month) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u", year, month);
    return buf;
}

std::string date_text(long days) {
    const CivilDate d = civil_from_days(days);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", d.year, d.month, d.day);
    return buf;
}

std::optional<long> parse_date_text(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    auto digits = [&](std::size_t at, std::size_t n) -> std::optional<unsigned> {
        unsigned v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return std::nullopt;
            v = v * 10 + static_cast<unsigned>(t[i] - '0');
        }
        return v;
    };
    auto y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
    const long days = days_from_civil(static_cast<int>(*y), *m, *d);
    const CivilDate back = civil_from_days(days);
    // days_from_civil accepts any day number, so a day past the month's end lands in the next
    // month; the round trip catches it.
    if (back.month != *m || back.day != *d) return std::nullopt;  // 2026-02-30
    return days;
}

long month_first_day(long days) {
    const CivilDate d = civil_from_days(days);
    return days_from_civil(d.year, d.month, 1);
}

long next_month_first_day(long days) {
    const CivilDate d = civil_from_days(days);
    // December rolls over to January of the next year.
    return d.month == 12 ? days_from_civil(d.year + 1, 1, 1) : days_from_civil(d.year, d.month + 1, 1);
}

}  // namespace ondrel
