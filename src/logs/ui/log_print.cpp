/*
 * Builds a printable rich-text document from a log's title and text and sends it to a printer.
 * install_log_printer registers a callback that first asks for a printer through the print dialog.
 * print_log then names the job, prints the document from log_print_document, and judges success by
 * the printer's state afterwards.
 */
#include "logs/ui/log_print.h"

#include <QFontDatabase>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "logs/ops/log_ops.h"

namespace ondrel::ui {

std::unique_ptr<QTextDocument> log_print_document(const QString& title, const QString& text) {
    auto doc = std::make_unique<QTextDocument>();
    QFont body = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    body.setPointSize(9);
    doc->setDefaultFont(body);
    QTextCursor cursor(doc.get());
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setFontPointSize(11);
    cursor.insertText(title, heading);
    QTextBlockFormat gap;
    gap.setBottomMargin(8);
    // The margin is merged into the title's block before the next block starts, so the 8-point gap
    // sits only under the title.
    cursor.mergeBlockFormat(gap);
    cursor.insertBlock(QTextBlockFormat());
    // An empty character format stops the log text from taking the bold 11-point heading format,
    // so it falls back to the document's 9-point fixed font.
    cursor.insertText(text, QTextCharFormat());
    return doc;
}

bool print_log(QPrinter& printer, const QString& title, const QString& text) {
    printer.setDocName(title);
    log_print_document(title, text)->print(&printer);
    return printer.printerState() != QPrinter::Error;
}

void install_log_printer(QWidget* parent) {
    set_log_printer([parent](const QString& title, const QString& text) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(title);
        // Cancelling the dialog counts as not printed, so the callback returns false without
        // printing anything.
        if (dialog.exec() != QDialog::Accepted) return false;
        return print_log(printer, title, text);
    });
}

}  // namespace ondrel::ui
