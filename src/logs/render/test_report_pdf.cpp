/*
 * Draws one or more test reports as pages on a paged paint device, and writes them to a PDF file.
 * PageWriter keeps the vertical position y in points and starts a new page when a block would not
 * fit. draw_report puts the heading lines first, then draw_chart's weekly bars and legend, then
 * draw_months' table and the problem list, all moving the same y. paint_test_reports begins a new
 * page for each report after the first. write_test_report_pdf sets up a Letter-size PDF and
 * commits the file only when drawing succeeded.
 */
#include "logs/render/test_report_pdf.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/ops/qt_text.h"
#include "logs/test_report_writers.h"

namespace ondrel {
namespace {

using text::utf8::q;

// Fill patterns by series: the unit's own tests solid, each source its own hatching.
const Qt::BrushStyle kPatterns[] = {Qt::SolidPattern, Qt::BDiagPattern, Qt::DiagCrossPattern, Qt::Dense5Pattern,
                                    Qt::HorPattern,   Qt::FDiagPattern, Qt::CrossPattern,     Qt::VerPattern};
const QColor kProblemBand(255, 214, 214);  // light red on screen, a light grey on a black-and-white print
const QColor kProblemMark(200, 0, 0);

// Holds the device and painter for one document; all drawing is in points, and y is the top of the
// next line on the current page. The painter's scale is set once in the constructor, so each
// PageWriter needs a painter of its own.
class PageWriter {
public:
    PageWriter(QPagedPaintDevice& device, QPainter& p) : device_(device), p_(p) {
        const QRectF page = QRectF(0, 0, device.width(), device.height());
        // As an example, with 15 mm margins on Letter at 300 dpi, the scale is 300/72 ≈ 4.17, and
        // 2196 dots of width become about 527 points.
        scale_ = device.logicalDpiX() / 72.0;  // draw in points
        p_.scale(scale_, scale_);
        width_ = page.width() / scale_;
        height_ = page.height() / scale_;
    }
    double width() const { return width_; }
    double y = 0;

    void new_page() {
        device_.newPage();
        y = 0;
    }
    // Room for h more points on this page, or a new one.
    void need(double h) {
        // The y > 0 test keeps a new page from being started while the current one is still empty.
        // A block taller than a page is then drawn where it stands.
        if (y + h > height_ && y > 0) new_page();
    }
    void text_line(const QString& text, double size, bool bold = false, QColor color = Qt::black) {
        QFont f = font(size, bold);
        const double h = metrics(f).lineSpacing();
        need(h);
        p_.setFont(f);
        p_.setPen(color);
        p_.drawText(QRectF(0, y, width_, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        y += h;
    }
    // A font of size points on paper. The painter already scales points to the device, so the font's
    // own size is divided by that scale; its metrics are then in points.
    QFont font(double size, bool bold = false) const {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setStyleHint(QFont::SansSerif);
        // At 300 dpi a 10-point text gets a point size of 10 / 4.17 ≈ 2.4, and the painter's scale
        // brings it back to 10 points on paper.
        f.setPointSizeF(size / scale_);
        f.setBold(bold);
        return f;
    }
    // Measured against the device, so the line spacing matches what the painter draws on it.
    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, &device_); }
    QPainter& painter() { return p_; }

private:
    QPagedPaintDevice& device_;
    QPainter& p_;
    double scale_ = 1, width_ = 0, height_ = 0;
};

void draw_chart(PageWriter& w, const TestReport& r) {
    QPainter& p = w.painter();
    // The series: the unit's own RWTs, then each source shown in any week.
    std::vector<std::string> series = {"RWT transmitted"};
    std::vector<std::string> sources;
    for (const auto& week : r.weeks)
        for (const auto& [s, n] : week.rwt_received)
            if (std::find(sources.begin(), sources.end(), s) == sources.end()) sources.push_back(s);
    for (const auto& s : sources) series.push_back("RWT from " + s);
    // top starts at 2, so the axis shows at least 0, 1 and 2, and the divisions by top below are
    // never by zero.
    int top = 2;
    for (const auto& week : r.weeks) {
        top = std::max(top, week.rwt_transmitted);
        for (const auto& [s, n] : week.rwt_received) top = std::max(top, n);
    }

    const double chart_h = 170, label_h = 26, axis_w = 24;
    // Reserves the chart, its week labels and room for the legend as one block, so the chart is
    // not split across pages.
    w.need(chart_h + label_h + 40);
    const QRectF plot(axis_w, w.y + 6, w.width() - axis_w - 4, chart_h);
    const QFont small = w.font(7);
    p.setFont(small);

    // Gridlines and the count axis.
    p.setPen(QPen(Qt::gray, 0.4));
    // One gridline and label for each whole count: with top 5, six lines are drawn for 0 to 5.
    for (int v = 0; v <= top; ++v) {
        const double y = plot.bottom() - plot.height() * v / top;
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y - 6, axis_w - 4, 12), Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        p.setPen(QPen(Qt::gray, 0.4));
    }

