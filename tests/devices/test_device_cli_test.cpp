// ondrel-cli test-device run as a separate process against the stand-in unit in this process.
#include <gtest/gtest.h>

#include "alerts/ops/device_tests.h"
#include "cli/cli_run.h"
#include "link/link_fixture.h"
#include "sites/ops/site_ops.h"

namespace ondrel {
namespace {

using testing::run_cli;

class TestDeviceCli : public LinkTest {
protected:
    void SetUp() override {
        app.start();
        switch_site(ctx(), "Alpha");
        LinkTest::SetUp();
        tcp_unit();
        SiteConfig& cfg = ctx().cfg();
        IpSwitchDevice d;
        d.ip = *ip_from_text("192.168.0.77");
        d.port = 9100;
        cfg.ip_switch.put_device(d);
        Dvs168Server s;
        s.ip = *ip_from_text("172.16.4.9");
        s.flags = Dvs168Server::kDcmSplicer;
        cfg.dvs168.put_server(s);
        cfg.ip_switch.changed = cfg.dvs168.changed = cfg.config_changed = true;
        ASSERT_TRUE(save_changed_blocks(ctx()));
    }
    QStringList args(const QStringList& what) const {
        return QStringList{"test-device", "--app-folder", QString::fromStdString(app.folder.path()), "--site", "Alpha",
                           "--tcp", "127.0.0.1:" + QString::number(tcp_port), "--password", "1234"} +
               what;
    }
    std::vector<Bytes> sent(CommandCode code) const {
        std::vector<Bytes> r;
        for (const auto& q : unit->engine().requests())
            if (q.code == code) r.push_back(q.payload);
        return r;
    }
};

TEST_F(TestDeviceCli, TestsTheRowOfTheNamedList) {
    auto r = run_cli(args({"ipswitch", "1", "--outputs", "off"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto switch_tests = sent(kIpSwitchTestCommand);
    ASSERT_EQ(switch_tests.size(), 1u);
    EXPECT_EQ(Bytes(switch_tests[0].begin(), switch_tests[0].begin() + 8),
              ip_switch_test_request(*ip_from_text("192.168.0.77"), false));

    r = run_cli(args({"eac", "1"}));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(sent(kDeviceTestCommand).size(), 1u);
    EXPECT_EQ(get_be32(sent(kDeviceTestCommand)[0], 0), kTestEacSplicer);
}

TEST_F(TestDeviceCli, FailuresAndBadUsage) {
    struct Case {
        QStringList what;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"eac", "2"}, 1, "a valid EAC server must be selected"},
        {{"vision", "1"}, 1, "a valid Prismet must be selected"},
        {{"printer", "1"}, 2, "unknown list"},
        {{"eac", "0"}, 2, "INDEX"},
        {{"ipswitch", "1", "--outputs", "maybe"}, 2, "--outputs"},
        {{"eac"}, 2, ""},
    };
    for (const Case& k : cases) {
        auto r = run_cli(args(k.what));
        EXPECT_EQ(r.status, k.status) << k.what.join(' ').toStdString() << "\n" << r.err;
        EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
    }
    engine().set_faults({*sim::parse_fault("error=-3@0xB0002")});
    auto refused = run_cli(args({"eac", "1"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Test EAC Server Failed"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace ondrel
