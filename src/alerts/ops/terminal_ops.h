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
#include <optional>
#include <string>

#include "alerts/alert_commands.h"
#include "core/ops/app_context.h"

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

// A query or test of the service tables: the item (an index into kQueryItems or kTestItems) and the
// numbers and text it takes.
struct ServiceRequest {
    std::size_t item = 0;
    alert_cmd::ServiceInputs inputs;
};
// "Query" (btnQRY) and "TEST" (btnTesting). True when the unit replied; the unit's text answer goes to
// answer when given. An item outside its table sends nothing.
bool run_service_query(AppContext& ctx, const ServiceRequest& request, QString* answer = nullptr);
bool run_service_test(AppContext& ctx, const ServiceRequest& request, QString* answer = nullptr);
// The request the page's controls hold (the query or the test list's item); none without an item.
std::optional<ServiceRequest> shown_query_request(AppContext& ctx);
std::optional<ServiceRequest> shown_test_request(AppContext& ctx);

// The one-shot debug commands, without log-on: "Reset" (over serial the text reset first), "Boot
// Loader", "INIT AFLASH" (first_init: "FIRST AFLASH INIT" checked).
void debug_reset(AppContext& ctx);
void debug_boot_loader(AppContext& ctx);
void debug_init_audio_flash(AppContext& ctx, bool first_init);

// The audio test: the message (0..3 of kAudioTestMessages) and the outputs (bit n: the n-th of
// test_output_items()).
struct AudioTestRequest {
    int message = 0;
    std::uint32_t outputs = 0;
};
// "Audio Test" opens the panel; "Test Audio" starts a test, or stops the one that runs; "Close" stops
// a test that runs and closes the panel. True unless a command failed.
void open_audio_test(AppContext& ctx);
bool press_audio_test(AppContext& ctx, const AudioTestRequest& request);
bool close_audio_test(AppContext& ctx);
AudioTestRequest shown_audio_test_request(AppContext& ctx);

// The character generator test.
struct CgTestRequest {
    alert_cmd::CgMode mode = alert_cmd::CgMode::AlignmentPage;
    bool attention_tone = false;
    alert_cmd::CgTarget target = alert_cmd::CgTarget::All;
    std::uint32_t outputs = 0;  // as AudioTestRequest's
    std::string text;           // at most kCgTextLimit characters are sent
};
// "CG Tests" opens the panel, "Test CGs" starts or stops, "Close" stops a running test and closes.
void open_cg_test(AppContext& ctx);
bool press_cg_test(AppContext& ctx, const CgTestRequest& request);
bool close_cg_test(AppContext& ctx);
CgTestRequest shown_cg_test_request(AppContext& ctx);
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
