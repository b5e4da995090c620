// Printing the shown log through the platform's print support: the title line, then the log text in
// a fixed-pitch font, paginated by the printer's page size.
#pragma once

#include <QString>
#include <memory>

class QPrinter;
class QTextDocument;
class QWidget;

namespace ondrel::ui {

// The document that is printed.
std::unique_ptr<QTextDocument> log_print_document(const QString& title, const QString& text);
// Prints on the printer as it is set up; false when the printer failed.
bool print_log(QPrinter& printer, const QString& title, const QString& text);
// Makes "PRINT" on the " Logs " page ask for a printer with the print dialog and print there.
void install_log_printer(QWidget* parent);

}  // namespace ondrel::ui
