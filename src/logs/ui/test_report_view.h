// The report window of "Test Report" on the Logs page: the test-compliance report of the current
// site's log for a chosen period, with a chart of the weeks (problem weeks in red), the months with
// each RMT's relay delay, the problems, and "Save PDF…" / "Print…".
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "core/ops/app_context.h"
#include "logs/test_report.h"

class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace ondrel::ui {

class TestReportView : public QDialog {
    Q_OBJECT
public:
    // The report of the site's log file; the period starts as the log's first to last day.
    TestReportView(AppContext& ctx, const std::string& site, const QString& log_path, QWidget* parent = nullptr);

    const std::optional<TestReport>& report() const { return report_; }
    QChartView* chart_view() const { return chart_; }

    // "Save PDF…" and "Print…".
    void save_pdf();
    void print();

private:
    void make(const TestReportOptions& options);
    void read_log();
    void show_report();
    void replace_chart(QChart* chart);

    AppContext& ctx_;
    std::string site_;
    QString log_path_;
    std::optional<TestLog> log_;  // read once when the window opens ("Whole Log" reads it again)
    std::string log_error_;
    std::optional<TestReport> report_;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLabel* summary_ = nullptr;
    QChartView* chart_ = nullptr;
    QTableWidget* months_ = nullptr;
    QListWidget* problems_ = nullptr;
    bool filling_ = false;
};

// Makes "Test Report" on the Logs page open the report window of the current site.
void install_test_report_view(AppContext& ctx, QWidget* parent);

inline constexpr const char* kTestReportTitle = "Test Report";

}  // namespace ondrel::ui
