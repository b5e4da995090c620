// The request sequences of retrieve and program, asserted on the unit's record of requests:
// order, session values, scrambled pieces, piece sizes and offsets, progress, failures and ABORT.
#include <QDir>
#include <QFile>

#include "transfer_fixture.h"
#include "support/test_clock.h"

namespace ondrel {
namespace {

using namespace xfer;
using Seq = TransferTest;

// Builds a fault that answers a request of the given code with an error reply. The tests pass
// times 1 to hit a single request, and leave the default 0 for a fault that stays on that code.
sim::Fault error_at(CommandCode code, std::int64_t reply = -2, int times = 0) {
    return sim::Fault{sim::FaultKind::ErrorCode, reply, code, times};
}

// The full retrieve order from a unit with a new card. The first 8 codes are the unit's own steps,
// and the tests keep only those when there is no card or an old card. Users are read in two pieces
// and the IP switch table in four. SCTE-18 appears once here, and tests with more recipients
// insert further pieces at its index, 13.
std::vector<CommandCode> retrieve_codes_full() {
    return {kQuerySystem, kQueryAudio, kQueryDevices, kQueryEvents, kQueryEanText, kQueryCounties, kQueryUsers,
            kQueryUsers, kCardQueryNetwork, kCardQueryComms, kCardQuerySntp, kCardQueryAudio, kCardQueryVision,
            kCardQueryScte18, kCardQueryServers, kCardQuerySplicers, kCardQueryMiddleware, kCardQuerySnmp,
            kCardQueryIpSwitch, kCardQueryIpSwitch, kCardQueryIpSwitch, kCardQueryIpSwitch};
}

TEST_F(Seq, RetrieveOverTcpFromANewUnitWithACard) {
    tcp_config_unit();
    // The unit holds 2 vision devices, 5 SCTE-18 recipients and nothing else in its tables.
    for (int i = 0; i < 2; ++i) {
        // Starting from the stored default device and changing only its address keeps every other
        // field as the block holds it.
        VisionEntry v = unit_cfg().vision.devices[static_cast<std::size_t>(i)];
        // i << 24 changes only the top byte, so each device gets an address of its own.
        v.ip = 0x0A000010u + static_cast<std::uint32_t>(i << 24);
        unit_cfg().vision.put_device(v, i);
    }
    for (int i = 0; i < 5; ++i) {
        Scte18Recipient r;
        r.ip = 0x0B00000Au + static_cast<std::uint32_t>(i << 24);
        unit_cfg().scte18.put_recipient(r, i);
    }
    // A county the site file lacks, so the backup and the new site file can be told apart below.
    unit_cfg().counties.put_entry(CountyEntry{13001, 0, 0, {}});
    // Switching to a site first makes its file exist, so the retrieve has an older file to back
    // up.
    switch_site(ctx(), "Alpha");  // the site file exists before the retrieve
    reselect(true);
    // A complete retrieve hides this panel, as checked further down.
    c("panel_config_changed").setVisible(true);
    // Answers yes to the confirmation question. With no answer queued the retrieve does not start,
    // as the cancel test shows.
    app.op.answers.push_back(true);
    ASSERT_TRUE(click_query_config(ctx()).completed);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, "Retrieve Encoder/Decoder Configuration");

