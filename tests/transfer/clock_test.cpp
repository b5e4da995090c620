// The clock and test-message commands, and the partial programming buttons.
#include <QDateTime>
#include <QTimeZone>

#include "link/ops/session.h"
#include "transfer/unit_clock.h"
#include "transfer_fixture.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using namespace xfer;
using Clock = TransferTest;

TEST(UnitClock, TimesAndZones) {
    EXPECT_EQ(unit_time_from_unix(kUnitEpochUnixSeconds + 86401), 86401u);
    EXPECT_EQ(unit_time_from_unix(0), 0u);
    EXPECT_EQ(clock_payload(86401, 4), (Bytes{0, 1, 0x51, 0x81, 0, 4, 0, 0}));
    struct Case {
        const char* utc;  // unit time as ISO text in UTC
        unsigned zone;
        const char* local;
        const char* abbreviation;
    };
    for (const Case& k : {Case{"2024-07-01 12:00:00", 4, "2024-07-01 05:00:00", "MST"},
                          Case{"2024-07-01 12:00:00", 3, "2024-07-01 06:00:00", "MDT"},
                          Case{"2024-01-15 12:00:00", 1, "2024-01-15 07:00:00", "EST"},
                          // Second Sunday of March 2024 is the 10th: 02:00 EST is 07:00 UTC.
                          Case{"2024-03-10 06:59:59", 1, "2024-03-10 01:59:59", "EST"},
                          Case{"2024-03-10 07:00:00", 1, "2024-03-10 03:00:00", "EDT"},
                          // First Sunday of November 2024 is the 3rd: 02:00 EST is 07:00 UTC. The
                          // label follows the shown date: daylight on that Sunday only before 01:00.
                          Case{"2024-11-03 04:59:59", 1, "2024-11-03 00:59:59", "EDT"},
                          Case{"2024-11-03 05:59:59", 1, "2024-11-03 01:59:59", "EST"},
                          Case{"2024-11-03 07:00:00", 1, "2024-11-03 02:00:00", "EST"}}) {
        SCOPED_TRACE(k.utc);
        QDateTime t = QDateTime::fromString(k.utc, "yyyy-MM-dd HH:mm:ss");
        t.setTimeZone(QTimeZone::utc());
        const UnitLocalTime l = unit_local_time(unit_time_from_unix(t.toSecsSinceEpoch()), k.zone);
        EXPECT_EQ(iso_text(l.time), k.local);
        EXPECT_EQ(l.abbreviation, k.abbreviation);
    }
    // The label is read from the local date, the hour from the changes of the clock.
    struct Vector {
        std::uint32_t unit_time;
        const char* local;
        const char* abbreviation;
    };
    for (const Vector& v : {Vector{0x3322A640, "2027-03-09 07:00:00", "EDT"},   // a Tuesday before the change
                            Vector{0x345C6B40, "2027-11-02 08:00:00", "EST"},   // a Tuesday before the change
                            Vector{0x32798AD8, "2026-11-01 01:30:00", "EST"}}) {  // Sunday the 1st, after 01:00
        SCOPED_TRACE(v.local);
        const UnitLocalTime l = unit_local_time(v.unit_time, 1);
        EXPECT_EQ(iso_text(l.time), v.local);
        EXPECT_EQ(l.abbreviation, v.abbreviation);
    }
}

TEST_F(Clock, SetTimeSendsTheUnitTimeFromThePcClock) {
    tcp_config_unit();
    pc_clock_utc = [] { return kUnitEpochUnixSeconds + 86401; };
    ctx().cfg().system_settings.time_zone = 4;
    EXPECT_TRUE(click_program_time(ctx()));
    pc_clock_utc = [] { return QDateTime::currentSecsSinceEpoch(); };
    ASSERT_EQ(step_codes(), (std::vector<CommandCode>{kSetClock}));
    EXPECT_EQ(steps()[0].payload, clock_payload(86401, 4));
    EXPECT_EQ(steps()[0].value, 1000u);
    EXPECT_TRUE(engine().sessions().empty());
    EXPECT_FALSE(tcp_is_open(ctx()));
}

