/*
 * Loads a site's log file whole and hands its text to the test-log reader and the report maker.
 * Each failure becomes a message that names the path: a missing file, a folder or a file that will
 * not open, a read error, or a log that yields no report.
 */
#include "logs/ops/test_report_ops.h"

#include <QFile>
#include <QFileInfo>

namespace ondrel {

TestReportResult load_test_report(const QString& log_path, const TestReportOptions& options, const std::string& site) {
    TestReportResult result;
    const std::string path = log_path.toStdString();
    const QFileInfo info(log_path);
    if (!info.exists()) {
        result.error = path + ": no log file (download the log first)";
        return result;
    }
    QFile file(log_path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        result.error = path + ": cannot be read";
        return result;
    }
    const QByteArray text = file.readAll();
    // A read error after a successful open is caught here, so a report is never made from part of
    // the file.
    if (file.error() != QFileDevice::NoError) {
        result.error = path + ": cannot be read (" + file.errorString().toStdString() + ")";
        return result;
    }
    const TestLog log = read_test_log(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    result.report = make_test_report(log, options, site);
    // make_test_report gives nothing when no period can be found, so the message asks for --from
    // and --to.
    if (!result.report) result.error = path + ": holds no dated log entry; name the period with --from and --to";
    return result;
}

}  // namespace ondrel
