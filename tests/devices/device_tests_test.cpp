// The "Test" buttons of the device pages against the stand-in unit: the request each sends, the
// order of log-on and selection check, the messages, and the clean-up on every way out.
#include <gtest/gtest.h>

#include <utility>

#include "alerts/ops/device_tests.h"
#include "link/link_fixture.h"
#include "link/reply_codes.h"
#include "pages/ops/device_editors.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

constexpr std::uint32_t kSiteCounty = 13121;  // the site's first county
constexpr std::uint32_t kOwnCounty = 1003;

class DeviceTestsTest : public LinkTest {
protected:
    void SetUp() override {
        app.start();
        LinkTest::SetUp();
        tcp_unit();
        c("edit_comm_password").setText("1234");
        CountyEntry e;
        e.code = kSiteCounty;
        ctx().cfg().counties.put_entry(e);
    }

    SiteConfig& cfg() { return ctx().cfg(); }
    std::uint32_t ip(const char* text) { return *ip_from_text(text); }

    void select(const char* grid, int row) {
        fill_device_grids(ctx());
        c(grid).setItemIndex(row);
    }

    std::vector<sim::Request> requests_of(CommandCode code) const {
        std::vector<sim::Request> r;
        for (const auto& q : unit->engine().requests())
            if (q.code == code) r.push_back(q);
        return r;
    }
    // The one test request the unit received, cut to its length.
    Bytes the_request(CommandCode code, std::size_t size) {
        auto r = requests_of(code);
        EXPECT_EQ(r.size(), 1u);
        if (r.empty()) return {};
        return Bytes(r[0].payload.begin(), r[0].payload.begin() + static_cast<long>(std::min(size, r[0].payload.size())));
    }

    // Whatever the way out: the session closed, the link dropped, the dialog gone, the pages usable.
    void expect_cleaned_up() {
        EXPECT_EQ(requests_of(cmd::kLogOn).size(), requests_of(cmd::kLogOff).size());
        EXPECT_TRUE(engine().sessions().empty());
        EXPECT_FALSE(st().link.linked());
        EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
        EXPECT_TRUE(c("pgcMain").enabled());
    }

    void add_eac(std::uint32_t flags, std::uint32_t county) {
        Dvs168Server s;
        s.ip = ip("172.16.4.9");
        s.port = 4670;
        s.flags = flags;
        s.locations[0] = county;
        ASSERT_EQ(cfg().dvs168.put_server(s), 0);
    }
};

TEST_F(DeviceTestsTest, EacServerRequestCarriesKindAddressPortAndCounty) {
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::uint32_t county;
        std::uint32_t kind, sent_county;
    };
    const Case cases[] = {
        {"SA DNCS, own county", 0, kOwnCounty, 2, kOwnCounty},
        {"EAS text protocol", Dvs168Server::kEasText, kOwnCounty, 6, kOwnCounty},
        {"DCM splicer", Dvs168Server::kDcmSplicer, kOwnCounty, 8, kOwnCounty},
        {"both kind bits: 0x40 first", Dvs168Server::kEasText | Dvs168Server::kDcmSplicer, kOwnCounty, 6, kOwnCounty},
        {"a user number is no county", 0, 999, 2, kSiteCounty},
        {"all locations", 0, 0, 2, kSiteCounty},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine().clear_requests();
        cfg().dvs168.set_defaults();
        add_eac(k.flags, k.county);
        select("list_dvs168", 0);
        EXPECT_TRUE(click_test_eac(ctx()));
        Bytes expected(16, 0);
        put_be32(expected, 0, k.kind);
        expected[4] = 172, expected[5] = 16, expected[6] = 4, expected[7] = 9;  // as stored: network order
        put_be32(expected, 8, 4670);
        put_be32(expected, 12, k.sent_county);
        EXPECT_EQ(the_request(kDeviceTestCommand, 16), expected);
        auto sent = requests_of(kDeviceTestCommand);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(engine().sessions().empty());
        EXPECT_GE(sent[0].value, static_cast<std::uint32_t>(kFirstSessionNumber)) << "sent in the session";
        expect_cleaned_up();
    }
    EXPECT_TRUE(app.op.messages.empty());
}

TEST_F(DeviceTestsTest, Scte18AndPrismetRequests) {
    Scte18Recipient r;
    r.ip = ip("10.20.30.40");
    r.port = 5050;
    r.locations[0] = kOwnCounty;
    ASSERT_EQ(cfg().scte18.put_recipient(r), 0);
    VisionEntry v;
    v.ip = ip("10.20.30.41");
    v.port = 59901;
    ASSERT_EQ(cfg().vision.put_device(v), 0);

    select("list_scte18", 0);
    ASSERT_TRUE(click_test_scte18(ctx()));
    EXPECT_EQ(the_request(kDeviceTestCommand, 16), device_test_request(5, r.ip, 5050, kOwnCounty));
    expect_cleaned_up();

    engine().clear_requests();
    select("list_vision_devices", 0);
    ASSERT_TRUE(btn_test_prismetClick(ctx()));
    EXPECT_EQ(the_request(kDeviceTestCommand, 16), device_test_request(3, v.ip, 59901, kSiteCounty));
    expect_cleaned_up();
}