    auto q = steps();
    std::vector<CommandCode> expect = retrieve_codes_full();
    // Five recipients are read two at a time, which takes three SCTE-18 pieces: records 0-1, 2-3
    // and 4-5.
    expect.insert(expect.begin() + 13, kCardQueryScte18);  // recipients 0-1, then 2-3 and 4-5
    expect.insert(expect.begin() + 13, kCardQueryScte18);
    ASSERT_EQ(step_codes(), expect);
    // Session values: the EAN/EAT text and the vision table go with 0.
    for (const auto& r : q) {
        // Every other step carries the session value 1000.
        const bool zero = r.code == kQueryEanText || r.code == kCardQueryVision;
        EXPECT_EQ(r.value, zero ? 0u : 1000u) << std::hex << r.code;
    }
    // The users in two scrambled pieces of 16.
    EXPECT_TRUE(q[6].scrambled && q[7].scrambled);
    // Each user piece starts with two 16-bit big-endian fields. The first piece is {0, 16} and the
    // second {16, 16}, so 32 users are read in two halves.
    EXPECT_EQ(Bytes(q[6].payload.begin(), q[6].payload.begin() + 4), (Bytes{0, 0, 0, 16}));
    EXPECT_EQ(Bytes(q[7].payload.begin(), q[7].payload.begin() + 4), (Bytes{0, 16, 0, 16}));
    // Ranged reads: count and offset.
    auto range = [](const sim::Request& r) { return std::pair{get_be32(r.payload, 0), get_be32(r.payload, 4)}; };
    // q[12] is the vision read. It asks for four 864-byte records plus the 8-byte header at offset
    // 0, even though only 2 devices are held.
    EXPECT_EQ(range(q[12]), (std::pair<std::uint32_t, std::uint32_t>{4 * 864 + 8, 0}));
    // The SCTE-18 pieces: the first takes the header and records 0-1. The next two each take 2
    // records, starting after the header at 2*972+8 and then 4*972+8.
    EXPECT_EQ(range(q[13]), (std::pair<std::uint32_t, std::uint32_t>{2 * 972 + 8, 0}));
    EXPECT_EQ(range(q[14]), (std::pair<std::uint32_t, std::uint32_t>{2 * 972, 2 * 972 + 8}));
    EXPECT_EQ(range(q[15]), (std::pair<std::uint32_t, std::uint32_t>{2 * 972, 4 * 972 + 8}));
    EXPECT_TRUE(q[16].scrambled);  // EAC servers with a session
    EXPECT_TRUE(q[17].scrambled);  // DCM splicers
    // The middleware query sends this fixed 8-byte payload.
    EXPECT_EQ(q[18].payload, (Bytes{0, 0, 0x05, 0xA8, 0, 0, 0, 0}));
    // The first IP switch piece takes 13 records plus the header. The fourth, q[23], takes the
    // last 11 records from record 39 (three pieces of 13).
    EXPECT_EQ(range(q[20]), (std::pair<std::uint32_t, std::uint32_t>{13 * 176 + 8, 0}));
    EXPECT_EQ(range(q[23]), (std::pair<std::uint32_t, std::uint32_t>{11 * 176, 39 * 176 + 8}));

    const SiteConfig& cfg = ctx().cfg();
    EXPECT_EQ(cfg.vision.count, 2u);
    // Records past the unit's count stay at the block defaults, so nothing beyond count 2 is taken
    // from the reply.
    const VisionBlock defaults;
    for (std::size_t i = 2; i < 8; ++i) EXPECT_EQ(cfg.vision.devices[i], defaults.devices[i]);
    EXPECT_EQ(cfg.scte18.count, 5u);
    EXPECT_EQ(cfg.counties.entries[0].code, 13001u);
    // 46 is the progress maximum of a full retrieve with a card. Without a card it is 9.
    EXPECT_EQ(c("barUload").max(), 46);
    EXPECT_FALSE(c("panel_config_changed").visible());  // complete: stays hidden
    // The retrieve must not leave the site-switching flag set.
    EXPECT_FALSE(ctx().state.site_switching);
    // No session is left open, so the run logged off.
    EXPECT_TRUE(engine().sessions().empty());

