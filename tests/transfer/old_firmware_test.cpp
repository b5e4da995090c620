// Retrieving from an old-firmware unit over its text-frame serial side: no log-on, the short status
// queries and the per-index event, county and telephone user queries, with the ends of their loops.
#include "config/ip_text.h"
#include "support/test_clock.h"
#include "transfer_fixture.h"

namespace ondrel {
namespace {

using namespace xfer;

class OldFirmware : public TransferTest {
protected:
    testing::TestClock clock;

    void SetUp() override {
        TransferTest::SetUp();
        clock.skip_idle_waits();  // unanswered queries' time-outs pass once nothing more comes
        // The unit already at 38,400 baud and the port open at that speed: the connect goes straight
        // to the probe instead of trying both speeds with a command the unit does not answer.
        sim::UnitOptions o = sim::UnitOptions::old_unit();
        o.serial_baud = 38400;
        serial_config_unit(o);
        set_serial_speed(ctx(), 38400);
        ASSERT_TRUE(serial_open(ctx()));
    }
    // The configuration queries the unit received, in order.
    std::vector<const sim::Request*> queries() const {
        std::vector<const sim::Request*> r;
        for (const auto& q : unit->engine().requests())
            if (command_group(q.code) == 5 && q.code != cmd::kQueryVersions && q.code != cmd::kQueryOlderVersions)
                r.push_back(&q);
        return r;
    }
    void add_users(int n) {
        for (int i = 0; i < n; ++i) {
            UserEntry u;
            u.interfaces = UserEntry::kAllInterfaces;
            u.rights = UserEntry::kAllRights;
            u.pin = std::to_string(2000 + i);
            u.password = "word" + std::to_string(i);
            u.name = "Caller " + std::to_string(i);
            u.counties[0] = 21001;
            ASSERT_GE(unit_cfg().users.put_user(u, -1), 0) << i;
        }
    }
    std::string said() const {
        std::string t;
        for (const auto& m : app.op.messages) t += m.title.toStdString() + ": " + m.text.toStdString() + "\n";
        return t;
    }
    bool sent_log_on() const {
        for (const auto& q : unit->engine().requests())
            if (q.code == cmd::kLogOn) return true;
        return false;
    }
    bool retrieve() {
        app.op.answers.push_back(true);
        return click_query_config(ctx()).completed;
    }
};

TEST_F(OldFirmware, RetrieveAsksEveryRecordByIndexInTextFrames) {
    SiteConfig& u = unit_cfg();
    u.system_settings.unit_id = "42";
    u.system_settings.time_zone = 4;
    u.system_settings.playback_delay = 3;
    u.system_settings.originator = "CIV";
    u.system_settings.station_id = "KOLDAMFM";
    u.audio.speaker_volume = 27;
    u.audio.radios[2].station = 9;
    u.chargen.colour = 2;
    u.chargen.rings = 4;
    u.eas_events.entries[5].priority = 9;
    for (std::uint32_t code : {21001u, 21003u, 21005u}) u.counties.put_entry(CountyEntry{code, 0, 0x1FF, {}});
    add_users(2);
    for (ConfigBlock* b : u.blocks_in_file_order()) b->validate();

    ASSERT_TRUE(retrieve());
    // The question, and the connect's warning about the old firmware.
    EXPECT_EQ(titles(), (std::vector<QString>{"Retrieve Encoder/Decoder Configuration", "Ondrel Version Error"})) << said();
    EXPECT_EQ(c("barUload").max(), 9);

    std::vector<CommandCode> want = {kQueryOldSystem, kQueryOldSystemConfig, kQueryAudio, kQueryOldExpansionAudio,
                                     kQueryOldCharGen, kQueryOldNetwork};
    want.insert(want.end(), 62, kQueryEvent);
    want.insert(want.end(), 4, kQueryCounty);  // the fourth finds no county and ends the list
    want.insert(want.end(), 3, kQueryTelUser);  // the third finds no user
    auto q = queries();
    std::vector<CommandCode> got;
    for (const auto* r : q) got.push_back(r->code);
    std::string listing;
    for (const auto& r : unit->engine().requests()) listing += (r.text ? "t" : "b") + hex_text(r.code, 5) + " ";
    ASSERT_EQ(got.size(), want.size()) << listing;
    ASSERT_EQ(got, want);
    for (std::size_t i = 0; i < q.size(); ++i) {
        EXPECT_TRUE(q[i]->text) << i;
        if (i < 6) continue;
        // The 2-byte index of each per-index query.
        const int index = static_cast<int>(i < 68 ? i - 6 : i < 72 ? i - 68 : i - 72);
        EXPECT_EQ(q[i]->payload.size() >= 2 ? get_be16(q[i]->payload, 0) : -1, index) << i;
    }
    EXPECT_FALSE(sent_log_on());

    const SiteConfig& s = ctx().cfg();
    EXPECT_EQ(s.system_settings.unit_id, "42");
    EXPECT_EQ(s.system_settings.time_zone, 4);
    EXPECT_EQ(s.system_settings.originator, "CIV");
    EXPECT_EQ(s.system_settings.station_id, "KOLDAMFM");
    EXPECT_EQ(s.audio.speaker_volume, 27);
    EXPECT_EQ(s.audio.radios[2].station, 9);
    EXPECT_EQ(s.chargen.colour, 2);
    EXPECT_EQ(s.chargen.rings, 4);
    EXPECT_EQ(s.eas_events.entries[5].priority, 9);
    EXPECT_EQ(s.counties.entries[0].code, 21001u);
    EXPECT_EQ(s.counties.entries[2].code, 21005u);
    EXPECT_TRUE(s.counties.entries[3].empty());
    EXPECT_EQ(s.users.users[2].name, "Caller 1");
    EXPECT_EQ(s.users.users[2].pin, "2001");
    EXPECT_EQ(s.users.users[2].counties[0], 21001u);
    EXPECT_FALSE(s.users.users[3].has_number());

    // And it is in the site file.
    SiteConfig reloaded;
    ASSERT_TRUE(reloaded.load(ctx().state.site_config_file));
    EXPECT_EQ(reloaded.counties.entries[1].code, 21003u);
    EXPECT_EQ(reloaded.users.users[1].name, "Caller 0");
}

TEST_F(OldFirmware, AtMostTwentyThreeTelephoneUsersAreKept) {
    unit_cfg().counties.put_entry(CountyEntry{21001, 0, 0x1FF, {}});
    add_users(26);
    ASSERT_TRUE(retrieve());
    int asked = 0;
    for (const auto* r : queries()) asked += r->code == kQueryTelUser;
    EXPECT_EQ(asked, 24);  // index 23 is still asked for
    const UsersBlock& users = ctx().cfg().users;
    EXPECT_EQ(users.users[23].name, "Caller 22");
    for (std::size_t i = 24; i < users.users.size(); ++i) EXPECT_FALSE(users.users[i].has_number()) << i;
}

// No county at index 0 fails the county step: the run stops before the users, and the blocks read
// before it stay stored. (A refused text query, a NAK, counts as no reply and costs the whole
// time-out, so the failure is made by the unit's data here.)
TEST_F(OldFirmware, NoCountyOfLicenseStopsTheRunAndKeepsWhatWasRead) {
    unit_cfg().system_settings.station_id = "KOLDAMFM";
    ctx().cfg().system_settings.station_id = "KNEWAMFM";
    c("panel_config_changed").setVisible(true);

    EXPECT_FALSE(retrieve());
    int failures = 0;
    for (const QString& t : titles()) failures += t.endsWith("Failed");
    EXPECT_EQ(failures, 1) << said();
    // The step's failure, then what the run changed in the site file.
    ASSERT_GE(app.op.messages.size(), 2u);
    EXPECT_EQ(app.op.messages.back().title, "Retrieve Incomplete");
    const auto& failure = app.op.messages[app.op.messages.size() - 2];
    EXPECT_EQ(failure.title, "Get County Configuration Failed");
    EXPECT_EQ(failure.text, "Error Retrieving Encoder/Decoder County Configuration");
    ASSERT_FALSE(queries().empty());
    EXPECT_EQ(queries().back()->code, kQueryCounty);
    EXPECT_TRUE(c("panel_config_changed").visible());  // back as it was
    SiteConfig reloaded;
    ASSERT_TRUE(reloaded.load(ctx().state.site_config_file));
    EXPECT_EQ(reloaded.system_settings.station_id, "KOLDAMFM");
}

}  // namespace
}  // namespace ondrel
