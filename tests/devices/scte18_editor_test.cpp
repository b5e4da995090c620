// The SCTE-18 recipient editor: the transport rules of the panel, what a recipient is stored as, and
// the address checks.
#include <gtest/gtest.h>

#include "pages/ops/device_editors.h"
#include "pages/pages_fixture.h"

namespace ondrel {
namespace {

using testing::PagesFixture;

void when_panel_shows(PagesFixture& f, std::function<void()> act) {
    f.op.on_panel.push_back([act = std::move(act)](const QString&) { act(); });
}

void choose_transport(PagesFixture& f, int t) {
    f.c("combo_scte18_transport").setItemIndex(t);
    emit f.c("combo_scte18_transport").edited();
}

TEST(Scte18Editor, TransportShowsAndHidesPidAndMtu) {
    struct Case {
        int transport;
        bool pid, label, mtu;
        const char* label_text;
        bool discontinuity;
    };
    const Case cases[] = {
        {0, true, true, false, "PID", true},   // UDP MPEG packets
        {1, false, false, false, "PID", false},  // TCP raw MPEG table
        {2, false, true, true, "MTU", false},  // DOCSIS set-top gateway
    };
    PagesFixture f;
    when_panel_shows(f, [&] {
        EXPECT_EQ(f.c("edit_scte18_pid").text(), "1FFC");
        EXPECT_EQ(f.c("spin_scte18_port").position(), 5050);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.transport);
            choose_transport(f, k.transport);
            EXPECT_EQ(f.c("edit_scte18_pid").visible(), k.pid);
            EXPECT_EQ(f.c("label_scte18_pid").visible(), k.label);
            if (k.label) {
                EXPECT_EQ(f.c("label_scte18_pid").caption(), k.label_text);
            }
            EXPECT_EQ(f.c("spin_scte18_mtu").visible(), k.mtu);
            EXPECT_EQ(f.c("cb_scte18_use_discontinuity").enabled(), k.discontinuity);
        }
        f.c("btn_scte18_cancel").click();
    });
    f.c("btn_add_scte18").click();
    EXPECT_TRUE(f.marked().empty());
}

TEST(Scte18Editor, AcceptedRecipientAndItsGridRow) {
    PagesFixture f;
    when_panel_shows(f, [&] {
        f.c("edit_scte18_name").setText("Hub 4");
        f.c("edit_scte18_ip").setText("10.20.30.40");
        choose_transport(f, 0);
        f.c("edit_scte18_pid").setText("1ffb");
        f.c("spin_scte18_repeats").setPosition(30);
        f.c("cb_scte18_send_twice").setChecked(true);
        f.c("cb_scte18_disable_abort").setChecked(true);
        f.c("btn_scte18_accept").click();
    });
    f.c("btn_add_scte18").click();
    const Scte18Recipient& r = f.cfg().scte18.recipients[0];
    EXPECT_EQ(r.ip, *ip_from_text("10.20.30.40"));
    EXPECT_EQ(r.port, 5050);
    EXPECT_EQ(r.pid, 0x1FFB);
    EXPECT_EQ(r.repeat_rate, 30);
    EXPECT_EQ(r.send_twice, 1);
    EXPECT_TRUE(r.flags & Scte18Recipient::kFlagNoAbort);
    ASSERT_EQ(f.c("list_scte18").lines().size(), 1);
    EXPECT_EQ(f.c("list_scte18").line(0).section('\t', 1, 6), "Hub 4\t0\tUDP MPEG Packets\t10.20.30.40\t5050\t1FFB");
    EXPECT_EQ(f.c("list_scte18").line(0).section('\t', 11, 11), "Repeat every 30 seconds, send twice");
    EXPECT_EQ(f.marked(), std::vector<std::string>{"scte18"});
}

TEST(Scte18Editor, RefusesBadAddressesPidsAndDuplicates) {
    PagesFixture f;
    Scte18Recipient taken;
    taken.ip = *ip_from_text("10.0.0.1");
    ASSERT_GE(f.cfg().scte18.put_recipient(taken), 0);
    fill_scte18_grid(*f.ctx);
    struct Bad {
        const char* ip;
        const char* pid;
    };
    for (Bad bad : {Bad{"0.0.0.0", "1FFC"}, Bad{"255.255.255.255", "1FFC"}, Bad{"10.0.0.1", "1FFC"},
                    Bad{"10.0.0.2", "1FZC"}}) {
        when_panel_shows(f, [&f, bad] {
            f.c("edit_scte18_ip").setText(bad.ip);
            f.c("edit_scte18_pid").setText(bad.pid);
            f.c("btn_scte18_accept").click();
        });
    }
    when_panel_shows(f, [&] {
        f.c("edit_scte18_ip").setText("10.0.0.1");
        f.c("spin_scte18_port").setPosition(5051);  // the same address on another port is another recipient
        f.c("edit_scte18_pid").setText("1FFC");
        f.c("btn_scte18_accept").click();
    });
    f.c("btn_add_scte18").click();
    int refused = 0;
    for (const auto& m : f.op.messages) refused += m.text == kScte18InvalidMessage ? 1 : 0;
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(f.c("list_scte18").lines().size(), 2);
}

TEST(Scte18Editor, AnEditCarriesItsSettingsToTheRecipientsOfItsGroup) {
    PagesFixture f;
    struct Stored {
        const char* ip;
        std::uint8_t group;
    };
    for (Stored s : {Stored{"10.0.0.1", 5}, Stored{"10.0.0.2", 5}, Stored{"10.0.0.3", 5}, Stored{"10.0.0.4", 0}}) {
        Scte18Recipient r;
        r.ip = *ip_from_text(s.ip);
        r.settings_group = s.group;
        ASSERT_GE(f.cfg().scte18.put_recipient(r), 0);
    }
    fill_scte18_grid(*f.ctx);
    when_panel_shows(f, [&] {
        f.c("edit_scte18_pid").setText("1ABC");
        f.c("spin_scte18_repeats").setPosition(45);
        f.c("btn_scte18_accept").click();
    });
    f.c("list_scte18").setItemIndex(0);
    f.c("btn_edit_scte18").click();
    struct Expect {
        const char* ip;
        std::uint16_t pid;
        std::uint8_t repeats;
    };
    const Scte18Block& block = f.cfg().scte18;
    for (Expect e : {Expect{"10.0.0.1", 0x1ABC, 45}, Expect{"10.0.0.2", 0x1ABC, 45}, Expect{"10.0.0.3", 0x1ABC, 45},
                     Expect{"10.0.0.4", Scte18Recipient{}.pid, Scte18Recipient{}.repeat_rate}}) {
        SCOPED_TRACE(e.ip);
        const int i = block.find_recipient(*ip_from_text(e.ip), Scte18Recipient::kDefaultPort);
        ASSERT_GE(i, 0) << "the group kept its own addresses";
        EXPECT_EQ(block.recipients[static_cast<std::size_t>(i)].pid, e.pid);
        EXPECT_EQ(block.recipients[static_cast<std::size_t>(i)].repeat_rate, e.repeats);
    }
    EXPECT_EQ(f.marked(), std::vector<std::string>{"scte18"});
}

}  // namespace
}  // namespace ondrel
