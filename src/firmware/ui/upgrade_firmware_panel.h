// The firmware upgrade panel as the Utilities page places it: its layout (pnlUpgradeFirmware.ui) set up
// on itself, so the page binds its named widgets like any other.
#pragma once

#include <QWidget>

namespace ondrel::ui {

class UpgradeFirmwarePanel : public QWidget {
    Q_OBJECT
public:
    explicit UpgradeFirmwarePanel(QWidget* parent = nullptr);
};

}  // namespace ondrel::ui

using ondrel::ui::UpgradeFirmwarePanel;