    // The site file as it was before is kept, dated, outside the site list.
    QDir backups(QString::fromStdString(backup_folder(ctx())));
    // Exactly one dated copy of the site file is kept in the backup folder. It still holds the old
    // county (code 0), while the rewritten site file holds 13001.
    QStringList copies = backups.entryList({"Alpha_*.cfg"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    SiteConfig before;
    ASSERT_TRUE(before.load(backups.filePath(copies[0]).toStdString()));
    EXPECT_EQ(before.counties.entries[0].code, 0u);
    SiteConfig after;
    ASSERT_TRUE(after.load(ctx().state.site_config_file));
    EXPECT_EQ(after.counties.entries[0].code, 13001u);
}

TEST_F(Seq, RetrieveCancelledAtTheQuestionTouchesNothing) {
    tcp_config_unit();
    // No answer is queued, so the question is declined and not even the connect reaches the unit.
    EXPECT_FALSE(click_query_config(ctx()).started);
    EXPECT_TRUE(engine().requests().empty());
}

TEST_F(Seq, RetrieveSerialWithoutCardRunsTheUnitStepsOnly) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the serial connect's lost speed command times out once nothing more comes
    sim::UnitOptions o;
    // interface_kind 0 is a unit without a card. Only the 8 unit steps run, and the progress
    // maximum is 9.
    o.interface_kind = 0;
    serial_config_unit(o);
    app.op.answers.push_back(true);
    ASSERT_TRUE(click_query_config(ctx()).completed);
    EXPECT_EQ(c("barUload").max(), 9);
    auto all = retrieve_codes_full();
    EXPECT_EQ(step_codes(), std::vector<CommandCode>(all.begin(), all.begin() + 8));
}

TEST_F(Seq, RetrieveFromOldCards) {
    struct Case {
        std::uint32_t card;
        std::vector<CommandCode> network;
    };
    // Cards below kFirstNewCard get only the SNMP query, sent with four zero bytes and value 0. A
    // newer card runs the network steps through the EAC servers, and its last step is plain and
    // has no session.
    for (const Case& k : {Case{0, {kCardQuerySnmp}},
                          Case{0x10040, {kCardQuerySnmp}},
                          Case{0x10050,
                               {kCardQueryNetwork, kCardQueryComms, kCardQuerySntp, kCardQueryAudio, kCardQueryVision,
                                kCardQueryScte18, kCardQueryServers}}}) {
        SCOPED_TRACE(k.card);
        sim::UnitOptions o;
        o.card_version = k.card;
        // A card version of 0 goes with interface_kind 0, and any other version with 2.
        o.interface_kind = k.card ? 2 : 0;
        tcp_config_unit(o);
        SnmpServer trap;
        trap.address = 0x0A0A0A0A;
        unit_cfg().snmp.put_server(trap, 0);
        // The unit holds an SNMP server and the site an IP switch device. After the retrieve both
        // blocks are at their defaults, so the retrieve does not keep either.
        ctx().cfg().ip_switch.put_device(IpSwitchDevice{0, 0x0C00000A, 9100, "x", 0, {}}, 0);
        app.op.answers.push_back(true);
        ASSERT_TRUE(click_query_config(ctx()).completed);
        auto all = retrieve_codes_full();
        std::vector<CommandCode> expect(all.begin(), all.begin() + 8);
        expect.insert(expect.end(), k.network.begin(), k.network.end());
        EXPECT_EQ(step_codes(), expect);
        const auto q = steps();
        if (k.card < kFirstNewCard) {
            EXPECT_EQ(q[8].payload, Bytes(4, 0));
            EXPECT_EQ(q[8].value, 0u);
        } else {
            EXPECT_EQ(q.back().value, 0u);  // EAC servers without a session, plain
            EXPECT_FALSE(q.back().scrambled);
        }
        // The SNMP and IP switch blocks are left at their defaults.
        EXPECT_EQ(ctx().cfg().snmp.encode_file(), SnmpBlock().encode_file());
        EXPECT_EQ(ctx().cfg().ip_switch.count, 0u);
        // Closing the links makes each case connect afresh to a unit built with its own options.
        close_links(ctx());
        app.op.messages.clear();
    }
}

TEST_F(Seq, RetrieveFailureKeepsWhatWasStoredAndRestoresThePanel) {
    tcp_config_unit();
    unit_cfg().system_settings.station_id = "WXYZ";
    // Failing the third step: the system and audio blocks are already read and must stay stored.
    engine().set_faults({error_at(kQueryDevices)});
    c("panel_config_changed").setVisible(true);
    app.op.answers.push_back(true);
    EXPECT_FALSE(click_query_config(ctx()).completed);
    // Three messages: the question, the step's failure, and the report of what the incomplete run
    // changed in the site file.
    ASSERT_EQ(app.op.messages.size(), 3u);
    EXPECT_EQ(app.op.messages[1].title, "Get Device Configuration Failed");
    EXPECT_EQ(app.op.messages[2].title, "Retrieve Incomplete");
    EXPECT_EQ(step_codes(), (std::vector<CommandCode>{kQuerySystem, kQueryAudio, kQueryDevices}));
    // The panel is shown again as it was before the run, because the retrieve was not complete.
    EXPECT_TRUE(c("panel_config_changed").visible());
    SiteConfig saved;
    ASSERT_TRUE(saved.load(ctx().state.site_config_file));
    EXPECT_EQ(saved.system_settings.station_id.substr(0, 4), "WXYZ");
    EXPECT_TRUE(c("pgcMain").enabled());
    EXPECT_TRUE(engine().sessions().empty());
}

TEST_F(Seq, RetrieveWithAWrongPasswordEndsAfterTheLogOn) {
    tcp_config_unit();
    // A password the simulated unit refuses: the run ends after the log-on, before any
    // configuration step.
    c("edit_comm_password").setText("9999");
    app.op.answers.push_back(true);
    EXPECT_FALSE(click_query_config(ctx()).started);
    EXPECT_TRUE(steps().empty());
    // The first 19 characters are exactly "User Password Error".
    EXPECT_EQ(app.op.messages.back().text.left(19), "User Password Error");
}

TEST_F(Seq, AbortTakesEffectAtTheNextStep) {
    tcp_config_unit();
    unit_cfg().system_settings.station_id = "ABRT";
    // The click comes while the audio query is being handled. The audio step still finishes, and
    // no further step is sent.
    engine().on_request = [this](const sim::Request& r) {
        if (r.code == kQueryAudio) c("btnFAbort").click();
    };
    app.op.answers.push_back(true);
    EXPECT_FALSE(click_query_config(ctx()).completed);
    EXPECT_EQ(step_codes(), (std::vector<CommandCode>{kQuerySystem, kQueryAudio}));
    ASSERT_EQ(app.op.messages.size(), 2u);
    EXPECT_EQ(app.op.messages[1].title, "Retrieve Incomplete");
    // The abort button's tag is set back to 0 once the run has stopped.
    EXPECT_EQ(c("btnFAbort").tag(), 0);
    SiteConfig saved;
    ASSERT_TRUE(saved.load(ctx().state.site_config_file));
    // The system block read before the abort is kept in the site file.
    EXPECT_EQ(saved.system_settings.station_id.substr(0, 4), "ABRT");
    EXPECT_TRUE(engine().sessions().empty());
}

// ---- program ----

TEST_F(Seq, ProgramSequencePiecesAndProgress) {
    tcp_config_unit();
    fill_full_config(ctx().cfg(), 3);
    ASSERT_TRUE(click_program_config(ctx()).completed);
    auto q = steps();
    // The program order: the unit writes and their commit come first, then the card writes. Vision
    // and the EAC servers take two pieces each, and SCTE-18 takes 32 pieces of 2 for 64
    // recipients. A done marker follows, then SNMP, four IP switch pieces, and the flash save
    // last.
    std::vector<CommandCode> expect = {kWriteSystem, kWriteAudio, kWriteDevices, kWriteAuxiliary, kWriteEvents,
                                       kWriteEanText, kWriteCounties, kWriteUsers, kWriteUsers, kCommit,
                                       kCardWriteComms, kCardWriteNetwork, kCardWriteSntp, kCardWriteAudio,
                                       kCardWriteVision, kCardWriteVision, kCardWriteServers, kCardWriteServers,
                                       kCardWriteSplicers, kCardWriteMiddleware};
    expect.insert(expect.end(), 32, kCardWriteScte18);
    expect.insert(expect.end(), {kCardScte18Done, kCardWriteSnmp});
    expect.insert(expect.end(), 4, kCardWriteIpSwitch);
    expect.push_back(kCardSaveFlash);
    ASSERT_EQ(step_codes(), expect);
    for (const auto& r : q) EXPECT_EQ(r.value, 1000u);
    // The commit's payload opens with these four characters.
    EXPECT_EQ(std::string(q[9].payload.begin(), q[9].payload.begin() + 4), "ySyY");
    EXPECT_TRUE(q[7].scrambled && q[8].scrambled);
    // Byte 1 of each user piece is the start of its 16-user half: 0, then 16.
    EXPECT_EQ(q[7].payload[1], 0);
    EXPECT_EQ(q[8].payload[1], 16);
    // The auxiliary record in its default state.
    Bytes aux(256, 0);
    aux[2] = 12;
    aux[4] = 30;
    EXPECT_EQ(q[3].payload, aux);
    // Vision pieces 0-3 and 4-7 (scrambled); the first carries the header.
    EXPECT_TRUE(q[14].scrambled);
    // Byte 15 is header byte 7, set to 8 here, just as the middleware header's byte 7 holds its 4
    // records.
    EXPECT_EQ(get_be32(q[14].payload, 0), 4u * 864 + 8);
    EXPECT_EQ(q[14].payload[15], 8);
    // The second vision piece starts after the header and the first four records.
    EXPECT_EQ(get_be32(q[15].payload, 4), 4u * 864 + 8);
    // SCTE-18 pieces of 2, plain; the last starts at record 62.
    EXPECT_FALSE(q[20].scrambled);
    // q[51] is the last of the 32 SCTE-18 pieces (q[20] to q[51]), so it starts at record 62.
    EXPECT_EQ(get_be32(q[51].payload, 4), 62u * 972 + 8);
    // IP switch pieces 13, 13, 13, 11.
    EXPECT_EQ(get_be32(q[54].payload, 0), 13u * 176 + 8);
    EXPECT_EQ(get_be32(q[57].payload, 0), 11u * 176);
    // The middleware write: 4 records of 180 bytes, header byte 3 = 1, byte 7 = 4.
    EXPECT_EQ(get_be32(q[19].payload, 0), 4u * 180 + 8);
    EXPECT_EQ(q[19].payload[11], 1);
    EXPECT_EQ(q[19].payload[15], 4);
    // Progress counts 25 plus one per SCTE-18 piece.
    EXPECT_EQ(c("barUload").max(), 25 + 32);
    EXPECT_TRUE(c("pgcMain").enabled());
}

TEST_F(Seq, ProgramProgressMaximumAndDebugMode) {
    tcp_config_unit();
    // A county and a nonzero card address are both needed, or the pre-log-on checks refuse the
    // programming.
    ctx().cfg().counties.put_entry(CountyEntry{13001, 0, 0, {}});
    ctx().cfg().network_card.ip.address = 0x0A01A8C0;  // 192.168.1.10
    for (int i = 0; i < 5; ++i) {
        Scte18Recipient r;
        r.ip = 0x0B00000Au + static_cast<std::uint32_t>(i << 24);
        ctx().cfg().scte18.put_recipient(r, i);
    }
    ctx().state.debug_mode = true;
    ASSERT_TRUE(click_program_config(ctx()).completed);
    // With five recipients and debug mode set, the maximum drops to 28. Debug mode also leaves out
    // the SCTE-18 done marker.
    EXPECT_EQ(c("barUload").max(), 28);
    auto codes = step_codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kCardScte18Done), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kCardWriteScte18), 3);
    // Empty tables still send one piece carrying only the header.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kCardWriteVision), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kCardWriteIpSwitch), 1);
}