TEST_F(DeviceTestsTest, IpSwitchRequestSetsTheOutputs) {
    IpSwitchDevice d;
    d.ip = ip("192.168.0.77");
    d.port = 9100;
    ASSERT_EQ(cfg().ip_switch.put_device(d), 0);
    for (auto [item, state] : {std::pair{1, 255u}, std::pair{0, 0u}}) {
        engine().clear_requests();
        select("list_ipgpo", 0);
        c("combo_ipgpo_test_type").setItemIndex(item);
        ASSERT_TRUE(click_test_ipgpo(ctx()));
        const Bytes expected = {192, 168, 0, 77, 0, 0, 0, static_cast<std::uint8_t>(state)};
        EXPECT_EQ(the_request(kIpSwitchTestCommand, 8), expected) << c("combo_ipgpo_test_type").line(item).toStdString();
        expect_cleaned_up();
    }
}

TEST_F(DeviceTestsTest, NoSelectionTellsTheOperatorEitherBeforeOrAfterLogOn) {
    struct Case {
        const char* grid;
        bool (*test)(AppContext&);
        const char* title;
        const char* message_start;
        bool logs_on_first;
    };
    const Case cases[] = {
        {"list_dvs168", click_test_eac, "Test EAC Server Failed ", "Error, a valid EAC server must be selected.", true},
        {"list_vision_devices", btn_test_prismetClick, "Test Prismet Failed ", "Error, a valid Prismet must be selected.",
         true},
        {"list_scte18", click_test_scte18, "Test SCTE-18 Device Failed ",
         "Error, a valid SCTE-18 device must be selected.", false},
        {"list_ipgpo", click_test_ipgpo, "Test IP Swich Failed ",
         "Error, a valid IP Switch device must be selected.", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.grid);
        engine().clear_requests();
        app.op.messages.clear();
        select(k.grid, -1);  // the title row, or nothing
        EXPECT_FALSE(k.test(ctx()));
        ASSERT_EQ(app.op.messages.size(), 1u);
        EXPECT_EQ(app.op.messages[0].title, k.title);
        EXPECT_TRUE(app.op.messages[0].text.startsWith(k.message_start)) << app.op.messages[0].text.toStdString();
        EXPECT_EQ(requests_of(cmd::kLogOn).size(), k.logs_on_first ? 1u : 0u);
        EXPECT_TRUE(requests_of(kDeviceTestCommand).empty());
        expect_cleaned_up();
    }
}

// Each page's "Test" button runs its own test, once: the application connects them as it sets the
// pages up.
TEST_F(DeviceTestsTest, EachTestButtonRunsItsTestOnce) {
    const std::pair<const char*, const char*> cases[] = {{"btn_test_eac", "Test EAC Server Failed "},
                                                         {"btn_test_prismet", "Test Prismet Failed "},
                                                         {"btn_test_scte18", "Test SCTE-18 Device Failed "},
                                                         {"btn_test_ipgpo", "Test IP Swich Failed "}};
    for (const char* grid : {"list_dvs168", "list_vision_devices", "list_scte18", "list_ipgpo"}) select(grid, -1);
    for (const auto& [button, title] : cases) {
        SCOPED_TRACE(button);
        app.op.messages.clear();
        c(button).click();
        ASSERT_EQ(app.op.messages.size(), 1u);
        EXPECT_EQ(app.op.messages[0].title, title);
        expect_cleaned_up();
    }
}

TEST_F(DeviceTestsTest, RefusalAndSilenceAreReportedUnderTheFailureTitle) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the silent unit's time-out passes once nothing more comes
    add_eac(0, kOwnCounty);
    struct Case {
        const char* fault;
        std::int32_t code;
    };
    for (const Case& k : {Case{"error=-3@0xB0002", -3}, Case{"no-reply@0xB0002", kReplyNoReply}}) {
        SCOPED_TRACE(k.fault);
        engine().set_faults({*sim::parse_fault(k.fault)});
        app.op.messages.clear();
        select("list_dvs168", 0);
        EXPECT_FALSE(click_test_eac(ctx()));
        ASSERT_EQ(app.op.messages.size(), 1u);
        EXPECT_EQ(app.op.messages[0].title, "Test EAC Server Failed ");
        EXPECT_EQ(app.op.messages[0].text, reply_message(ctx(), k.code));
        expect_cleaned_up();
    }
}

TEST_F(DeviceTestsTest, NoUnitNoDialogAndNoRequest) {
    unit.reset();  // nothing listens on the port any more
    add_eac(0, kOwnCounty);
    select("list_dvs168", 0);
    EXPECT_FALSE(click_test_eac(ctx()));
    select("list_ipgpo", 0);
    EXPECT_FALSE(click_test_ipgpo(ctx()));
    EXPECT_FALSE(c("Tondrel_dialog_wnd").visible());
    EXPECT_TRUE(c("pgcMain").enabled());
    for (const auto& m : app.op.messages) EXPECT_FALSE(m.text.startsWith("Error, a valid")) << m.text.toStdString();
}

}  // namespace
}  // namespace ondrel