TEST_F(Clock, CheckTimeShowsTheUnitsTimeWithoutLoggingOn) {
    tcp_config_unit();
    unit_state().clock_set = true;
    unit_state().set_at_unix = QDateTime::currentSecsSinceEpoch();
    unit_state().clock_at_set = 15 * 86400;  // 2000-01-16 00:00 UTC
    unit_state().time_zone = 4;              // MST, no daylight time
    QString shown = click_get_time(ctx());
    EXPECT_TRUE(shown.startsWith("Current Encoder/Decoder Time: ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(" MST")) << shown.toStdString();
    for (const auto& r : engine().requests()) EXPECT_NE(r.code, cmd::kLogOn);
    EXPECT_TRUE(c("pgcMain").enabled());
}

TEST_F(Clock, EanTestMessageIsArmedWithOneCommandEachPress) {
    tcp_config_unit();
    app.op.answers = {true, true, false};
    EXPECT_TRUE(click_enable_ean_test_msg(ctx()));
    EXPECT_TRUE(click_enable_ean_test_msg(ctx()));
    EXPECT_FALSE(click_enable_ean_test_msg(ctx()));  // cancelled: nothing sent
    EXPECT_EQ(unit_state().ean_test_requests, 2);
    EXPECT_TRUE(unit_state().ean_test_armed);
    std::size_t n = 0;
    for (const auto& r : engine().requests())
        if (r.code == kEnableEanTest) {
            ++n;
            EXPECT_EQ(r.payload[0], kEanTestOn);
        }
    EXPECT_EQ(n, 2u);
}

TEST_F(Clock, PartialProgramming) {
    tcp_config_unit();
    ctx().cfg().audio.speaker_volume = 17;
    EXPECT_TRUE(click_program_audio_config(ctx()));
    ASSERT_EQ(step_codes(), (std::vector<CommandCode>{kWriteAudio}));
    Bytes p = steps()[0].payload;
    EXPECT_EQ(p.size(), 64u);
    EXPECT_EQ(p[32], 255);
    EXPECT_EQ(p[0], ctx().cfg().audio.to_unit_image(false, false)[0]);
    EXPECT_EQ(unit_cfg().audio.speaker_volume, 17);

    engine().clear_requests();
    EXPECT_TRUE(click_program_radio_config(ctx()));
    EXPECT_EQ(steps()[0].payload[0], 255);

    // User defaults: asked first; over TCP with a log-on.
    engine().clear_requests();
    app.op.answers.push_back(true);
    EXPECT_TRUE(click_program_user_defaults(ctx()));
    ASSERT_EQ(step_codes(), (std::vector<CommandCode>{kSetUserDefaults}));
    EXPECT_EQ(steps()[0].payload, (Bytes{0, 0, 0, 25}));
    EXPECT_EQ(unit_state().user_defaults, 1);

    // IP settings: refused when invalid, else the address trio and the flash save, no log-on.
    engine().clear_requests();
    EXPECT_FALSE(click_program_ip_cfg(ctx()));
    EXPECT_EQ(app.op.messages.back().title, "Error - Invalid IP Configuration");
    ctx().cfg().network_card.ip.address = 0x0A01A8C0;
    EXPECT_TRUE(click_program_ip_cfg(ctx()));
    std::vector<CommandCode> codes;
    for (const auto& r : engine().requests()) codes.push_back(r.code);
    EXPECT_EQ(std::vector<CommandCode>(codes.end() - 2, codes.end()),
              (std::vector<CommandCode>{kCardWriteIpTrio, kCardSaveFlash}));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), cmd::kLogOn), 0);
    EXPECT_EQ(unit_cfg().network_card.ip.address, 0x0A01A8C0u);
}

TEST_F(Clock, UserDefaultsOverSerialGoWithoutLogOn) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the serial connect's lost speed command times out once nothing more comes
    sim::UnitOptions o;
    o.interface_kind = 0;
    serial_config_unit(o);
    app.op.answers.push_back(true);
    EXPECT_TRUE(click_program_user_defaults(ctx()));
    std::vector<CommandCode> codes;
    for (const auto& r : engine().requests()) codes.push_back(r.code);
    EXPECT_EQ(codes.back(), kSetUserDefaults);
    EXPECT_EQ(engine().requests().back().value, 0u);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), cmd::kLogOn), 0);
    // The IP settings go nowhere without a card on a serial link.
    ctx().cfg().network_card.ip.address = 0x0A01A8C0;
    engine().clear_requests();
    EXPECT_TRUE(click_program_ip_cfg(ctx()));
    for (const auto& r : engine().requests()) EXPECT_NE(r.code, kCardWriteIpTrio);
}

}  // namespace
}  // namespace ondrel
