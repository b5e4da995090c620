/*
 * Builds and runs the service tools of the terminal, utilities and flash pages. bind_terminal_page
 * fills the components and connects each click to a handler that takes the AppContext. Handlers
 * read the controls into request values through the shown_* functions and talk to the unit through
 * a UnitCommand, whose clean-up runs when it leaves scope. Reply text is appended to the terminal
 * memo mmoRXtx. The audio and character generator tests share run_test, which flips a RunningTests
 * mark kept in the context's session state, so the same button starts and then stops a test.
 */
#include "alerts/ops/terminal_ops.h"

#include <QSaveFile>
#include <vector>

#include "alerts/alert_commands.h"
#include "alerts/ops/unit_command.h"
#include "core/ops/qt_text.h"
#include "core/ops/session_state.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"

namespace ondrel {
namespace {

using namespace alert_cmd;

using text::latin1::q;
using text::latin1::s;

// Time-out for a TRANSMIT exchange on the serial link.
constexpr int kTerminalTimeoutMs = 5000;
constexpr int kDebugReplyTimeoutMs = 2000;
// Two minutes for an audio flash init, against two seconds for the other debug commands.
constexpr int kAflashInitTimeoutMs = 120000;
// The audio and character generator tests try twice; a test left running keeps outputs busy.
constexpr int kTestRetries = 1;
const QString kSaveTitle = "Save RS-232 Terminal Log";
const QString kSaveFilter = "Text File|*.txt";
constexpr std::string_view kTestFailedText = "An error occurred while trying to run the test";

// The hooks are created on first use and kept for the program's lifetime, shared by every context.
// Entries are only ever added, so a hook registered twice runs twice.
std::vector<std::function<void(AppContext&)>>& clear_hooks() {
    static std::vector<std::function<void(AppContext&)>> hooks;
    return hooks;
}

// Reads the whole line list and writes it back with the new lines at the end, so each call
// rewrites the memo.
void append_lines(AppContext& ctx, const QStringList& lines) {
    Component& memo = ctx.c("mmoRXtx");
    memo.setLines(memo.lines() + lines);
}

// A unit's text answer: its characters up to the first one outside 32..126.
QString reply_text(const Bytes& reply) {
    QString t;
    for (std::uint8_t b : reply) {
        // The first byte outside the printable range ends the text. For the bytes 'O','K',0x0D,'X'
        // the result is "OK". A reply that is 0x06 alone gives an empty string, since 6 is below
        // 32.
        if (b < 32 || b > 126) break;
        t += QChar(b);
    }
    return t;
}

// The controls are read fresh on each call: the test number spin, the terminal text, then the
// start code and end code spins.
ServiceInputs service_inputs(AppContext& ctx) {
    return ServiceInputs{ctx.c("spnTest").position(), s(ctx.c("edTerm").text()), ctx.c("spnStartCode").position(),
                         ctx.c("spnEndCode").position()};
}

// An index of -1 leaves nothing selected; the output check lists start that way.
void set_items(Component& c, const QStringList& items, int index = 0) {
    c.setLines(items);
    c.setItemIndex(index);
}

template <std::size_t N>
QStringList items_of(const std::array<std::string_view, N>& a) {
    QStringList l;
    for (std::string_view x : a) l << q(x);
    return l;
}

// The checked outputs as row numbers, which output_mask turns into bits.
std::vector<int> checked_rows(const Component& list) {
    const QList<int> rows = list.selected();
    return std::vector<int>(rows.begin(), rows.end());
}

void spin(Component& c, int min, int max, int position) {
    c.setRange(min, max);
    c.setPosition(position);
}

// Which of the running tests a start or stop marks.
using RunningMark = bool RunningTests::*;

// Starts or stops a test on the unit; on success its running mark is set and the button shows what
// pressing it next does.
bool run_test(AppContext& ctx, RunningMark mark, Component& button, CommandCode code, const Bytes& payload,
              bool start, std::string_view start_caption, std::string_view failed_title) {
    // Uses the default log-on. The connection clean-up runs when unit goes out of scope, on every
    // return below.
    UnitCommand unit(ctx);
    if (!unit.ready()) return false;
    // A send that gets no reply shows the last reply code's message, or kTestFailedText when that
    // has none.
    if (!unit.send(code, payload, kTestRetries)) {
        unit.report_failure(kTestFailedText, failed_title);
        return false;
    }
    // The mark and caption change only on success. A failed stop therefore leaves the test marked
    // running and the button still reads "Stop Test".
    running_tests(ctx).*mark = start;
    // After a successful start the button reads "Stop Test". After a successful stop it returns to
    // start_caption, for example "Test Audio".
    button.setCaption(start ? "Stop Test" : q(start_caption));
    return true;
}

}  // namespace

// Built once; bind_terminal_page declares exactly these names.
const QStringList& terminal_components() {
    static const QStringList names = {
        "pnlTerminal", "pnlTermGUI", "mmoRXtx", "cbENterm", "cbTXdsp", "cbRXdsp", "cbTerm", "spnStartCode", "edTerm",
        "spnEndCode", "cboQRY", "btnQRY", "cboTest", "btnTesting", "spnTest", "btnEPreset", "btnBLdr",
        "btnEraseAmap", "cbAFLASHraw", "btnClearTerm", "btnSaveTerm", "btnTerm",
        // Utilities: audio and character generator tests
        "pnlUtils", "pnlUtilA", "btnUtilA", "radAudioTest", "cbsATTLs", "btnATest", "btnATestCancel", "pnlCGutil",
        "btnCGtests", "radCGtest", "edCGtest", "cbsCGtest", "cbTCGaudio", "cbxTCGadr", "cboCGhubSite", "btnTestCG",
        "btnEXTcgs",
        // Flash page: network card audio
        "combo_nic_audio_test", "spin_nic_audio_file", "btn_play_nic_audio"};
    return names;
}

void bind_terminal_page(AppContext& ctx) {
    // Declaring comes first; every ctx.c call below reaches one of these names.
    ctx.vm.declare(terminal_components());
    ctx.c("mmoRXtx").setProperty("ReadOnly", true);
    ctx.c("mmoRXtx").setProperty("Hint", "Displays data received from the RS-232 port");
    ctx.c("cbENterm").setCaption("Display Terminal");
    ctx.c("cbTXdsp").setCaption("Display Transmit");
    ctx.c("cbRXdsp").setCaption("Display Receive");
    // Start code 0..255 with default 1, end code 0..255 with default 4; the hint states that 0 is
    // ignored.
    spin(ctx.c("spnStartCode"), 0, 255, 1);
    ctx.c("spnStartCode").setProperty("Hint", "0 will be ignored");
    spin(ctx.c("spnEndCode"), 0, 255, 4);
    spin(ctx.c("spnTest"), 0, 8192, 0);
    set_items(ctx.c("cboQRY"), items_of(kQueryItems));
    set_items(ctx.c("cboTest"), items_of(kTestItems));
    ctx.c("btnQRY").setCaption("Query");
    ctx.c("btnTesting").setCaption("TEST");
    ctx.c("btnEPreset").setCaption("Reset");
    ctx.c("btnBLdr").setCaption("Boot\r\nLoader");
    ctx.c("btnEraseAmap").setCaption("INIT AFLASH");
    ctx.c("cbAFLASHraw").setCaption("FIRST AFLASH INIT");
    ctx.c("btnClearTerm").setCaption("Clear Screen");
    ctx.c("btnSaveTerm").setCaption("Save Log");
    ctx.c("btnTerm").setCaption("TRANSMIT");

    // One output list feeds both the audio and the CG check lists. Index -1 leaves every output
    // unchecked at start.
    QStringList outputs;
    for (const std::string& o : test_output_items()) outputs << q(o);
    ctx.c("pnlUtilA").setCaption("Audio Test");
    ctx.c("pnlUtilA").setVisible(false);
    ctx.c("radAudioTest").setCaption("  Audio Message  ");
    set_items(ctx.c("radAudioTest"), items_of(kAudioTestMessages));
    ctx.c("cbsATTLs").setMultiSelect(true);
    set_items(ctx.c("cbsATTLs"), outputs, -1);
    ctx.c("btnATest").setCaption("Test Audio");
    ctx.c("btnATestCancel").setCaption("Close");
    ctx.c("pnlCGutil").setCaption("Character Generator Test Utility");
    ctx.c("pnlCGutil").setVisible(false);
    ctx.c("radCGtest").setCaption("  CG Display Mode  ");
    set_items(ctx.c("radCGtest"), items_of(kCgModeItems));
    ctx.c("edCGtest").setText("CG Test");
    // The edit's limit equals kCgTextLimit. press_cg_test also cuts to this limit, for requests
    // that do not come from the edit.
    ctx.c("edCGtest").setProperty("MaxLength", static_cast<int>(kCgTextLimit));
    ctx.c("cbsCGtest").setMultiSelect(true);
    set_items(ctx.c("cbsCGtest"), outputs, -1);
    ctx.c("cbTCGaudio").setCaption("Play Attention Tone");
    set_items(ctx.c("cbxTCGadr"), items_of(kCgTargetItems));
    set_items(ctx.c("cboCGhubSite"), {"None"});
    ctx.c("cboCGhubSite").setVisible(false);
    ctx.c("btnTestCG").setCaption("Test CGs");
    ctx.c("btnEXTcgs").setCaption("Close");
    QStringList nic;
    for (const NicAudioItem& i : kNicAudioItems) nic << q(i.item);
    set_items(ctx.c("combo_nic_audio_test"), nic);
    // The network card audio file number runs 0..5 and starts at 1.
    spin(ctx.c("spin_nic_audio_file"), 0, 5, 1);
    ctx.c("btn_play_nic_audio").setCaption("GO");

    // Handlers reach the context through this raw pointer, so ctx must outlive the components'
    // connections. Each connection uses its component as context and ends with it.
    AppContext* c = &ctx;
    auto on_click = [&](const char* name, std::function<void(AppContext&)> handler) {
        Component* comp = &ctx.c(name);
        QObject::connect(comp, &Component::clicked, comp, [c, handler] { handler(*c); });
    };
    // The lambdas drop the bool results so the handlers fit void(AppContext&).
    on_click("btnTerm", [](AppContext& x) { btn_term_click(x); });
    on_click("btnClearTerm", btn_clear_term_click);
    on_click("btnSaveTerm", [](AppContext& x) { btn_save_term_click(x); });
    on_click("cbENterm", cb_en_term_click);
    on_click("cbTXdsp", cb_tx_dsp_click);
    // Both display boxes share one handler, which keeps "Display Terminal" checked while either is
    // on.
    on_click("cbRXdsp", cb_tx_dsp_click);
    on_click("btnQRY", [](AppContext& x) {
        // With no query selected (index -1) nothing is sent.
        if (auto request = shown_query_request(x)) run_service_query(x, *request);
    });
    on_click("btnTesting", [](AppContext& x) {
        if (auto request = shown_test_request(x)) run_service_test(x, *request);
    });
    on_click("btnEPreset", debug_reset);
    on_click("btnBLdr", debug_boot_loader);
    // The FIRST AFLASH INIT box is read at click time and picks which init command goes out.
    on_click("btnEraseAmap", [](AppContext& x) { debug_init_audio_flash(x, x.c("cbAFLASHraw").checked()); });
    on_click("btnUtilA", open_audio_test);
    on_click("btnATest", [](AppContext& x) { press_audio_test(x, shown_audio_test_request(x)); });
    on_click("btnATestCancel", [](AppContext& x) { close_audio_test(x); });
    on_click("btnCGtests", open_cg_test);
    on_click("btnTestCG", [](AppContext& x) { press_cg_test(x, shown_cg_test_request(x)); });
    on_click("btnEXTcgs", [](AppContext& x) { close_cg_test(x); });
    on_click("btn_play_nic_audio", [](AppContext& x) { click_nic_audio_cmd(x); });
}

bool btn_term_click(AppContext& ctx) {
    // The text to send comes from both code spins and the edit's text.
    const std::string text = terminal_transmit_text(ctx.c("spnStartCode").position(), s(ctx.c("edTerm").text()),
                                                    ctx.c("spnEndCode").position());
    // The text goes out on the link that is open, never on a port opened for it: on a TCP site a serial
    // port of the PC may lead to another device altogether. Without an open serial link nothing is sent.
    if (text.empty() || !serial_is_open(ctx)) return false;
    Bytes reply;
    // The reply is read into a local and discarded. The result is true once the exchange was
    // attempted, whatever came back.
    text_exchange(ctx, Bytes(text.begin(), text.end()), 0, reply, kTerminalTimeoutMs);
    return true;
}

// Hooks run in the order they were registered.
void on_terminal_cleared(std::function<void(AppContext&)> clear) { clear_hooks().push_back(std::move(clear)); }

void btn_clear_term_click(AppContext& ctx) {
    // The memo is emptied before the hooks run.
    ctx.c("mmoRXtx").setLines({});
    for (const auto& clear : clear_hooks()) clear(ctx);
}

bool btn_save_term_click(AppContext& ctx) {
    // Without an operator no file can be chosen, so nothing is saved.
    if (!ctx.op) return false;
    const QString target = ctx.op->choose_save_file(kSaveTitle, kSaveFilter, q(ctx.folders.logs_folder));
    // An empty path from the file chooser returns false without any message.
    if (target.isEmpty()) return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile out(target);
    // Lines are joined with CRLF and encoded in the local 8-bit encoding; the last line gets no
    // line end.
    const QByteArray text = ctx.c("mmoRXtx").lines().join("\r\n").toLocal8Bit();
    // The size check catches a partial write before commit runs.
    const bool saved = out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
    if (!saved) ctx.op->message("The log could not be saved to\n" + target, "Save Error", Operator::Icon::Error);
    return saved;
}

void cb_en_term_click(AppContext& ctx) {
    // The master box sets both display boxes and cbTerm to its own state.
    const bool on = ctx.c("cbENterm").checked();
    ctx.c("cbTXdsp").setChecked(on);
    ctx.c("cbRXdsp").setChecked(on);
    ctx.c("cbTerm").setChecked(on);
}

void cb_tx_dsp_click(AppContext& ctx) {
    // The master box is checked when either display box is. cbTerm is left as it is.
    ctx.c("cbENterm").setChecked(ctx.c("cbTXdsp").checked() || ctx.c("cbRXdsp").checked());
}

namespace {

bool run_service(AppContext& ctx, const ServiceRequest& request, bool query, QString* answer_out) {
    // The item is checked against its own table. With five query items, item 5 returns false and
    // sends nothing.
    const std::size_t count = query ? kQueryItems.size() : kTestItems.size();
    if (request.item >= count) return false;
    const std::size_t item = request.item;
    const CommandWithPayload command =
        query ? query_command(item, request.inputs) : test_command(item, request.inputs);
    // Queries never log on; a test logs on only when test_needs_log_on says so for its item.
    UnitCommand unit(ctx, !query && test_needs_log_on(item) ? UnitCommand::WithLogOn : UnitCommand::NoLogOn);
    if (!unit.ready()) return false;
    const bool ok = unit.send(command.code, command.payload);
    // The answer is taken even when send failed and is handed to the caller either way.
    const QString answer = reply_text(unit.reply());
    if (answer_out) *answer_out = answer;
    // Two query items, matched by their table text, also print their answer to the terminal; the
    // GPI status goes between two 46-dash rules.
    if (query && kQueryItems[item] == "Audio File Info") append_lines(ctx, {"Audio File --> " + answer});
    if (query && kQueryItems[item] == "Query GPI Board") {
        const QString rule(46, '-');
        append_lines(ctx, {rule, "GPI Board Status: " + answer, rule});
    }
    return ok;
}

std::optional<ServiceRequest> shown_service_request(AppContext& ctx, const char* list) {
    // A list with no selection gives no request. The inputs are read at the same moment as the
    // index.
    const int index = ctx.c(list).itemIndex();
    if (index < 0) return std::nullopt;
    return ServiceRequest{static_cast<std::size_t>(index), service_inputs(ctx)};
}

void debug_command(AppContext& ctx, CommandCode code, int timeout_ms, bool text_reset_first) {
    // Debug commands run without log-on, with no retry and an empty payload. Their result is not
    // checked and no failure message is shown.
    UnitCommand unit(ctx, UnitCommand::NoLogOn);
    if (!unit.ready()) return;
    // The text reset goes out only on a link that is not TCP, and before the binary command.
    if (text_reset_first && !ctx.state.link.is_tcp()) send_serial_reset_text(ctx);
    unit.send(code, {}, 0, timeout_ms);
}

}  // namespace

bool run_service_query(AppContext& ctx, const ServiceRequest& request, QString* answer) {
    return run_service(ctx, request, true, answer);
}

bool run_service_test(AppContext& ctx, const ServiceRequest& request, QString* answer) {
    return run_service(ctx, request, false, answer);
}

std::optional<ServiceRequest> shown_query_request(AppContext& ctx) { return shown_service_request(ctx, "cboQRY"); }
std::optional<ServiceRequest> shown_test_request(AppContext& ctx) { return shown_service_request(ctx, "cboTest"); }

void debug_reset(AppContext& ctx) { debug_command(ctx, kReset, kDebugReplyTimeoutMs, true); }
void debug_boot_loader(AppContext& ctx) { debug_command(ctx, kBootLoader, kDebugReplyTimeoutMs, false); }
void debug_init_audio_flash(AppContext& ctx, bool first_init) {
    debug_command(ctx, first_init ? kAflashFirstInit : kAflashInit, kAflashInitTimeoutMs, false);
}

void open_audio_test(AppContext& ctx) {
    // Opening only resets the running mark and caption, with nothing sent, so the first press
    // starts a test.
    Component& button = ctx.c("btnATest");
    running_tests(ctx).audio = false;
    button.setCaption("Test Audio");
    ctx.c("pnlUtilA").setVisible(true);
}

bool press_audio_test(AppContext& ctx, const AudioTestRequest& request) {
    Component& button = ctx.c("btnATest");
    // A press stops the test when it is marked running, and otherwise starts one with the chosen
    // message and outputs.
    if (running_tests(ctx).audio)
        return run_test(ctx, &RunningTests::audio, button, kAudioTest, audio_test_stop_payload(), false, "Test Audio",
                        "Test Audio Failed");
    return run_test(ctx, &RunningTests::audio, button, kAudioTest,
                    audio_test_start_payload(request.message, request.outputs), true, "Test Audio", "Test Audio Failed");
}

bool close_audio_test(AppContext& ctx) {
    Component& button = ctx.c("btnATest");
    // Nothing to stop counts as success.
    bool ok = true;
    if (running_tests(ctx).audio)
        ok = run_test(ctx, &RunningTests::audio, button, kAudioTest, audio_test_stop_payload(), false, "Test Audio",
                      "Test Audio Failed");
    // The panel is hidden even when the stop failed; the mark then stays set.
    ctx.c("pnlUtilA").setVisible(false);
    return ok;
}

AudioTestRequest shown_audio_test_request(AppContext& ctx) {
    // No selected message (index -1) becomes message 0.
    return AudioTestRequest{std::max(0, ctx.c("radAudioTest").itemIndex()),
                            output_mask(checked_rows(ctx.c("cbsATTLs")))};
}

void open_cg_test(AppContext& ctx) {
    Component& button = ctx.c("btnTestCG");
    running_tests(ctx).character_generator = false;
    button.setCaption("Test CGs");
    ctx.c("pnlCGutil").setVisible(true);
}

bool press_cg_test(AppContext& ctx, const CgTestRequest& r) {
    Component& button = ctx.c("btnTestCG");
    if (running_tests(ctx).character_generator)
        return run_test(ctx, &RunningTests::character_generator, button, kCgTest, cg_test_stop_payload(), false,
                        "Test CGs", "Test CG Failed");
    // Text longer than kCgTextLimit is cut before it goes into the payload.
    const std::string text = r.text.substr(0, kCgTextLimit);
    return run_test(ctx, &RunningTests::character_generator, button, kCgTest,
                    cg_test_start_payload(r.mode, r.attention_tone, r.target, r.outputs, text), true, "Test CGs",
                    "Test CG Failed");
}

bool close_cg_test(AppContext& ctx) {
    Component& button = ctx.c("btnTestCG");
    bool ok = true;
    if (running_tests(ctx).character_generator)
        ok = run_test(ctx, &RunningTests::character_generator, button, kCgTest, cg_test_stop_payload(), false,
                      "Test CGs", "Test CG Failed");
    ctx.c("pnlCGutil").setVisible(false);
    return ok;
}

CgTestRequest shown_cg_test_request(AppContext& ctx) {
    CgTestRequest r;
    // The index is clamped to 0..2 and then raised by one. An index of -1 gives mode 1, and an
    // index of 5 gives mode 3.
    r.mode = static_cast<CgMode>(std::clamp(ctx.c("radCGtest").itemIndex(), 0, 2) + 1);
    r.attention_tone = ctx.c("cbTCGaudio").checked();
    // The target index is clamped to 0..2 and used without an offset.
    r.target = static_cast<CgTarget>(std::clamp(ctx.c("cbxTCGadr").itemIndex(), 0, 2));
    r.outputs = output_mask(checked_rows(ctx.c("cbsCGtest")));
    r.text = s(ctx.c("edCGtest").text());
    return r;
}

RunningTests& running_tests(AppContext& ctx) { return session_state<RunningTests>(ctx); }

std::int32_t click_nic_audio_cmd(AppContext& ctx) {
    // This command goes only over TCP. On any other link the operator, when there is one, gets a
    // warning and the result is kReplyNoReply.
    if (!ctx.state.link.is_tcp()) {
        if (ctx.op)
            ctx.op->message("Select Ethernet Communications and then try again", "NIC Audio Command",
                            Operator::Icon::Warning);
        return kReplyNoReply;
    }
    // An out-of-range selection is clamped into the table. No selection (-1) picks the first item.
    const int index = std::clamp(ctx.c("combo_nic_audio_test").itemIndex(), 0, static_cast<int>(kNicAudioItems.size()) - 1);
    const NicAudioItem& item = kNicAudioItems[static_cast<std::size_t>(index)];
    const int shown = ctx.c("spin_nic_audio_file").position();
    // Logs on, and adds "Uploading Data" to the busy text.
    UnitCommand unit(ctx, UnitCommand::WithLogOn, q(kWaitText) + "\nUploading Data");
    if (!unit.ready()) return kReplyNoReply;
    Bytes reply;
    // The frame carries the item's code, the payload for the chosen file and the unit's session
    // number.
    const std::int32_t code =
        send_command_code(ctx, build_binary_frame(item.code, nic_audio_payload(nic_audio_file(item, shown)),
                                                  static_cast<std::uint32_t>(unit.session()), 0),
                          reply, 0, kReplyNoReply, 0);
    // The result line is appended for every code, failures included.
    append_lines(ctx, {q(nic_audio_line(item, shown, code))});
    return code;
}

}  // namespace ondrel
