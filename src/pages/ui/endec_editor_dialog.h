// Twnd_endec_cfg_gui: the editor dialog of counties, EAS events and user accounts. The list editors open
// one of its panels and wait for the accept button's Tag; the dialog shows while its component is
// Visible, and closing it is the panel's cancel.
#pragma once

#include <QDialog>

#include "core/ops/app_context.h"

namespace ondrel::ui {

inline const QString kEndecEditorCaption = "Encoder/Decoder Configuration";

class EndecEditorDialog : public QDialog {
    Q_OBJECT
public:
    EndecEditorDialog(AppContext& ctx, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void cancel_open_panel();

    AppContext& ctx_;
};

}  // namespace ondrel::ui
