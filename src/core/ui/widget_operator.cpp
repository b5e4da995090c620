/*
 * Answers each Operator call with a modal QMessageBox or QFileDialog parented to the stored
 * widget. File filters written with '|' separators are translated into Qt's filter syntax first.
 */
#include "core/ui/widget_operator.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ondrel::ui {
namespace {

// The operations give filters as "Text File|*.txt|Any File|*.*"; Qt wants "Text File (*.txt);;Any File (*.*)".
QString qt_filter(const QString& filter) {
    // Text without a '|' is passed through unchanged, as a filter already in Qt form.
    if (!filter.contains('|')) return filter;
    QStringList parts = filter.split('|');
    QStringList out;
    // Parts are read in (description, patterns) pairs, and an unpaired trailing description is
    // dropped. Each ';' inside a pattern list becomes a space. Example: "Images|*.png;*.jpg" gives
    // "Images (*.png *.jpg)".
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

}  // namespace

// Any icon other than Warning or Error gets an information box.
void WidgetOperator::message(const QString& text, const QString& title, Icon icon) {
    switch (icon) {
        case Icon::Warning: QMessageBox::warning(parent_, title, text); break;
        case Icon::Error: QMessageBox::critical(parent_, title, text); break;
        default: QMessageBox::information(parent_, title, text); break;
    }
}

// Cancel is the default button, so just pressing Enter answers false.
bool WidgetOperator::ask_ok_cancel(const QString& text, const QString& title) {
    return QMessageBox::question(parent_, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

bool WidgetOperator::ask_yes_no(const QString& text, const QString& title) {
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

// Same as ask_yes_no, except that Yes is the default button, so pressing Enter answers true.
bool WidgetOperator::ask_yes_no_default_yes(const QString& text, const QString& title) {
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

// Cancelling the dialog returns an empty string.
QString WidgetOperator::choose_open_file(const QString& title, const QString& filter, const QString& folder) {
    return QFileDialog::getOpenFileName(parent_, title, folder, qt_filter(filter));
}

QString WidgetOperator::choose_save_file(const QString& title, const QString& filter, const QString& folder) {
    return QFileDialog::getSaveFileName(parent_, title, folder, qt_filter(filter));
}

}  // namespace ondrel::ui