TEST_F(Seq, ProgramOverSerialWithoutACard) {
    testing::TestClock clock;
    clock.skip_idle_waits();  // the serial connect's lost speed command times out once nothing more comes
    sim::UnitOptions o;
    o.interface_kind = 0;
    // Without a card the programming stops at the commit, and the progress maximum is 11.
    serial_config_unit(o);
    ctx().cfg().counties.put_entry(CountyEntry{13001, 0, 0, {}});
    ASSERT_TRUE(click_program_config(ctx()).completed);
    EXPECT_EQ(c("barUload").max(), 11);
    EXPECT_EQ(step_codes(), (std::vector<CommandCode>{kWriteSystem, kWriteAudio, kWriteDevices, kWriteAuxiliary,
                                                     kWriteEvents, kWriteEanText, kWriteCounties, kWriteUsers,
                                                     kWriteUsers, kCommit}));
}

TEST_F(Seq, ProgramChecksRefuseBeforeLogOn) {
    struct Case {
        const char* title;
        std::function<void(SiteConfig&)> spoil;
    };
    // Each spoiler breaks one rule the checks enforce. The programming must not start and must
    // show one message, and the log-on must never be sent.
    const std::vector<Case> cases = {
        {"Error - Invalid Configuration", [](SiteConfig& c) { c.counties.set_defaults(); }},
        {"Error - Invalid IP Configuration", [](SiteConfig& c) { c.network_card.ip.address = 0; }},
        {"Error - Invalid SNTP Configuration", [](SiteConfig& c) {
             c.network_card.ntp.enabled = 1;
             c.network_card.ntp.primary = c.network_card.ntp.secondary = 0;
         }}};
    tcp_config_unit();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.title);
        fill_full_config(ctx().cfg(), 4);
        k.spoil(ctx().cfg());
        engine().clear_requests();
        app.op.messages.clear();
        EXPECT_FALSE(click_program_config(ctx()).started);
        ASSERT_EQ(app.op.messages.size(), 1u);
        EXPECT_EQ(app.op.messages[0].title, k.title);
        for (const auto& r : engine().requests()) EXPECT_NE(r.code, cmd::kLogOn);
        // The main pages are enabled again after the refusal.
        EXPECT_TRUE(c("pgcMain").enabled());
    }
}