    // Each week gets an equal slot. The max with 1 keeps an empty week list from dividing by zero.
    const double slot = plot.width() / std::max<std::size_t>(1, r.weeks.size());
    // The bars fill 80% of the slot, shared among the series, and are at least 0.5 points wide. A
    // 40-point slot with 3 series gives 32 / 3 ≈ 10.7 points per bar, starting 4 points into the
    // slot.
    const double bar = std::max(0.5, (slot * 0.8) / static_cast<double>(series.size()));
    // Labels of every week when they fit, else of every n-th.
    const int label_every = std::max(1, static_cast<int>(std::ceil(22.0 / slot)));
    for (std::size_t i = 0; i < r.weeks.size(); ++i) {
        const auto& week = r.weeks[i];
        const double x0 = plot.left() + slot * static_cast<double>(i);
        // The problem band is filled before the bars, so the bars are drawn on top of it.
        if (!week.problems.empty()) p.fillRect(QRectF(x0, plot.top(), slot, plot.height()), kProblemBand);
        std::vector<int> values = {week.rwt_transmitted};
        for (const auto& s : sources) {
            auto it = std::find_if(week.rwt_received.begin(), week.rwt_received.end(),
                                   [&](const auto& x) { return x.first == s; });
            // A source not heard in this week counts 0 for it.
            values.push_back(it == week.rwt_received.end() ? 0 : it->second);
        }
        for (std::size_t k = 0; k < values.size(); ++k) {
            // Heights are in proportion to top: with top 4 and a 170-point chart, a count of 2
            // gives an 85-point bar.
            const double h = plot.height() * values[k] / top;
            const QRectF b(x0 + slot * 0.1 + bar * static_cast<double>(k), plot.bottom() - h, bar, h);
            p.setPen(QPen(Qt::black, 0.5));
            // Series k uses kPatterns[k % 8], so from the ninth series on the patterns repeat.
            p.setBrush(QBrush(Qt::black, kPatterns[k % std::size(kPatterns)]));
            // A zero count draws no rectangle, which avoids a flat outline on the axis.
            if (h > 0) p.drawRect(b);
        }
        p.setBrush(Qt::NoBrush);
        if (!week.problems.empty()) {
            p.setPen(kProblemMark);
            p.setFont(w.font(8, true));
            p.drawText(QRectF(x0, plot.bottom() + 1, slot, 10), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("!"));
            p.setFont(small);
        }
        if (static_cast<int>(i) % label_every == 0) {
            p.setPen(Qt::black);
            const QString name = q(iso_week_name(week.week));
            p.drawText(QRectF(x0 - 20, plot.bottom() + 11, slot + 40, 8), Qt::AlignHCenter | Qt::AlignTop,
                       name.mid(5));  // "W37"
        }
    }
    p.setPen(QPen(Qt::black, 0.8));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    // y moves below the week labels, where the legend starts.
    w.y = plot.bottom() + label_h;

