// Calendar arithmetic of the test-compliance report: days counted from 1970-01-01 in the proleptic
// Gregorian calendar, ISO weeks (Monday to Sunday, week 1 holding the year's first Thursday) and
// calendar months, with the names the report gives them ("2026-W40", "2026-10", "2026-10-05").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ondrel {

struct CivilDate {
    int year = 1970;
    unsigned month = 1;  // 1..12
    unsigned day = 1;    // 1..31
};

long days_from_civil(int year, unsigned month, unsigned day);
CivilDate civil_from_days(long days);
// 1 Monday .. 7 Sunday.
unsigned iso_weekday(long days);
// The Monday of the ISO week the day lies in.
long week_monday(long days);

struct IsoWeek {
    int year = 0;       // the ISO week-numbering year (the year of the week's Thursday)
    unsigned week = 0;  // 1..53
};
IsoWeek iso_week(long days);

// "2026-W05"; "2026-10"; "2026-10-05".
std::string iso_week_name(IsoWeek week);
std::string month_name(int year, unsigned month);
std::string date_text(long days);
// "YYYY-MM-DD" naming a real day; nullopt for anything else.
std::optional<long> parse_date_text(std::string_view text);

// The first day of the month the day lies in, and of the month after it.
long month_first_day(long days);
long next_month_first_day(long days);

}  // namespace ondrel