TEST_F(Seq, DecoderOnlyUnitGetsNoAutomaticRwt) {
    sim::UnitOptions o;
    // Board type 5 is the decoder-only board named in the expected message.
    o.board_type = 5;
    tcp_config_unit(o);
    engine().board().board_type = 5;
    fill_full_config(ctx().cfg(), 5);
    ctx().cfg().system_settings.rwt_mode = SystemSettingsBlock::kRwtCountyOfLicense;
    // The run still completes. The RWT mode is switched to disabled in the site and marked
    // changed, and the unit receives disabled as well.
    ASSERT_TRUE(click_program_config(ctx()).completed);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, "Error - Decoder Only Cannot Encode a RWT");
    EXPECT_EQ(ctx().cfg().system_settings.rwt_mode, SystemSettingsBlock::kRwtDisabled);
    EXPECT_TRUE(ctx().cfg().system_settings.changed);
    EXPECT_EQ(unit_cfg().system_settings.rwt_mode, SystemSettingsBlock::kRwtDisabled);
}

TEST_F(Seq, ProgramFailuresWhichAbortAndWhichOnlyReport) {
    struct Case {
        sim::Fault fault;
        const char* title;
        bool completes;
        CommandCode absent;  // a code that must not be sent
    };
    // Counties and the first user piece abort before the commit. An auxiliary error is silent and
    // the run completes. An error reply to the commit fails the run. A refused SCTE-18 done marker
    // stops the run before the SNMP write.
    const std::vector<Case> cases = {
        {error_at(kWriteCounties), "County Configuration Error", false, kCommit},
        {error_at(kWriteUsers, -2, 1), "User Accounts Configuration Error", false, kCommit},
        {error_at(kWriteAuxiliary), nullptr, true, 0},
        // An error reply is a refusal to take the configuration into use (silence is not).
        {error_at(kCommit), "Configuration Commit Failed", false, 0},
        {error_at(kCardScte18Done), "SCTE-18 Configuration Failed", false, kCardWriteSnmp},
    };
    tcp_config_unit();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.title ? k.title : "quiet");
        // Refilled every case, so the configuration passes the pre-log-on checks again.
        fill_full_config(ctx().cfg(), 6);
        engine().clear_requests();
        engine().set_faults({k.fault});
        app.op.messages.clear();
        EXPECT_EQ(click_program_config(ctx()).completed, k.completes);
        if (k.title) {
            ASSERT_EQ(app.op.messages.size(), 1u);
            EXPECT_EQ(app.op.messages[0].title, k.title);
        } else {
            EXPECT_TRUE(app.op.messages.empty());
        }
        auto codes = step_codes();
        if (k.absent) {
            EXPECT_EQ(std::count(codes.begin(), codes.end(), k.absent), 0);
        }
        // With times 1 only the first user piece fails, and the second is never sent.
        if (k.fault.code == kWriteUsers) {
            EXPECT_EQ(std::count(codes.begin(), codes.end(), kWriteUsers), 1);
        }
    }
}

