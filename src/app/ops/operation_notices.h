// What the status bar tells the operator beside the operation panels: a short, timed note after an
// operation on the unit worked ("Configuration programmed into Demo Unit — 14:32:05"), and the state of
// the link (not connected, connecting, connected over TCP, serial or modem, unit in its boot loader).
//
// Components: "status_notice" (Caption: the note, empty when none) and "status_link" (Caption: the link
// state; Tag 0 not connected, 1 connecting, 2 connected, 3 boot loader).
#pragma once

#include <QString>

#include "core/ops/app_context.h"

namespace ondrel {

// How long a note stays, in milliseconds.
inline constexpr int kStatusNoticeMs = 15000;

// Watches the operation buttons: a click whose handlers ran without a failure message, a warning or a
// declined question leaves its note. Wraps ctx.op to see what the operator was told, so it runs after
// the operator is set; the link indicator follows the connection's state (and the status bar and the
// page control).
void watch_operations(AppContext& ctx);

// The note for a finished operation, with the time.
void show_status_notice(AppContext& ctx, const QString& text);

// The link state as the indicator shows it, with its Tag (see above).
QString link_state_text(AppContext& ctx, int* state = nullptr);

}  // namespace ondrel
