// The working state shared by the transfer operations: the busy dialog with its progress bar and
// "ABORT" button, the command exchange with the step's failure report, and the changed-notice panel.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "core/ops/app_context.h"
#include "core/ops/busy_panel.h"
#include "config/bytes.h"
#include "link/command_codes.h"

namespace ondrel::xfer {

class TransferRun {
public:
    explicit TransferRun(AppContext& c) : ctx(c) {}
    TransferRun(const TransferRun&) = delete;
    TransferRun& operator=(const TransferRun&) = delete;

    AppContext& ctx;
    bool network_path = false;
    bool old_firmware = false;
    std::int32_t session = 0;

    // The abort flag of the busy panel; never set while the panel is not shown.
    bool aborted() const;
    void set_abort();
    // The busy panel's progress bar: maximum, position 1.
    void start_progress(int maximum);
    void step_progress();
    void progress_to_max();
    // Shows the busy panel with the "ABORT" button (and "Enable Terminal" only with the Debug tab) and
    // empties the terminal window; the page control is the unit operation's.
    void show_busy(const QString& text);
    void hide_busy();

    // One exchange with one retry and the default time-out: the reply (empty on failure). With
    // modem_resend, a step that received nothing over a modem link is sent once more.
    Bytes ask(CommandCode code, const Bytes& payload, std::uint32_t value, int scramble, std::int32_t lowest,
              bool modem_resend = false, int retries = 1, int timeout_ms = 0);
    // A failing step: the reply-code message for the last reply code, or the step's own text; with
    // abort the run stops. Every reported failure makes the run fail, also one that lets it go on.
    void fail(const QString& own_text, const QString& title, bool abort = true);
    int failures() const { return failures_; }
    // No step failed and the operator did not stop the run.
    bool succeeded() const { return failures_ == 0 && !aborted(); }

    // A block stored: its changed mark and the overall flag.
    void stored(ConfigBlock& block);
    bool stored_any() const { return stored_any_; }

    // The frame kind of an old unit's query: text frames on a text link, else plain binary.
    int old_frame_kind() const;
    // Makes the Debug tab the active page when it is visible.
    void activate_debug_tab();

private:
    std::optional<BusyPanel> busy_;
    bool stored_any_ = false;
    int failures_ = 0;
};

// The log-on of a unit operation that can decide on it only after connecting (old units are queried
// without a session; programming checks the configuration first). Declared after the UnitOperation,
// it logs off before the operation drops the link.
class SessionAfterConnect {
public:
    explicit SessionAfterConnect(AppContext& ctx) : ctx_(ctx) {}
    ~SessionAfterConnect();
    SessionAfterConnect(const SessionAfterConnect&) = delete;
    SessionAfterConnect& operator=(const SessionAfterConnect&) = delete;
    // Logs on with the main page's password; false when refused (the log-on reported it).
    bool log_on();
    std::int32_t session() const { return session_; }

private:
    AppContext& ctx_;
    std::int32_t session_ = 0;
};

// The data of a part image: the bytes behind its 8-byte header when the reply carries one.
ByteSpan image_data(const Bytes& reply, std::size_t data_length);

}  // namespace ondrel::xfer
