// The operator seam answered with real message boxes and file dialogs.
#pragma once

#include <QWidget>

#include "core/ops/operator.h"

namespace ondrel::ui {

// Every answer opens a modal dialog over parent_ and blocks until the user responds.
class WidgetOperator : public Operator {
public:
    explicit WidgetOperator(QWidget* parent) : parent_(parent) {}
    void message(const QString& text, const QString& title, Icon icon) override;
    bool ask_ok_cancel(const QString& text, const QString& title) override;
    bool ask_yes_no(const QString& text, const QString& title) override;
    bool ask_yes_no_default_yes(const QString& text, const QString& title) override;
    QString choose_open_file(const QString& title, const QString& filter, const QString& folder) override;
    QString choose_save_file(const QString& title, const QString& filter, const QString& folder) override;

private:
    // Not owned. Passed as the parent of every message box and file dialog.
    QWidget* parent_;
};

}  // namespace ondrel::ui
