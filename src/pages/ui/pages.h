// The pages of the main window's page control, one small file each, made by their object names.
#pragma once

#include <QString>

#include "core/ops/app_context.h"

class QWidget;

namespace ondrel::ui {

// The page of that name (ViewModel::main_pages()), or nullptr when there is none.
QWidget* create_page(const QString& name, AppContext& ctx, QWidget* parent);

QWidget* make_main_page(AppContext& ctx, QWidget* parent);
QWidget* make_general_page(AppContext& ctx, QWidget* parent);
QWidget* make_counties_page(AppContext& ctx, QWidget* parent);
QWidget* make_eas_page(AppContext& ctx, QWidget* parent);
QWidget* make_radios_page(AppContext& ctx, QWidget* parent);
QWidget* make_audio_page(AppContext& ctx, QWidget* parent);
QWidget* make_users_page(AppContext& ctx, QWidget* parent);
QWidget* make_eac_page(AppContext& ctx, QWidget* parent);
QWidget* make_ip_switch_page(AppContext& ctx, QWidget* parent);
QWidget* make_scte18_page(AppContext& ctx, QWidget* parent);
QWidget* make_snmp_page(AppContext& ctx, QWidget* parent);
QWidget* make_prismet_page(AppContext& ctx, QWidget* parent);
QWidget* make_logs_page(AppContext& ctx, QWidget* parent);
QWidget* make_utilities_page(AppContext& ctx, QWidget* parent);
QWidget* make_debug_page(AppContext& ctx, QWidget* parent);

}  // namespace ondrel::ui
