// Making the test-compliance report of a site from its log file (Logs/NAME.log), for the command line
// and the report window.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "logs/test_report.h"

namespace ondrel {

struct TestReportResult {
    std::optional<TestReport> report;
    std::string error;  // why there is none: the file cannot be read, or holds no dated entry
};

// Reads the log file whole and makes the report. A file that does not exist or cannot be read, and a
// log without a dated entry when no period is given, give no report.
TestReportResult load_test_report(const QString& log_path, const TestReportOptions& options, const std::string& site);

}  // namespace ondrel
