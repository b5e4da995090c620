// Tondrel_dialog_wnd: the message dialog with its wait text, "CANCEL", the busy panel and the site panel.
#pragma once

#include <QDialog>

class QListWidget;

#include "core/ops/app_context.h"

namespace ondrel::ui {

class MessageDialog : public QDialog {
    Q_OBJECT
public:
    MessageDialog(AppContext& ctx, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    AppContext& ctx_;
    QListWidget* list_ = nullptr;
};

}  // namespace ondrel::ui
