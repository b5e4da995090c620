// The encoder utility of the Utilities tab, its abort and reset buttons, and the tone, playback and
// record controls of the Audio tab: the components, and the handlers that read them into the requests
// of encoder_actions.h, one short exchange with the unit per press.
//
// View-model components: the panel "pnlEncoder" with "cboEncode" (the events), "cblist_encode_fips"
// (the site's counties; checked items in selected(), the entry just clicked in ItemIndex, the county
// part of the header in the dynamic property "CountyPart"), "spnDurHr", "spnDurMin", "mmoEncHdr" (the
// header), "mmoEncReading" (its plain-language reading), "btnEncUp", "btnEOMencode", "btnEncoder",
// "btnExitEncoder"; the Utilities tab's "btnAbort", "btnReset"; the Audio tab's "cbxAudioTone",
// "spdPlayTone", "cboAudioSection", "cboRECsrc" (its code in AudioControls), "spdPlayAudio",
// "spdRecordAudio" (toggles: Checked while down), "cbActivateAudioSwitch".
#pragma once

#include <QString>
#include <QStringList>

#include "alerts/ops/encoder_actions.h"
#include "core/ops/app_context.h"

namespace ondrel {

// Every component these controls own.
const QStringList& encoder_components();

// Declares the components, gives them their captions, items and defaults, fills the county list
// from the site's configuration and connects the handlers.
void bind_encoder_controls(AppContext& ctx);
// Fills the event list `cboEncode` and selects the weekly test (set-up of the pages does it too).
void fill_encoder_event_list(AppContext& ctx);
// Refills the county list from the site's configuration (after a site switch or a retrieve).
void refresh_encoder_counties(AppContext& ctx);

// "Encoder" and "Close\r\nEncoder" (btnEncoderClick): shows the panel with the site's counties, or
// hides it.
void open_encoder(AppContext& ctx);
void close_encoder(AppContext& ctx);
// The event or the duration changed (clickEncoderCfg): rebuilds the header.
void click_encoder_cfg(AppContext& ctx);
// A county was checked or unchecked.
void click_encoder_co(AppContext& ctx);
// The record source changed (cboRECsrcChange).
void cbo_rec_src_change(AppContext& ctx);

// What the Audio tab's controls remember between presses: the unit's code for the record source
// chosen last (a choice the unit has no code for keeps the previous one).
struct AudioControls {
    int record_source_code = 0;
};
AudioControls& audio_controls(AppContext& ctx);

// The requests as the panel and the Audio tab hold them now; the buttons' handlers send these
// (encoder_actions.h), a toggle starting when its press put it down and stopping when it put it up.
AlertRequest shown_alert_request(AppContext& ctx);
bool shown_switches(AppContext& ctx);
ToneRequest shown_tone_request(AppContext& ctx);
PlaybackRequest shown_playback_request(AppContext& ctx);
RecordRequest shown_record_request(AppContext& ctx);

// The header as the panel holds it now.
QString encoder_header(AppContext& ctx);

}  // namespace ondrel
