/*
 * A dialog that reads a site's test log, builds its compliance report for a period and shows it as
 * a chart of weeks, a table of monthly RMTs and a list of problems, with PDF saving and printing
 * of the current report. The constructor lays out the widgets, wires the date edits and buttons,
 * then reads the log and makes a report over all of it. make puts the period in order, builds
 * report_ from log_ or shows why it could not, and passes a success to show_report. show_report
 * writes the report's own period back into the date edits, and filling_ stops those writes from
 * calling make again.
 */
#include "logs/ui/test_report_view.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "core/ops/qt_text.h"
#include "logs/ops/test_report_ops.h"
#include "logs/render/test_report_pdf.h"
#include "logs/test_report_writers.h"

namespace ondrel::ui {
namespace {

// One red serves the problem bars, the problem table rows and the problem list entries.
const QColor kProblemRed(200, 0, 0);

using text::utf8::q;

// Turns the report's day numbers into a QDate through civil_from_days; days_of is its inverse, so
// dates round-trip between the report and the date edits.
QDate qdate(long days) {
    const CivilDate d = civil_from_days(days);
    return QDate(d.year, static_cast<int>(d.month), static_cast<int>(d.day));
}

long days_of(const QDate& d) {
    return days_from_civil(d.year(), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

}  // namespace

TestReportView::TestReportView(AppContext& ctx, const std::string& site, const QString& log_path, QWidget* parent)
    : QDialog(parent), ctx_(ctx), site_(site), log_path_(log_path) {
    setObjectName("TestReportView");
    setWindowTitle(QString(kTestReportTitle) + " - " + q(site));
    resize(900, 680);

    auto* layout = new QVBoxLayout(this);
    auto* period = new QHBoxLayout;
    from_ = new QDateEdit(this);
    from_->setObjectName("edit_report_from");
    to_ = new QDateEdit(this);
    to_->setObjectName("edit_report_to");
    for (QDateEdit* e : {from_, to_}) {
        e->setDisplayFormat("yyyy-MM-dd");
        e->setCalendarPopup(true);
    }
    auto* whole = new QPushButton("Whole Log", this);
    whole->setObjectName("btn_report_whole_log");
    whole->setToolTip("Report over the Whole Log Instead of the Dates Chosen");
    period->addWidget(new QLabel("From", this));
    period->addWidget(from_);
    period->addWidget(new QLabel("To", this));
    period->addWidget(to_);
    period->addWidget(whole);
    period->addStretch();
    layout->addLayout(period);

    summary_ = new QLabel(this);
    summary_->setObjectName("label_report_summary");
    layout->addWidget(summary_);

    auto* split = new QSplitter(Qt::Vertical, this);
    chart_ = new QChartView(split);
    chart_->setObjectName("chart_report_weeks");
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumHeight(260);
    months_ = new QTableWidget(split);
    months_->setObjectName("grid_report_months");
    months_->setColumnCount(5);
    // Five headers, matching the five cells that each row added in show_report carries.
    months_->setHorizontalHeaderLabels({"Month", "RMT Received", "From", "Relayed", "Delay (min)"});
    months_->horizontalHeader()->setStretchLastSection(true);
    months_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    months_->verticalHeader()->hide();
    problems_ = new QListWidget(split);
    problems_->setObjectName("list_report_problems");
    layout->addWidget(split, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* save = buttons->addButton("Save PDF…", QDialogButtonBox::ActionRole);
    save->setObjectName("btn_report_save_pdf");
    auto* print_button = buttons->addButton("Print…", QDialogButtonBox::ActionRole);
    print_button->setObjectName("btn_report_print");
    auto* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName("btn_report_close");
    save->setToolTip("Save the Report as a PDF File");
    print_button->setToolTip("Print the Report");
    close->setToolTip("Close the Test Report");
    layout->addWidget(buttons);

    // Enter ends typing a date; it presses none of the buttons.
    for (QPushButton* b : {whole, save, print_button, close}) {
        // Clearing only autoDefault is not enough, because a button that is explicitly default
        // would still take Enter, so both flags are switched off.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(save, &QPushButton::clicked, this, &TestReportView::save_pdf);
    connect(print_button, &QPushButton::clicked, this, &TestReportView::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Whole Log reads the file again, so anything written to it since the window opened is
    // included, and make({}) passes no period.
    connect(whole, &QPushButton::clicked, this, [this] {
        read_log();
        make({});
    });
    // Signals raised while show_report fills the edits are ignored; otherwise each setDate would
    // rebuild the report in the middle of showing it. The third option member is left empty.
    auto period_changed = [this] {
        if (filling_) return;
        make({days_of(from_->date()), days_of(to_->date()), {}});
    };
    connect(from_, &QDateEdit::dateChanged, this, period_changed);
    connect(to_, &QDateEdit::dateChanged, this, period_changed);

    // The log is read only here and by Whole Log; changing the dates later reuses log_ and only
    // rebuilds the report.
    read_log();
    make({});
}

void TestReportView::read_log() {
    // The error is cleared first so that a successful re-read does not keep an earlier failure's
    // message.
    log_error_.clear();
    log_ = read_test_log_file(log_path_, log_error_);
}

// The view gives up the chart it showed without deleting it.
void TestReportView::replace_chart(QChart* chart) {
    // The old chart is fetched before setChart and deleted after it, so the view never holds a
    // deleted chart.
    QChart* old = chart_->chart();
    chart_->setChart(chart);
    delete old;
}

void TestReportView::make(const TestReportOptions& options) {
    TestReportOptions o = options;
    // A reversed period is swapped rather than refused: from day 20 to day 5 reports days 5 to 20.
    if (o.from && o.to && *o.from > *o.to) std::swap(o.from, o.to);
    // A read error from read_log is the starting message, and the report maker receives it by
    // reference to say why no report came.
    std::string error = log_error_;
    report_.reset();
    if (log_) report_ = make_test_report_or_say_why(*log_, o, site_, log_path_, error);
    // On failure every pane is emptied so nothing of the previous report stays on screen, and the
    // empty report_ makes save_pdf and print do nothing.
    if (!report_) {
        summary_->setText(q(error));
        replace_chart(new QChart);
        months_->setRowCount(0);
        problems_->clear();
        return;
    }
    show_report();
}

void TestReportView::show_report() {
    const TestReport& r = *report_;
    // filling_ is held only across these two setDate calls, whose dateChanged signals would
    // otherwise call make again.
    filling_ = true;
    from_->setDate(qdate(r.from));
    to_->setDate(qdate(r.to));
    filling_ = false;
    summary_->setText(q(test_report_counts_text(r)));

    // The chart: the unit's RWTs and those of each source per week, and a red column over every week
    // with a problem (a week with nothing at all shows it too).
    auto* chart = new QChart;
    chart->setTitle("Required Weekly Tests");
    auto* series = new QBarSeries(chart);
    // Sources are collected in order of first appearance across all weeks, so each one gets a
    // single bar set even if some weeks never heard it.
    std::vector<std::string> sources;
    for (const auto& w : r.weeks)
        for (const auto& [s, n] : w.rwt_received)
            if (std::find(sources.begin(), sources.end(), s) == sources.end()) sources.push_back(s);
    auto* sent = new QBarSet("RWT transmitted");
    std::vector<QBarSet*> heard;
    for (const auto& s : sources) heard.push_back(new QBarSet(q("RWT from " + s)));
    auto* problem = new QBarSet("Week with a problem");
    problem->setColor(kProblemRed);
    problem->setBorderColor(kProblemRed);
    // top is the tallest bar of any set, and at least 2; the problem column is drawn to that
    // height. A week with 1 RWT sent and 3 from one source gives top 3, an axis from 0 to 3, and 4
    // ticks.
    int top = 2;
    for (const auto& w : r.weeks) {
        top = std::max(top, w.rwt_transmitted);
        for (const auto& [s, n] : w.rwt_received) top = std::max(top, n);
    }
    QStringList categories;
    for (const auto& w : r.weeks) {
        categories << q(iso_week_name(w.week));
        *sent << w.rwt_transmitted;
        for (std::size_t k = 0; k < sources.size(); ++k) {
            auto it = std::find_if(w.rwt_received.begin(), w.rwt_received.end(),
                                   [&](const auto& x) { return x.first == sources[k]; });
            *heard[k] << (it == w.rwt_received.end() ? 0 : it->second);
        }
        *problem << (w.problems.empty() ? 0 : top);
    }
    series->append(sent);
    for (QBarSet* s : heard) series->append(s);
    series->append(problem);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis(chart);
    x->append(categories);
    // Above 12 week labels they are turned on end so they do not overlap.
    x->setLabelsAngle(categories.size() > 12 ? -90 : 0);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis(chart);
    y->setRange(0, top);
    // One tick per whole count, so the %d labels fall on integers.
    y->setTickCount(top + 1);
    y->setLabelFormat("%d");
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignBottom);
    replace_chart(chart);

    // Months: one row per RMT received (or one saying there was none).
    months_->setRowCount(0);
    for (const auto& m : r.months) {
        // add appends one row with an item for each cell, coloured red when the row marks a
        // problem.
        auto add = [&](const QStringList& cells, bool problem_row) {
            const int row = months_->rowCount();
            months_->insertRow(row);
            for (int c = 0; c < cells.size(); ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                if (problem_row) item->setForeground(kProblemRed);
                months_->setItem(row, c, item);
            }
        };
        const QString name = q(month_name(m.year, m.month));
        // A month without an RMT gets one red row reading none; otherwise each RMT gets its own
        // row, red when it was not relayed or was late.
        if (m.rmt.empty()) add({name, "none", "", "", ""}, true);
        for (const auto& rmt : m.rmt)
            add({name, q(rmt.received.text + " " + rmt.received.zone), q(rmt.source),
                 rmt.relayed ? q(rmt.relayed->text + " " + rmt.relayed->zone) : QString("not relayed"),
                 rmt.relayed ? q(minutes_text(delay_minutes(rmt.delay_seconds))) : QString()},
                !rmt.relayed || rmt.late());
    }
    months_->resizeColumnsToContents();

    problems_->clear();
    for (const auto& p : r.all_problems()) {
        auto* item = new QListWidgetItem(q(p), problems_);
        item->setForeground(kProblemRed);
    }
    // When the report has no problems, the list shows one uncoloured line saying so.
    if (problems_->count() == 0) new QListWidgetItem("No problems", problems_);
}

void TestReportView::save_pdf() {
    // Nothing to save when the last make produced no report.
    if (!report_) return;
    const QString path = ctx_.op->choose_save_file("Save Test Report", "PDF File|*.pdf|Any File|*.*",
                                                   QString::fromStdString(ctx_.folders.logs_folder));
    if (path.isEmpty()) return;
    QString error;
    // The report is written as a list of one, stamped with the current local time.
    if (!write_test_report_pdf(path, {*report_}, QDateTime::currentDateTime(), &error))
        ctx_.op->message("The report could not be saved:\n" + path + "\n" + error, kTestReportTitle,
                         Operator::Icon::Error);
}

void TestReportView::print() {
    if (!report_) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QString(kTestReportTitle) + " - " + q(site_));
    // A cancelled dialog prints nothing and shows no message.
    if (dialog.exec() != QDialog::Accepted) return;
    printer.setDocName(QString(kTestReportTitle) + " " + q(site_));
    if (!paint_test_reports(printer, {*report_}, QDateTime::currentDateTime()))
        ctx_.op->message("The report could not be printed.", kTestReportTitle, Operator::Icon::Error);
}

void install_test_report_view(AppContext& ctx, QWidget* parent) {
    // Each click builds a new window for the current site and log file; WA_DeleteOnClose frees it
    // when it closes, and open() shows it window-modal without blocking. ctx is captured by
    // reference, so it must outlive the connection.
    QObject::connect(&ctx.c("btnTestReport"), &Component::clicked, parent, [&ctx, parent] {
        auto* view = new TestReportView(ctx, ctx.state.site_name, QString::fromStdString(ctx.state.site_log_file), parent);
        view->setAttribute(Qt::WA_DeleteOnClose);
        view->open();
    });
}

}  // namespace ondrel::ui
