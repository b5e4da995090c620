// The busy panel every multi-step operation runs under, and the modal panel wait: what they show, and
// that whichever way an operation leaves, the dialog is put back as it rests.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/ops/busy_panel.h"
#include "core/ops/dialog_panel.h"
#include "support/app_fixture.h"

namespace ondrel {
namespace {

// The constructor leaves the dialog resting but with traces of an earlier run: abort tag 1, a line
// in the memo and the Debug tab shown.
class BusyPanelTest : public ::testing::Test {
protected:
    BusyPanelTest() {
        // A flag left set by an earlier run and a dialog at rest.
        c("btnFAbort").setTag(1);
        c("btnFAbort").setVisible(false);
        c("pnlULoad").setVisible(false);
        c("Tondrel_dialog_wnd").setVisible(false);
        c("cbTerm").setVisible(false);
        c("tab_debug").setVisible(true);
        c("mmoRXtx").setLines({"an earlier exchange"});
    }
    Component& c(const char* name) { return f.c(name); }
    AppContext& ctx() { return *f.ctx; }

    // The resting state every run must return to: dialog, upload panel, abort button and cbTerm
    // hidden, tag 0, the resting message and the page control enabled.
    void expect_at_rest() {
        EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
        EXPECT_FALSE(c("pnlULoad").visible());
        EXPECT_FALSE(c("btnFAbort").visible());
        EXPECT_EQ(c("btnFAbort").tag(), 0);
        EXPECT_FALSE(c("cbTerm").visible());
        EXPECT_EQ(c("lblULoad").caption(), BusyPanel::kRestingMessage);
        EXPECT_TRUE(c("pgcMain").enabled());
    }

