// The EAC server editor through the modal editor protocol: the protocol rules of the panel, what a
// server is stored as, the per-type limits, the address checks and the location list.
#include <gtest/gtest.h>

#include "pages/pages_fixture.h"
#include "pages/ops/device_editors.h"

namespace ondrel {
namespace {

using testing::PagesFixture;

void when_panel_shows(PagesFixture& f, std::function<void()> act) {
    f.op.on_panel.push_back([act = std::move(act)](const QString&) { act(); });
}

void choose_protocol(PagesFixture& f, EacProtocol p) {
    f.c("combo_protocol_type").setItemIndex(static_cast<int>(p));
    emit f.c("combo_protocol_type").edited();
}

// Adds a server through the panel; the operator names it, types its address and picks its protocol.
void add_server(PagesFixture& f, const QString& ip, EacProtocol p, std::function<void()> more = {}) {
    when_panel_shows(f, [&f, ip, p, more] {
        f.c("edit_sa_name").setText("Head-end " + ip);
        f.c("edit_sa_ip").setText(ip);
        choose_protocol(f, p);
        if (more) more();
        f.c("btn_sa_accept").click();
    });
    f.c("btn_add_eac").click();
}

int count_messages(PagesFixture& f, const QString& text) {
    int n = 0;
    for (const auto& m : f.op.messages) n += m.text == text ? 1 : 0;
    return n;
}

// Fills the block directly with servers of one kind, addresses 10.0.0.first..
void store_servers(PagesFixture& f, int first, int n, std::uint32_t flags) {
    for (int i = 0; i < n; ++i) {
        Dvs168Server s;
        s.ip = *ip_from_text("10.0.0." + std::to_string(first + i));
        s.flags = flags;
        ASSERT_GE(f.cfg().dvs168.put_server(s), 0);
    }
    f.cfg().dvs168.normalise();
    fill_eac_grid(*f.ctx);
}

TEST(EacProtocolRules, EachProtocolSetsThePanel) {
    struct Case {
        EacProtocol protocol;
        bool log_on_fields;
        const char* user_label;
        bool eom_free, eom_ticked;
        bool duration_free;
        int port;
        bool port_free, token;
    };
    const Case cases[] = {
        {EacProtocol::SaDncs, true, "FTP Username", true, false, true, 4098, true, false},
        {EacProtocol::DcmSplicer, true, "Username", false, false, true, 80, true, false},
        {EacProtocol::FtpAlert, true, "FTP Username", false, false, false, 21, false, false},
        {EacProtocol::EasText, false, "FTP Username", false, false, false, 4670, true, true},
        {EacProtocol::Mediaroom, false, "FTP Username", false, true, false, 4098, true, false},
    };
    PagesFixture f;
    when_panel_shows(f, [&] {
        for (const Case& k : cases) {
            SCOPED_TRACE(eac_protocol_name(k.protocol).toStdString());
            // Whatever the previous protocol left behind, the new one decides.
            f.c("edit_sa_username").setText("ops");
            f.c("cb_disable_eom_abort").setChecked(true);
            f.c("cb_use_dur").setChecked(true);
            choose_protocol(f, k.protocol);
            EXPECT_EQ(f.c("edit_sa_username").enabled(), k.log_on_fields);
            EXPECT_EQ(f.c("edit_sa_password").enabled(), k.log_on_fields);
            EXPECT_EQ(f.c("edit_sa_username").text().isEmpty(), !k.log_on_fields);
            EXPECT_EQ(f.c("label_sa_username").caption(), k.user_label);
            EXPECT_EQ(f.c("cb_disable_eom_abort").enabled(), k.eom_free);
            if (!k.eom_free) {
                EXPECT_EQ(f.c("cb_disable_eom_abort").checked(), k.eom_ticked);
            }
            EXPECT_EQ(f.c("cb_use_dur").enabled(), k.duration_free);
            if (!k.duration_free) {
                EXPECT_FALSE(f.c("cb_use_dur").checked());
            }
            EXPECT_EQ(f.c("spin_sa_port").position(), k.port);
            EXPECT_EQ(f.c("spin_sa_port").enabled(), k.port_free);
            EXPECT_EQ(f.c("spin_msg_token").enabled(), k.token);
        }
        f.c("btn_sa_cancel").click();
    });
    f.c("btn_add_eac").click();
    EXPECT_TRUE(f.c("list_dvs168").lines().isEmpty());
    EXPECT_TRUE(f.marked().empty());
}

TEST(EacProtocolRules, AcceptedServerCarriesTheProtocolsFlagsAndFields) {
    struct Case {
        EacProtocol protocol;
        std::uint32_t flags;
        bool keeps_log_on;
        const char* column;
    };
    const Case cases[] = {
        {EacProtocol::SaDncs, Dvs168Server::kUseEasDuration | Dvs168Server::kNoEomAbort, true, "SA DNCS"},
        {EacProtocol::DcmSplicer, Dvs168Server::kDcmSplicer | Dvs168Server::kUseEasDuration, true, "DCM Splicer"},
        {EacProtocol::FtpAlert, 0x0C, true, "FTP Alert Audio & Text"},
        {EacProtocol::EasText, Dvs168Server::kEasText, false, "EAS Text Protocol"},
        {EacProtocol::Mediaroom, Dvs168Server::kMediaroom, false, "Mediaroom Protocol Adapter"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        PagesFixture f;
        add_server(f, "192.168.7.20", k.protocol, [&f] {
            if (f.c("edit_sa_username").enabled()) {
                f.c("edit_sa_username").setText("alerts");
                f.c("edit_sa_password").setText("s3cret");
            }
            if (f.c("cb_use_dur").enabled()) f.c("cb_use_dur").setChecked(true);
            if (f.c("cb_disable_eom_abort").enabled()) f.c("cb_disable_eom_abort").setChecked(true);
            f.c("spin_msg_token").setPosition(7);
        });
        const Dvs168Server& s = f.cfg().dvs168.servers[0];
        EXPECT_EQ(s.flags, k.flags);
        EXPECT_EQ(s.ip, *ip_from_text("192.168.7.20"));
        EXPECT_EQ(s.port, static_cast<std::uint32_t>(f.c("spin_sa_port").position()));
        EXPECT_EQ(s.token_or_address, k.protocol == EacProtocol::EasText ? 7u : s.ip);
        EXPECT_EQ(s.ftp_user, k.keeps_log_on ? "alerts" : "");
        EXPECT_EQ(s.locations[0], 0u) << "nothing ticked serves all locations";
        ASSERT_EQ(f.c("list_dvs168").lines().size(), 1);
        EXPECT_EQ(f.c("list_dvs168").line(0).section('\t', 1, 3),
                  QString("Head-end 192.168.7.20\t%1\t192.168.7.20").arg(k.column));
        EXPECT_EQ(f.marked(), std::vector<std::string>{"dvs168"});
        EXPECT_TRUE(f.notice());
        EXPECT_FALSE(f.c("panel_sa_config").visible());
        EXPECT_FALSE(f.ctx->c(kDeviceEditorDialog).visible());
        EXPECT_TRUE(f.c("pgcMain").enabled());
    }
}

TEST(EacEditor, EditingShowsTheStoredServerAndAnUnchangedOneSetsNoMark) {
    PagesFixture f;
    Dvs168Server s;
    s.ip = *ip_from_text("10.1.1.1");
    s.port = 4670;
    s.flags = Dvs168Server::kEasText;
    s.token_or_address = 4;
    s.name = "Middleware";
    f.cfg().dvs168.put_server(s);
    f.cfg().dvs168.normalise();
    fill_eac_grid(*f.ctx);
    f.c("list_dvs168").setItemIndex(0);
    when_panel_shows(f, [&] {
        EXPECT_EQ(f.c("combo_protocol_type").itemIndex(), static_cast<int>(EacProtocol::EasText));
        EXPECT_EQ(f.c("edit_sa_ip").text(), "10.1.1.1");
        EXPECT_EQ(f.c("spin_sa_port").position(), 4670);
        EXPECT_EQ(f.c("spin_msg_token").position(), 4);
        EXPECT_TRUE(f.c("cb_all_fips").checked());
        f.c("btn_sa_accept").click();
    });
    f.c("list_dvs168").double_click();
    EXPECT_TRUE(f.marked().empty());
}

TEST(EacEditor, RefusedAddressKeepsThePanelOpenWithTheListMessage) {
    for (const char* bad : {"0.0.0.0", "255.255.255.255", "10.0.0", "head-end", "10.0.0.1"}) {
        SCOPED_TRACE(bad);
        PagesFixture f;
        store_servers(f, 1, 1, 0);  // 10.0.0.1:4098 is taken
        when_panel_shows(f, [&] {
            f.c("edit_sa_ip").setText(bad);
            f.c("btn_sa_accept").click();
        });
        when_panel_shows(f, [&] {
            EXPECT_TRUE(f.c("panel_sa_config").visible());
            f.c("edit_sa_ip").setText("10.0.0.2");
            f.c("btn_sa_accept").click();
        });
        f.c("btn_add_eac").click();
        EXPECT_EQ(count_messages(f, kEacInvalidMessage), 1);
        EXPECT_EQ(f.op.messages.front().title, kEacAddErrorTitle);
        EXPECT_EQ(f.c("list_dvs168").lines().size(), 2);
    }
}

TEST(EacEditor, SameAddressOnAnotherPortIsAnotherServer) {
    PagesFixture f;
    store_servers(f, 1, 1, 0);
    add_server(f, "10.0.0.1", EacProtocol::DcmSplicer);  // port 80
    EXPECT_EQ(f.c("list_dvs168").lines().size(), 2);
    EXPECT_EQ(count_messages(f, kEacInvalidMessage), 0);
}

TEST(EacLimits, SixteenInAllThenNoEditorOpens) {
    PagesFixture f;
    store_servers(f, 1, 8, 0);
    store_servers(f, 101, 8, Dvs168Server::kDcmSplicer);
    f.c("btn_add_eac").click();  // no panel action queued: opening the panel would fail the test
    EXPECT_EQ(count_messages(f, kEacDeviceLimitMessage), 1);
    EXPECT_FALSE(f.c("panel_sa_config").visible());
}

TEST(EacLimits, EachTypeHoldsEightCheckedOnAddOrWhenTheTypeChanges) {
    struct Case {
        std::uint32_t full_flags;
        EacProtocol adding;
        QString message;
    };
    const Case cases[] = {
        {0, EacProtocol::SaDncs, kEacServerLimitMessage},
        {0, EacProtocol::Mediaroom, kEacServerLimitMessage},
        {Dvs168Server::kDcmSplicer, EacProtocol::DcmSplicer, kEacSplicerLimitMessage},
        {Dvs168Server::kEasText, EacProtocol::EasText, kEacMiddlewareLimitMessage},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(eac_protocol_name(k.adding).toStdString());
        PagesFixture f;
        store_servers(f, 1, 8, k.full_flags);
        add_server(f, "10.9.9.9", k.adding);
        EXPECT_EQ(count_messages(f, k.message), 1);
        EXPECT_EQ(f.c("list_dvs168").lines().size(), 8);
    }

    PagesFixture f;
    store_servers(f, 1, 8, Dvs168Server::kDcmSplicer);
    store_servers(f, 50, 1, 0);
    const Dvs168Server before = f.cfg().dvs168.servers[8];
    // A full type still lets its own servers be edited.
    f.c("list_dvs168").setItemIndex(0);
    when_panel_shows(f, [&] {
        f.c("edit_sa_name").setText("Splicer one");
        f.c("btn_sa_accept").click();
    });
    f.c("btn_edit_eac").click();
    EXPECT_EQ(f.cfg().dvs168.servers[0].name, "Splicer one");
    // Switching the SA DNCS server to a ninth splicer keeps the old record.
    f.c("list_dvs168").setItemIndex(8);
    when_panel_shows(f, [&] {
        choose_protocol(f, EacProtocol::DcmSplicer);
        f.c("btn_sa_accept").click();
    });
    f.c("btn_edit_eac").click();
    EXPECT_EQ(count_messages(f, kEacSplicerLimitMessage), 1);
    EXPECT_EQ(f.cfg().dvs168.servers[8], before);
}

TEST(EacEditor, DeleteKeyRemovesTheSelectedServer) {
    PagesFixture f;
    store_servers(f, 1, 3, 0);
    f.c("list_dvs168").setItemIndex(1);
    f.c("list_dvs168").setProperty("KeyPressed", "Delete");
    emit f.c("list_dvs168").changed();
    ASSERT_EQ(f.c("list_dvs168").lines().size(), 2);
    EXPECT_EQ(f.cfg().dvs168.servers[1].ip, *ip_from_text("10.0.0.3"));
    EXPECT_EQ(f.marked(), std::vector<std::string>{"dvs168"});
}

// ---- Location lists ----

class LocationListTest : public ::testing::Test {
protected:
    PagesFixture f;
    // Counties 1001, 1003, ... (Alabama) besides the administrator account.
    void counties(int n) {
        for (int i = 0; i < n; ++i) {
            CountyEntry e;
            e.code = 1001 + 2 * static_cast<std::uint32_t>(i);
            ASSERT_GE(f.cfg().counties.put_entry(e), 0);
        }
    }
    std::uint32_t admin() const { return f.ctx->cfg().users.users[0].number; }
    // A new server serves all locations until the operator picks some.
    void pick_locations() {
        EXPECT_TRUE(f.c("cb_all_fips").checked());
        EXPECT_FALSE(f.c("list_sa_fips").enabled());
        f.c("cb_all_fips").setChecked(false);
        emit f.c("cb_all_fips").edited();
        EXPECT_TRUE(f.c("list_sa_fips").enabled());
    }
    QString county_name(std::uint32_t code) {
        return QString::fromStdString(f.cfg().counties.locations_text(std::span(&code, 1)));
    }
};

TEST_F(LocationListTest, OffersCountiesAndUsersWithTheirCodesAndStoresTheTicked) {
    counties(2);
    add_server(f, "10.0.0.1", EacProtocol::SaDncs, [this] {
        pick_locations();
        const QStringList items = f.c("list_sa_fips").lines();
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0], county_name(1001) + " (01001)");
        EXPECT_TRUE(items[2].endsWith(QString(" (%1)").arg(admin(), 5, 10, QChar('0')))) << items[2].toStdString();
        f.c("list_sa_fips").setSelected({2, 1});
        emit f.c("list_sa_fips").edited();
    });
    const LocationList& codes = f.cfg().dvs168.servers[0].locations;
    EXPECT_EQ(codes[0], 1003u);
    EXPECT_EQ(codes[1], admin());
    EXPECT_EQ(codes[2], 0u);
    EXPECT_EQ(f.c("list_dvs168").line(0).section('\t', 5, 6),
              county_name(1003) + "\t" + QString::fromStdString(f.cfg().users.users[0].name));
}

TEST_F(LocationListTest, TheThirtyThirdTickIsRefused) {
    counties(33);
    add_server(f, "10.0.0.1", EacProtocol::SaDncs, [this] {
        pick_locations();
        Component& list = f.c("list_sa_fips");
        QList<int> ticks;
        for (int i = 0; i < 32; ++i) ticks << i;
        list.setSelected(ticks);
        emit list.edited();
        list.setItemIndex(32);
        list.setSelected(ticks + QList<int>{32});
        emit list.edited();
        EXPECT_EQ(list.selected().size(), 32);
        EXPECT_FALSE(list.selected().contains(32));
    });
    EXPECT_EQ(count_messages(f, kLocationLimitMessage), 1);
    EXPECT_EQ(f.cfg().dvs168.servers[0].locations[31], 1001u + 2 * 31);
    EXPECT_EQ(f.cfg().dvs168.servers[0].location_count, 32u);
}

TEST_F(LocationListTest, EnableAllLocationsStoresTheSingleLocationZero) {
    counties(2);
    add_server(f, "10.0.0.1", EacProtocol::SaDncs, [this] {
        pick_locations();
        f.c("list_sa_fips").setSelected({0, 1});
        f.c("cb_all_fips").setChecked(true);
        emit f.c("cb_all_fips").edited();
        EXPECT_FALSE(f.c("list_sa_fips").enabled());
    });
    const Dvs168Server& s = f.cfg().dvs168.servers[0];
    EXPECT_EQ(s.locations, LocationList{});
    EXPECT_EQ(s.location_count, 1u);
}

}  // namespace
}  // namespace ondrel
