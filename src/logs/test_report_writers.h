// The test-compliance report as text a person reads, as CSV for a spreadsheet, and as JSON for other
// tools (the schema is documented in docs/cli.md and kept stable).
#pragma once

#include <string>
#include <vector>

#include "logs/test_report.h"

namespace ondrel {

// Tables of the weeks and the months, then the problems and a summary line.
std::string test_report_text(const TestReport& report);
// "4 weeks, 2 with problems; 1 month, 1 with problems".
std::string test_report_counts_text(const TestReport& report);
// One line for a list of sites: "NAME: FROM to TO, 9 weeks (2 with problems), 2 months (1 with problems)".
std::string test_report_summary_line(const TestReport& report);

// One row per week and per month of every report; a column of RWTs received for each source any of
// them monitors.
std::string test_report_csv(const std::vector<TestReport>& reports);

// {"site", "from", "to", "weeks": [...], "months": [...], "summary": {...}}.
std::string test_report_json(const TestReport& report);
// An array of those objects, one per site.
std::string test_report_json(const std::vector<TestReport>& reports);

// "2026-09-16T10:15:09": a stamp's local time.
std::string stamp_iso_text(const LogStamp& stamp);

}  // namespace ondrel
