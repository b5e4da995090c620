// Twnd_ipdev_cfg_gui: the editor dialog of the network devices (EAC servers, SCTE-18 recipients with
// their descriptors, exceptions and locations, SNMP trap servers, IP switches, Prismet devices). Each
// panel is laid out in a file of its own (ipdev_*.ui); the list editors open one panel at a time and wait
// for its accept button's Tag. The dialog shows while its component is Visible, and closing it is the
// open panel's cancel.
#pragma once

#include <QDialog>

#include "core/ops/app_context.h"

namespace ondrel::ui {

class IpdevEditorDialog : public QDialog {
    Q_OBJECT
public:
    IpdevEditorDialog(AppContext& ctx, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void cancel_open_panel();
};

}  // namespace ondrel::ui