TEST_F(Seq, ProgramSecondEacPieceFailureReportsButDoesNotAbort) {
    tcp_config_unit();
    fill_full_config(ctx().cfg(), 7);
    // Fail only the second EAC piece.
    int seen = 0;
    // seen is captured by reference and counts the EAC server pieces. The fault is set when the
    // second piece arrives.
    engine().on_request = [&](const sim::Request& r) {
        if (r.code == kCardWriteServers && ++seen == 2) engine().set_faults({error_at(kCardWriteServers, -2, 1)});
    };
    // The fault is consulted after on_request, so it hits the second piece. The run goes on to the
    // end, but a step that reported a failure fails the programming.
    EXPECT_FALSE(click_program_config(ctx()).completed);
    ASSERT_EQ(app.op.messages.size(), 1u);
    EXPECT_EQ(app.op.messages[0].title, "EAC Server Configuration Failed");
    auto sent = step_codes();
    // The run continued through to the flash save, even though it reports failure.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kCardSaveFlash), 1);

    // A failing first piece aborts.
    engine().on_request = nullptr;
    engine().set_faults({error_at(kCardWriteServers, -2, 1)});
    engine().clear_requests();
    EXPECT_FALSE(click_program_config(ctx()).completed);
    auto codes = step_codes();
    // A failing first piece aborts the run before the flash save.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kCardSaveFlash), 0);
}

}  // namespace
}  // namespace ondrel
