// The CAP alert sender: hands the connected unit a CAP-derived alert in three steps (the alert record
// on the command port, the English and Spanish audio streamed to its audio port, the start command).
//
// View-model components: the panel "panel_cap_debug" with "edit_cap_header", "edit_cap_call_sign",
// "memo_cap_text", "memo_cap_spanish_text", "edit_cap_audio", "edit_cap_spanish_audio",
// "cb_cap_must_carry", "cb_loop_ean_audio", "btn_send_cap_msg", "btn_load_cap_message", "btn_open_cap_debug",
// "btn_close_cap_debug"; "cboAudioSection", "pgcMain", "mmoRXtx" and the busy panel.
#pragma once

#include <QString>

#include "alerts/cap_record.h"
#include "core/ops/app_context.h"
#include "pages/ops/audio_upload.h"

namespace ondrel {

// What a send needs: the alert's texts and flags, and the converted audio files (empty: none).
struct CapSendPlan {
    CapAlert alert;
    QString english_raw;
    QString spanish_raw;
};

// The audio files of a plan as they would be sent: a file under 32,000 bytes is not used, at most
// 1,920,000 bytes are; no Spanish audio with a looped English one.
struct CapAudioLengths {
    std::uint32_t english = 0;
    std::uint32_t spanish = 0;
};
CapAudioLengths cap_audio_lengths(const CapSendPlan& plan);

// How long an audio stream waits for the unit to take the next block before it is given up as stalled
// (tests shorten it).
int& cap_stream_stall_ms();

// Converts audio for an alert while the busy dialog shows "Converting Audio File": a WAV file the
// operator chose, with the checks and questions of the audio upload, or the audio a message carries
// (from_message, any format the converter reads). Empty after a message when it cannot be used.
std::optional<ConvertedAudio> convert_cap_audio(AppContext& ctx, const QString& file, bool from_message);

// Sends the alert (click_send_cap_msg's work); true when the unit started it.
bool send_cap_alert(AppContext& ctx, CapSendPlan plan);

// The panel's handlers.
void click_open_cap_debug(AppContext& ctx, bool show);
void click_select_cap_audio(AppContext& ctx, bool spanish, const QString& wav_path = {});
void click_make_cap_eas_header(AppContext& ctx);
void click_default_cap_text(AppContext& ctx, bool spanish);
bool click_send_cap_msg(AppContext& ctx);
// "Load CAP message…": fills the panel from a CAP message (asked for unless a path is given): the
// header with the panel's call sign, the texts, the must-carry flag and the message's audio. False,
// with the panel untouched, when the dialog or the not-live question is cancelled or the message is
// refused.
bool click_load_cap_message(AppContext& ctx, const QString& path = {});

void declare_cap_components(ViewModel& vm);
void bind_cap_panel(AppContext& ctx);

}  // namespace ondrel
