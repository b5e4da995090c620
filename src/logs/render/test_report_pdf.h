// The test-compliance report drawn for paper: the site, the period and the date it was made, a chart
// of the weeks, the table of the months and the list of problems. Series are told apart by fill
// patterns and weeks with a problem by a shaded band and a mark, so a black-and-white print reads as
// well as the screen. Drawing text needs a QGuiApplication (the command line makes one on no screen).
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "logs/test_report.h"

class QPagedPaintDevice;

namespace ondrel {

// Draws each report from a new page, going on to further pages when one is full. False when the
// device cannot be painted on.
bool paint_test_reports(QPagedPaintDevice& device, const std::vector<TestReport>& reports, const QDateTime& made);

// A PDF file of the reports, written beside the target and renamed over it; error says why not.
bool write_test_report_pdf(const QString& path, const std::vector<TestReport>& reports, const QDateTime& made,
                           QString* error = nullptr);

}  // namespace ondrel
