#include "logs/ops/test_report_ops.h"

#include <QFile>
#include <QFileInfo>

namespace ondrel {

std::optional<TestLog> read_test_log_file(const QString& log_path, std::string& error) {
    const std::string path = log_path.toStdString();
    const QFileInfo info(log_path);
    if (!info.exists()) {
        error = path + ": no log file (download the log first)";
        return std::nullopt;
    }
    QFile file(log_path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = path + ": cannot be read (" + file.errorString().toStdString() + ")";
        return std::nullopt;
    }
    return read_test_log(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

std::optional<TestReport> make_test_report_or_say_why(const TestLog& log, const TestReportOptions& options,
                                                      const std::string& site, const QString& log_path,
                                                      std::string& error) {
    auto report = make_test_report(log, options, site);
    if (!report)
        error = log_path.toStdString() + ": holds no dated log entry; name the period with --from and --to";
    return report;
}

TestReportResult load_test_report(const QString& log_path, const TestReportOptions& options, const std::string& site) {
    TestReportResult result;
    auto log = read_test_log_file(log_path, result.error);
    if (log) result.report = make_test_report_or_say_why(*log, options, site, log_path, result.error);
    return result;
}

}  // namespace ondrel
