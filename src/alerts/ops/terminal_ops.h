// The service tools: the Debug tab's "Terminal" page (raw transmit, display boxes, Save Log, Clear
// Screen, the query and test tables, the one-shot debug commands), the Utilities tab's audio and
// character generator tests, and the Flash page's network card audio command.
//
// View-model components: "pnlTerminal", "pnlTermGUI", "mmoRXtx", "cbENterm", "cbTXdsp", "cbRXdsp",
// "cbTerm", "spnStartCode", "edTerm", "spnEndCode", "cboQRY", "btnQRY", "cboTest", "btnTesting",
// "spnTest", "btnEPreset", "btnBLdr", "btnEraseAmap", "cbAFLASHraw", "btnClearTerm", "btnSaveTerm",
// "btnTerm"; the audio test "pnlUtilA", "btnUtilA", "radAudioTest", "cbsATTLs" (checked outputs in
// selected()), "btnATest", "btnATestCancel"; the character generator test
// "pnlCGutil", "btnCGtests", "radCGtest", "edCGtest", "cbsCGtest", "cbTCGaudio", "cbxTCGadr",
// "cboCGhubSite" (hidden, "None"), "btnTestCG", "btnEXTcgs"; the network
// card audio command "combo_nic_audio_test", "spin_nic_audio_file", "btn_play_nic_audio".
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/ops/app_context.h"

namespace ondrel {

const QStringList& terminal_components();
// Declares the components, gives them their captions, items, ranges and defaults, and connects the
// handlers.
void bind_terminal_page(AppContext& ctx);

// "TRANSMIT": sends the text on the open serial link; true when something was sent.
// Nothing is sent when the text is empty or no serial link is open (it opens no port of its own).
bool btn_term_click(AppContext& ctx);
// "Clear Screen": empties the terminal and whatever else registered to be cleared with it (the
// S-record list of the Flash page).
void btn_clear_term_click(AppContext& ctx);
void on_terminal_cleared(std::function<void(AppContext&)> clear);
// "Save Log": true when the terminal's lines were written to the chosen file.
bool btn_save_term_click(AppContext& ctx);
// "Display Terminal", and "Display Transmit" / "Display Receive".
void cb_en_term_click(AppContext& ctx);
void cb_tx_dsp_click(AppContext& ctx);

// "Query" / "TEST"; sender "btnQRY" or "btnTesting". True when the unit replied; the
// unit's text answer goes to answer when given.
bool btn_qry_click(AppContext& ctx, const QString& sender, QString* answer = nullptr);
// "Reset", "Boot\r\nLoader", "INIT AFLASH" (click_debug_command); sender is the button's name.
void click_debug_command(AppContext& ctx, const QString& sender);

// The audio test: sender "btnUtilA" opens the panel, "btnATest" starts or stops a
// test, "btnATestCancel" closes it (stopping a test that runs). True unless a command failed.
bool btn_util_a_click(AppContext& ctx, const QString& sender);
// The character generator test: "btnCGtests", "btnTestCG", "btnEXTcgs".
bool btn_test_cg_click(AppContext& ctx, const QString& sender);
// The Utilities tab's tests the unit runs now: pressing a test's button again stops it.
struct RunningTests {
    bool audio = false;
    bool character_generator = false;
};
RunningTests& running_tests(AppContext& ctx);

// "GO" of the network card audio command (click_nic_audio_cmd): the reply code, or -101 when none
// came (also when nothing could be sent).
std::int32_t click_nic_audio_cmd(AppContext& ctx);

}  // namespace ondrel
