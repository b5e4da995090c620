// The run of the system-wide abort: up to three passes over the chosen units with growing time limits,
// each pass contacting its units concurrently; a unit reached in one pass is not contacted again.
#include <QStringList>
#include <algorithm>
#include <map>

#include "alerts/ops/abort_contacts.h"
#include "alerts/ops/abort_utility.h"
#include "config/ip_text.h"
#include "core/ops/event_pump.h"
#include "core/ops/qt_text.h"
#include "link/command_codes.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

constexpr CommandCode kAbortCommand = 0x10004;
const std::string kPendingMark = "ERR";

using text::local8::q;

bool usable(const AbortUnit& u) { return u.ip != 0 && u.port != 0; }

// Inserts a result at the top of the status window: an empty line, then the text.
void report_line(AppContext& ctx, const QString& text) {
    Component& memo = ctx.c("memo_abort_status");
    QStringList lines = memo.lines();
    lines.prepend(text);
    lines.prepend(QString());
    memo.setLines(lines);
}

QString unit_label(const AbortUnit& u) {
    return u.name.empty() ? "Encoder/Decoder at " + q(ip_to_text(u.ip)) : q(u.name);
}

QString contacting_text(const AbortUnit& u) {
    QString text = "Contacting Encoder/Decoder\n";
    if (!u.name.empty()) text += "(" + q(u.name) + ")\n";
    return text + "IP Address " + q(ip_to_text(u.ip));
}

// The entries [first, last] of the run, or false with the operator told why there are none.
bool choose_range(AppContext& ctx, std::size_t& first, std::size_t& last) {
    AbortList& list = abort_units(ctx).list;
    list.recount();
    bool found = false;
    if (ctx.c("radio_btns_abort_dev").itemIndex() == 1) {
        const int row = ctx.c("grid_endecs").itemIndex();
        if (row >= 0 && static_cast<std::size_t>(row) < list.count() && usable(list.unit(static_cast<std::size_t>(row)))) {
            first = last = static_cast<std::size_t>(row);
            found = true;
        }
    } else if (list.count() > 0) {
        first = 0;
        last = list.count() - 1;
        found = true;
    }
    if (!found && ctx.op) ctx.op->message(kNoUnitsSelectedMessage, kAbortUtilityTitle, Operator::Icon::Warning);
    return found;
}

}  // namespace

AbortRunLimits& abort_run_limits() {
    static AbortRunLimits limits;
    return limits;
}

bool run_system_wide_abort(AppContext& ctx, bool abort, std::size_t first, std::size_t last,
                           std::vector<AbortUnitResult>* results) {
    AppState& st = ctx.state;
    AbortList& list = abort_units(ctx).list;
    Component& dialog = ctx.c("Tondrel_dialog_wnd");
    Component& wait_text = ctx.c("lblWait");
    Component& cancel = ctx.c("btnEXT");

    ctx.c("pgcMain").setEnabled(false);
    click_disconnect(ctx);
    // The dialog's CANCEL sets cancel_requested on a TCP link; the operator's own transport choice comes
    // back when the run ends.
    const Transport had = st.link.transport;
    st.link.transport = Transport::Tcp;
    st.cancel_requested = false;
    st.session.ext_button_cancels_connect = true;
    wait_text.setCaption(kAbortContactingText);
    cancel.setCaption("CANCEL");
    cancel.setVisible(true);
    dialog.setVisible(true);

    const Bytes frame = abort ? build_binary_frame(kAbortCommand, {}, 0, 0) : build_binary_frame(cmd::kProbe, {}, 0, 0);

    // The range ends at the first entry without an address or port.
    std::vector<ContactTarget> range;
    for (std::size_t i = first; i <= last && i < list.count(); ++i) {
        const AbortUnit u = list.unit(i);
        if (!usable(u)) break;
        list.set_status(i, kPendingMark);
        range.push_back({i, u.ip, u.port});
    }

    std::map<std::size_t, AbortUnitResult> outcome;
    bool cancelled = false;
    const AbortRunLimits limits = abort_run_limits();
    for (int pass = 0; pass < 3 && !cancelled; ++pass) {
        std::vector<ContactTarget> pending;
        for (const ContactTarget& t : range)
            if (list.unit(t.index).status == kPendingMark) pending.push_back(t);
        if (pending.empty()) break;
        const bool last_pass = pass == 2;
        cancelled = !contact_units(
            pending, frame, abort_contact_limits(limits.pass_ms[pass]), limits.max_in_flight,
            [&] { return st.cancel_requested; },
            [&](const ContactTarget& t) { wait_text.setCaption(contacting_text(list.unit(t.index))); },
            [&](const ContactResult& r) {
                // A reply of 0 (the ping's) or above is the unit's contact; a negative code is its
                // refusal: the unit is tried again, and then reported with the refusal's text.
                const bool contacted = r.replied && r.reply_code >= 0;
                const QString refusal = r.replied && !contacted ? reply_message(ctx, r.reply_code) : QString();
                outcome[r.index] = AbortUnitResult{r.index, contacted, r.reply_code, r.replied, refusal};
                const AbortUnit u = list.unit(r.index);
                if (contacted) {
                    list.set_status(r.index, {});
                    report_line(ctx, kContactedLine + unit_label(u));
                } else if (last_pass) {
                    report_line(ctx, kFailedLine + unit_label(u) + (refusal.isEmpty() ? QString() : " - " + refusal));
                }
            });
    }

    for (const ContactTarget& t : range) list.set_status(t.index, {});
    if (cancelled) {
        st.cancel_requested = false;
        report_line(ctx, abort ? kAbortRunCancelledLine : kAbortCancelledLine);
    }
    click_disconnect(ctx);
    st.link.transport = had;
    dialog.setVisible(false);
    cancel.setVisible(false);
    wait_text.setCaption(kWaitUploading);
    ctx.c("pgcMain").setEnabled(true);
    if (results) {
        results->clear();
        for (const auto& [index, r] : outcome) results->push_back(r);
    }
    return !cancelled;
}

void click_system_wide_abort(AppContext& ctx, bool abort) {
    declare_abort_components(ctx.vm);
    std::size_t first = 0, last = 0;
    if (!choose_range(ctx, first, last)) return;
    run_system_wide_abort(ctx, abort, first, last, nullptr);
}

}  // namespace ondrel