    // The legend: a swatch of each pattern, and the problem band.
    double x = axis_w;
    p.setFont(small);
    const QFontMetricsF fm = w.metrics(small);
    auto swatch = [&](const QString& text, const QBrush& brush) {
        const double tw = fm.horizontalAdvance(text);
        if (x + 14 + tw > w.width()) {
            x = axis_w;
            w.y += 12;
        }
        p.setPen(QPen(Qt::black, 0.5));
        p.setBrush(brush);
        p.drawRect(QRectF(x, w.y + 2, 9, 8));
        p.setBrush(Qt::NoBrush);
        p.drawText(QRectF(x + 12, w.y, tw + 2, 12), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += 12 + tw + 14;
    };
    for (std::size_t k = 0; k < series.size(); ++k)
        swatch(q(series[k]), QBrush(Qt::black, kPatterns[k % std::size(kPatterns)]));
    // The legend ends with the band colour that marks problem weeks.
    swatch(QStringLiteral("! week with a problem"), QBrush(kProblemBand));
    w.y += 20;
}

void draw_months(PageWriter& w, const TestReport& r) {
    QPainter& p = w.painter();
    w.text_line(QStringLiteral("Months"), 11, true);
    const QFont f = w.font(8);
    const double row = w.metrics(f).lineSpacing() + 3;
    // The left edge of each column in points; the last column runs to the page's width.
    const double cols[] = {0, 52, 150, 230, 328, 385};
    const char* const heads[] = {"Month", "RMT received", "From", "Relayed", "Delay (min)", "Result"};
    auto draw_row = [&](const QStringList& cells, bool bold) {
        w.need(row);
        p.setFont(w.font(8, bold));
        p.setPen(Qt::black);
        // Cells beyond the sixth are ignored, and missing cells leave their columns blank.
        for (int i = 0; i < cells.size() && i < 6; ++i) {
            const double right = i + 1 < 6 ? cols[i + 1] : w.width();
            p.drawText(QRectF(cols[i], w.y, right - cols[i] - 4, row), Qt::AlignLeft | Qt::AlignVCenter, cells[i]);
        }
        w.y += row;
        p.setPen(QPen(Qt::gray, 0.3));
        p.drawLine(QPointF(0, w.y), QPointF(w.width(), w.y));
    };
    QStringList head;
    for (const char* h : heads) head << QString::fromLatin1(h);
    draw_row(head, true);
    for (const auto& m : r.months) {
        const QString name = q(month_name(m.year, m.month));
        // A month without RMT still gets one row, which says so.
        if (m.rmt.empty()) draw_row({name, QStringLiteral("none"), {}, {}, {}, QStringLiteral("no RMT received")}, false);
        for (std::size_t i = 0; i < m.rmt.size(); ++i) {
            const auto& x = m.rmt[i];
            // A relayed RMT is called late or on time by the record's own late(); an RMT that was
            // not relayed shows "-" for relay and delay.
            const QString result = !x.relayed ? QStringLiteral("not relayed")
                                   : x.late() ? QStringLiteral("relayed late")
                                              : QStringLiteral("relayed");
            // The month's name appears only on its first row.
            draw_row({i == 0 ? name : QString(), q(x.received.text + " " + x.received.zone), q(x.source),
                      x.relayed ? q(x.relayed->text + " " + x.relayed->zone) : QStringLiteral("-"),
                      x.relayed ? q(minutes_text(delay_minutes(x.delay_seconds))) : QStringLiteral("-"), result},
                     false);
        }
    }
    w.y += 14;
}

void draw_report(PageWriter& w, const TestReport& r, const QDateTime& made) {
    w.text_line(QStringLiteral("Test Report: ") + q(r.site), 16, true);
    w.text_line(QStringLiteral("Period: ") + q(date_text(r.from)) + QStringLiteral(" to ") + q(date_text(r.to)), 10);
    w.text_line(QStringLiteral("Monitored sources: ") +
                    (r.sources.empty() ? QStringLiteral("none") : QString::fromStdString([&] {
                        std::string s;
                        for (const auto& x : r.sources) s += (s.empty() ? "" : ", ") + x;
                        return s;
                    }())),
                10);
    w.text_line(QStringLiteral("Made: ") + made.toString(QStringLiteral("yyyy-MM-dd HH:mm")), 10);
    w.text_line(q(test_report_counts_text(r)),
                10, true);
    w.y += 8;
    w.text_line(QStringLiteral("Weeks (RWT transmitted and received)"), 11, true);
    draw_chart(w, r);
    draw_months(w, r);
    w.text_line(QStringLiteral("Problems"), 11, true);
    const auto problems = r.all_problems();
    if (problems.empty()) w.text_line(QStringLiteral("none"), 9);
    for (const auto& pr : problems) w.text_line(q(pr), 9);
}

}  // namespace

bool paint_test_reports(QPagedPaintDevice& device, const std::vector<TestReport>& reports, const QDateTime& made) {
    QPainter p;
    // When the painter cannot begin on the device, nothing is drawn and false is returned.
    if (!p.begin(&device)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    PageWriter w(device, p);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // Each report after the first starts on a new page.
        if (i > 0) w.new_page();
        draw_report(w, reports[i], made);
    }
    // The result of end tells whether the painting finished.
    return p.end();
}

bool write_test_report_pdf(const QString& path, const std::vector<TestReport>& reports, const QDateTime& made,
                           QString* error) {
    // QSaveFile writes to a temporary file, so the target is replaced only by a successful commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    {
        // The writer lives in its own block, so it is gone before commit and nothing is still
        // using the file.
        QPdfWriter pdf(&file);
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // 300 dpi is the resolution PageWriter turns into its points scale of 300/72.
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("Test Report"));
        pdf.setCreator(QStringLiteral("ondrel"));
        if (!paint_test_reports(pdf, reports, made)) {
            if (error) *error = QStringLiteral("the PDF could not be drawn");
            // Cancelling drops the temporary file and leaves any earlier file at the path as it
            // was.
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace ondrel
