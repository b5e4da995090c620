#include "firmware/ui/upgrade_firmware_panel.h"

#include "ui_pnlUpgradeFirmware.h"

namespace ondrel::ui {

UpgradeFirmwarePanel::UpgradeFirmwarePanel(QWidget* parent) : QWidget(parent) {
    Ui::pnlUpgradeFirmware layout;
    layout.setupUi(this);
}

}  // namespace ondrel::ui