    testing::AppFixture f;
};

// The inner block ends the panel's life at its closing brace, so the checks after it see what its
// destruction restored.
TEST_F(BusyPanelTest, ShowsItsOneMessageWithAnArmedAbortAndRestsAfterwards) {
    {
        BusyPanel::Options options;
        options.terminal_box = true;
        options.clear_terminal = true;
        BusyPanel panel(ctx(), "... Wait a Moment ...\nWorking", options);
        EXPECT_TRUE(c("Tondrel_dialog_wnd").visible());
        EXPECT_TRUE(c("pnlULoad").visible());
        EXPECT_EQ(c("lblULoad").caption(), "... Wait a Moment ...\nWorking");
        EXPECT_TRUE(c("btnFAbort").visible());
        // The fixture set the tag to 1; the panel clears it on opening.
        EXPECT_FALSE(panel.aborted()) << "a flag left by an earlier run is cleared";
        // terminal_box shows cbTerm because the fixture left tab_debug visible.
        EXPECT_TRUE(c("cbTerm").visible()) << "the Debug tab is shown";
        EXPECT_TRUE(c("mmoRXtx").lines().isEmpty());
        EXPECT_FALSE(c("pgcMain").enabled());

        panel.set_message("... Wait a Moment ...\nStep two");
        EXPECT_EQ(c("lblULoad").caption(), "... Wait a Moment ...\nStep two");
        // A press on ABORT during the run sets the flag the panel reports.
        c("btnFAbort").click();
        EXPECT_TRUE(panel.aborted());
    }
    expect_at_rest();
    c("btnFAbort").click();
    EXPECT_EQ(c("btnFAbort").tag(), 0) << "a press after the run no longer sets the flag";
}

// A throw and an early return both leave the panel's scope early; the dialog must still come back
// to rest each time.
TEST_F(BusyPanelTest, AnExceptionOrAnEarlyReturnLeavesTheDialogAtRest) {
    try {
        BusyPanel panel(ctx(), "busy");
        c("btnFAbort").click();
        throw std::runtime_error("a step failed");
    } catch (const std::runtime_error&) {
    }
    expect_at_rest();

    // Sets a bar of 10 at 0, then either leaves at once or fills it to 10 first.
    auto operation = [&](bool leave_early) {
        BusyPanel panel(ctx(), "busy");
        panel.set_bar(10, 0);
        if (leave_early) return false;
        panel.fill();
        return true;
    };
    EXPECT_FALSE(operation(true));
    expect_at_rest();
    EXPECT_TRUE(operation(false));
    expect_at_rest();
    EXPECT_EQ(c("barUload").position(), 10) << "the bar stays where the run left it";
}

// pgcMain starts disabled and hold_pages is false, so the panel neither enables nor disables it;
// with tab_debug hidden terminal_box shows nothing, and without clear_terminal the memo keeps its
// line.
TEST_F(BusyPanelTest, OptionsLeaveAloneWhatTheyDoNotHold) {
    c("pgcMain").setEnabled(false);  // held by the operation around the panel
    c("tab_debug").setVisible(false);
    {
        BusyPanel::Options options;
        options.abort = false;
        options.hold_pages = false;
        options.terminal_box = true;
        BusyPanel panel(ctx(), "converting", options);
        EXPECT_FALSE(c("btnFAbort").visible());
        EXPECT_FALSE(c("cbTerm").visible()) << "no terminal box without the Debug tab";
        EXPECT_EQ(c("mmoRXtx").lines(), QStringList{"an earlier exchange"});
        c("btnFAbort").click();
        EXPECT_FALSE(panel.aborted()) << "a wait that cannot be stopped has no working ABORT";
        // With abort off, the button does nothing, but abort() called by the operation still sets
        // the flag.
        panel.abort();
        EXPECT_TRUE(panel.aborted()) << "the operation itself can still stop the run";
    }
    EXPECT_FALSE(c("pgcMain").enabled()) << "the page control is the caller's";
    EXPECT_EQ(c("btnFAbort").tag(), 0);
}

// One panel is reused; each move resets the bar to a maximum of 10 at its from position first.
TEST_F(BusyPanelTest, TheBarMovesForwardOnlyAndNeverPastItsEnd) {
    BusyPanel panel(ctx(), "busy");
    struct Move {
        const char* what;
        int from;
        void (*move)(BusyPanel&);
        int to;
    };
    // step(5) from 8 stops at 10 and advance_to(5) from 7 keeps 7; advance_to(10) from 7 also
    // keeps 7, because advance never reaches the end while step and fill do.
    const Move moves[] = {
        {"a step", 3, [](BusyPanel& p) { p.step(); }, 4},
        {"a long step stops at the end", 8, [](BusyPanel& p) { p.step(5); }, 10},
        {"no step past the end", 10, [](BusyPanel& p) { p.step(); }, 10},
        {"advance to a later position", 3, [](BusyPanel& p) { p.advance_to(7); }, 7},
        {"never back", 7, [](BusyPanel& p) { p.advance_to(5); }, 7},
        {"advance stays below the end", 7, [](BusyPanel& p) { p.advance_to(10); }, 7},
        {"fill", 2, [](BusyPanel& p) { p.fill(); }, 10},
    };
    for (const Move& m : moves) {
        panel.set_bar(10, m.from);
        m.move(panel);
        EXPECT_EQ(panel.position(), m.to) << m.what;
        EXPECT_EQ(panel.max(), 10) << m.what;
    }
}

// A modal panel: shown in its dialog and announced; its answer is the accept button's Tag. A panel kept
// shown (asked again after a refused answer) stays up with its dialog.
TEST(DialogPanel, WaitsForTheAnswerAndHidesThePanelUnlessKept) {
    // Each callback queued in on_panel runs when a panel is announced: it records whether pnlSites
    // and its dialog were both visible then, and sets the accept button's Tag, which
    // run_dialog_panel returns.
    testing::AppFixture f;
    f.c("pnlSites").setVisible(false);
    f.c("Tondrel_dialog_wnd").setVisible(false);
    f.c("btn_site_accept").setTag(5);  // an answer left from before is not taken
    bool shown_when_announced = false;
    auto answer = [&](int tag) {
        f.op.on_panel.push_back([&f, &shown_when_announced, tag](const QString& panel) {
            shown_when_announced = panel == "pnlSites" && f.c("pnlSites").visible() && f.c("Tondrel_dialog_wnd").visible();
            f.c("btn_site_accept").setTag(tag);
        });
    };
    answer(-1);
    EXPECT_EQ(run_dialog_panel(*f.ctx, "pnlSites", "btn_site_accept"), -1);
    EXPECT_TRUE(shown_when_announced);
    EXPECT_FALSE(f.c("pnlSites").visible());
    EXPECT_FALSE(f.c("Tondrel_dialog_wnd").visible());

    answer(1);
    // With kept_shown the panel and its dialog stay visible after the answer is returned.
    EXPECT_EQ(run_dialog_panel(*f.ctx, "pnlSites", "btn_site_accept", DialogPanelOptions::kept_shown()), 1);
    EXPECT_TRUE(shown_when_announced);
    EXPECT_TRUE(f.c("pnlSites").visible());
    EXPECT_TRUE(f.c("Tondrel_dialog_wnd").visible());
}

}  // namespace
}  // namespace ondrel
