// "Retrieve Configuration": the unit's whole configuration into the current site, block by block.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <optional>

#include "core/ops/app_hooks.h"
#include "config/file_io.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"
#include "link/reply_codes.h"
#include "sites/ops/site_ops.h"
#include "sites/site_pending.h"
#include "transfer/ops/config_transfer.h"
#include "transfer/ops/transfer_run.h"
#include "transfer/server_kinds_image.h"
#include "transfer/transfer_codes.h"

namespace ondrel {

using namespace xfer;

namespace {

// Runs the "Retrieve Configuration" operation. After the operator confirms, it connects, reads
// board_info, and logs on unless the firmware is old. It then asks the unit for each configuration
// block in turn, and for the network card's blocks when the link is TCP or the board has a card.
// Each Retrieve step parses replies into the context's site configuration, then either marks the
// block through TransferRun::stored or reports through TransferRun::fail, which by default aborts
// so every later go() check skips its step. WholeBlockOrNone guards blocks filled from several
// replies, and keep_retrieved_blocks copies the site file before saving the changed blocks.
const QString kRetrieveTitle = "Retrieve Encoder/Decoder Configuration";
// Asked with kRetrieveTitle as an OK/Cancel question; Cancel, or no operator at all, ends the
// operation before any connection is made.
const QString kRetrieveQuestion =
    "This Operation will Retrieve and Save the Encoder/Decoder Configuration.\nThe Software will be Changed to "
    "Reflect the Encoder/Decoder Configuration.\nSelect the \"OK\" Button to Continue, or Cancel to Abort this "
    "Operation.";
const QString kRetrievingText = "... Wait a Moment ...\nRetrieving Data from the Encoder/Decoder";

// Two-byte big-endian record index for the per-record queries of old units; for example, 300
// becomes {0x01, 0x2C}. Only the low 16 bits of index survive.
Bytes be16_payload(int index) { return Bytes{static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)}; }

// The 8-byte request of a ranged read: byte count, byte offset.
Bytes ranged_request(std::size_t first, std::size_t n, std::size_t record_size) {
    Bytes b(8, 0);
    // The first piece also carries the reply's 8-byte header, so its count grows by 8 and its
    // offset is 0; later pieces skip that header, so their offset is first * record_size + 8. With
    // record_size 40: first 0, n 10 gives count 408, offset 0; first 10, n 5 gives count 200,
    // offset 408.
    put_be32(b, 0, static_cast<std::uint32_t>(n * record_size + (first == 0 ? 8 : 0)));
    put_be32(b, 4, static_cast<std::uint32_t>(first == 0 ? 0 : first * record_size + 8));
    return b;
}

// A block filled from several replies is taken whole or not at all: unless every piece of it arrived,
// the block returns to what it held before (and to its changed mark), so the site file never gets a
// block that is half from the unit and half from before.
template <class Block>
class WholeBlockOrNone {
public:
    // Takes a heap copy of the block and the run's failure count at construction, so only failures
    // reported while the guard lives count against the block.
    WholeBlockOrNone(const TransferRun& run, Block& block)
        : run_(run), block_(block), before_(std::make_unique<Block>(block)), failures_(run.failures()) {}
    // Runs on every exit, including the early returns after run.fail, so a step that never reaches
    // all_received restores the copy. Only the block goes back; the site's config_changed and the
    // run's stored_any keep what stored set.
    ~WholeBlockOrNone() {
        if (!received_) block_ = *before_;
    }
    WholeBlockOrNone(const WholeBlockOrNone&) = delete;
    WholeBlockOrNone& operator=(const WholeBlockOrNone&) = delete;
    // After the last piece: the block is kept when no piece failed on the way.
    void all_received() { received_ = run_.failures() == failures_; }

private:
    const TransferRun& run_;
    Block& block_;
    std::unique_ptr<Block> before_;  // the large tables stay off the stack
    int failures_;
    bool received_ = false;
};

class Retrieve {
public:
    explicit Retrieve(TransferRun& r) : run(r), ctx(r.ctx), cfg(r.ctx.cfg()) {}

    void unit_steps();
    void network_steps();

private:
    TransferRun& run;
    AppContext& ctx;
    SiteConfig& cfg;

    // Each step starts only while this holds; a fail with its default abort makes it false for the
    // rest of the run.
    bool go() const { return !run.aborted(); }
    // The session number passed as the command value of new-unit queries; it stays 0 for old
    // firmware, where no log-on is made.
    std::uint32_t sv() const { return static_cast<std::uint32_t>(run.session); }
    // A new unit's query: binary, plain, with the session number.
    Bytes ask_new(CommandCode code, std::uint32_t value, const Bytes& payload = {}, int scramble = 0) {
        return run.ask(code, payload, value, scramble, 1);
    }
    Bytes ask_old(CommandCode code, const Bytes& payload = {}) {
        // Old units get value 0 and the frame kind of old_frame_kind: 0 on a binary link, -1 for
        // text frames.
        return run.ask(code, payload, 0, run.old_frame_kind(), 1);
    }

    void system_step();
    void audio_step();
    void devices_step();
    void events_step();
    void ean_text_step();
    void counties_step();
    void users_step();
    void network_settings_step(bool old_card);
    void card_part_step(CommandCode code, NetworkCardBlock::Part part, const QString& text, const QString& title);
    void vision_step();
    void scte18_step();
    void eac_step(std::uint32_t value);
    void splicer_step();
    void middleware_step();
    void snmp_step();
    void ip_switch_step();
};

// Old firmware has no EAN/EAT custom text query, so that step runs only for new firmware.
void Retrieve::unit_steps() {
    if (go()) system_step();
    if (go()) audio_step();
    if (go()) devices_step();
    if (go()) events_step();
    if (go() && !run.old_firmware) ean_text_step();
    if (go()) counties_step();
    if (go()) users_step();
}

void Retrieve::system_step() {
    const QString text = "Error Retrieving Encoder/Decoder System Configuration",
                  title = "Get System Configuration Failed";
    SystemSettingsBlock& s = cfg.system_settings;
    // Old firmware answers in two replies, a status of at least 16 bytes and a configuration of at
    // least 32, and from_short_status needs both.
    if (run.old_firmware) {
        Bytes status = ask_old(kQueryOldSystem);
        if (status.size() <= 15) return run.fail(text, title);
        Bytes config = ask_old(kQueryOldSystemConfig);
        if (config.size() < 32 || !s.from_short_status(status, config)) return run.fail(text, title);
    } else {
        // A new unit sends the whole image in one reply of at least kImageSize bytes.
        Bytes reply = ask_new(kQuerySystem, sv());
        if (reply.size() < SystemSettingsBlock::kImageSize || !s.from_unit_image(reply)) return run.fail(text, title);
        // The site keeps its own name.
        s.set_site_name(cfg.main_info.site_name);
    }
    // validate runs on both paths before the block is marked stored.
    s.validate();
    run.stored(s);
}

void Retrieve::audio_step() {
    const QString text = "Error Retrieving Encoder/Decoder Audio Configuration", title = "Get Audio Configuration Failed";
    // Old firmware: a status of at least 18 bytes plus the expansion audio reply of at least 16; a
    // new unit's single image needs 64 bytes.
    if (run.old_firmware) {
        Bytes status = ask_old(kQueryAudio);
        if (status.size() <= 17) return run.fail(text, title);
        Bytes expansion = ask_old(kQueryOldExpansionAudio);
        if (expansion.size() < 16 || !cfg.audio.from_short_status(status, expansion)) return run.fail(text, title);
    } else {
        Bytes reply = ask_new(kQueryAudio, sv());
        if (reply.size() < 64 || !cfg.audio.from_unit_image(reply)) return run.fail(text, title);
    }
    run.stored(cfg.audio);
}

void Retrieve::devices_step() {
    const QString text = "Error Retrieving Encoder/Decoder Device Configuration",
                  title = "Get Device Configuration Failed";
    CharGenBlock& g = cfg.chargen;
    if (run.old_firmware) {
        // Old firmware: the character generator reply needs at least 5 bytes and the network reply
        // at least 10; past those sizes both are loaded.
        Bytes kestrel = ask_old(kQueryOldCharGen);
        if (kestrel.size() < 5) return run.fail(text, title);
        Bytes network = ask_old(kQueryOldNetwork);
        if (network.size() < 10) return run.fail(text, title);
        g.load_legacy(kestrel, network);
        g.kestrel_from_short_status(kestrel);
    } else {
        Bytes reply = ask_new(kQueryDevices, sv());
        using P = CharGenBlock::Part;
        // The one reply holds the general, kestrel, telephone and serial images back to back, each
        // image_size(p) bytes. They are parsed into a copy that replaces g only when all four fit
        // and parse, so a short or bad reply leaves g as it was.
        CharGenBlock read = g;
        std::size_t at = 0;
        for (P p : {P::general, P::kestrel, P::telephone, P::serial}) {
            const std::size_t n = CharGenBlock::image_size(p);
            if (reply.size() < at + n || !read.from_unit_image(p, ByteSpan(reply).subspan(at, n)))
                return run.fail(text, title);
            at += n;
        }
        g = read;
    }
    run.stored(g);
}

void Retrieve::events_step() {
    const QString text = "Error Retrieving Encoder/Decoder EAS Event Configuration",
                  title = "Get EAS Event Configuration Failed";
    EasEventsBlock& e = cfg.eas_events;
    // A failure on any of the records below, or on the new image, returns the events block to its
    // earlier contents.
    WholeBlockOrNone whole(run, e);
    if (run.old_firmware) {
        // Old firmware: one query per event record, indexes 0 to 61, and each one must parse.
        for (int i = 0; i < 62; ++i) {
            Bytes reply = ask_old(kQueryEvent, be16_payload(i));
            if (reply.empty() || !e.from_unit_event_record(i, reply)) return run.fail(text, title);
        }
    } else {
        Bytes reply = ask_new(kQueryEvents, sv());
        if (!e.from_unit_image(reply)) return run.fail(text, title);
    }
    // The text block is marked changed with the events block, as ean_text_step marks the events
    // block with the text. keep_retrieved_blocks also writes the text block whenever the events
    // block changed, so the two go to the file together.
    cfg.text_ean.changed = true;
    run.stored(e);
    whole.all_received();
    // Only after a complete events read is the events grid moved to item 1, and only when its
    // index was below 1.
    if (ctx.c("grid_events").itemIndex() < 1) ctx.c("grid_events").setItemIndex(1);
}

void Retrieve::ean_text_step() {
    // Asked with value 0 rather than the session number.
    Bytes reply = ask_new(kQueryEanText, 0);
    if (!cfg.text_ean.from_unit_image(reply))
        return run.fail("Error Retrieving EAN/EAT Custom Text Configuration", "Get EAN/EAT Custom Text Failed");
    cfg.eas_events.changed = true;
    run.stored(cfg.text_ean);
}

void Retrieve::counties_step() {
    const QString text = "Error Retrieving Encoder/Decoder County Configuration",
                  title = "Get County Configuration Failed";
    CountiesBlock& c = cfg.counties;
    WholeBlockOrNone whole(run, c);
    if (run.old_firmware) {
        // The list starts from defaults, so entries past the last record read keep their default
        // values.
        c.set_defaults();
        for (int i = 0; i < static_cast<int>(CountiesBlock::kEntryCount); ++i) {
            Bytes reply = ask_old(kQueryCounty, be16_payload(i));
            bool ok = !reply.empty() && c.from_unit_county_record(i, reply);
            const std::uint32_t code = ok ? c.entries[static_cast<std::size_t>(i)].code : 0;
            // A record that is missing, fails to parse, or has a code outside 1000..99999 ends the
            // list; only at index 0 does it fail the step. With records 0 to 4 valid and record 5
            // holding code 0, entry 5 is cleared, the loop stops, and five counties are kept.
            if (!ok || code < 1000 || code > 99999) {
                if (i == 0) return run.fail(text, title);
                // An empty record ends the list; what it left behind is not a county.
                if (ok) c.entries[static_cast<std::size_t>(i)] = CountyEntry{};
                break;
            }
        }
    } else {
        Bytes reply = ask_new(kQueryCounties, sv());
        if (!c.from_unit_image(reply)) return run.fail(text, title);
    }
    run.stored(c);
    whole.all_received();
}

void Retrieve::users_step() {
    UsersBlock& u = cfg.users;
    if (run.old_firmware) {
        // Never fails: the list holds whatever was read.
        u.clear_all_but_first();
        // Entry i + 1 takes the reply to index i; the unit's index 23 has no entry to go to.
        for (int i = 0; i <= 23; ++i) {
            // Checks the entry the previous query filled (entry 0 for i = 0, kept by
            // clear_all_but_first); a number outside 500..999 ends the list. If the reply to index
            // 2 filled entry 3 with number 0, the loop stops after three queries, indexes 0 to 2.
            const std::uint32_t number = u.users[static_cast<std::size_t>(i)].number;
            if (number < 500 || number > 999) break;
            Bytes reply = ask_old(kQueryTelUser, be16_payload(i));
            // An empty or unparsed reply also ends the list without a report.
            if (reply.empty() || !u.user_from_telephone_record(i + 1, reply)) break;
        }
        run.stored(u);
        return;
    }
    const QString text = "Error Retrieving Encoder/Decoder User Account Configuration",
                  title = "Get User Account Configuration Failed";
    UsersBlock read = u;
    // New units: two queries of 16 users each, starting at 0 and 16, with scramble 1 and the
    // request carrying first and the count 16. Both are parsed into a copy, so u changes only when
    // both succeed.
    for (int first : {0, 16}) {
        Bytes request = {0, static_cast<std::uint8_t>(first), 0, 16};
        Bytes reply = ask_new(kQueryUsers, sv(), request, 1);
        if (!read.from_unit_image(first, 16, reply)) return run.fail(text, title);
    }
    u = read;
    run.stored(u);
}

// ---- network card ----

void Retrieve::network_steps() {
    const std::uint32_t card = cfg.board_info.card_version;
    // Cards below kFirstNewCard take the old path; cards at or above kFirstFullCard also get the
    // splicer, middleware, SNMP and IP switch steps.
    const bool old_card = card < kFirstNewCard;
    {
        // The network card block is made of the network settings, communications, SNTP and digital
        // audio replies (an old card's one reply fills it).
        WholeBlockOrNone whole_card(run, cfg.network_card);
        // The guard's copy was taken before these defaults, so a failed network read restores the
        // card block as it was before them. The other five blocks have no guard here and stay at
        // their defaults in memory.
        if (old_card) {
            for (ConfigBlock* b : std::initializer_list<ConfigBlock*>{&cfg.network_card, &cfg.dvs168, &cfg.vision,
                                                                       &cfg.scte18, &cfg.snmp, &cfg.ip_switch})
                b->set_defaults();
            cfg.network_card.validate();
        }
        // Returning here without all_received restores the card block.
        if (!go()) return;
        network_settings_step(old_card);
        // An old card has only this one reply, so the vision, SCTE-18 and server steps are
        // skipped.
        if (old_card) return whole_card.all_received();
        using P = NetworkCardBlock::Part;
        if (go())
            card_part_step(kCardQueryComms, P::main, "Error Retrieving Torvel Communications Configuration",
                           "Get Communications Configuration Failed");
        if (go())
            card_part_step(kCardQuerySntp, P::ntp, "Error Retrieving SNTP Configuration", "Get SNTP Configuration Failed");
        // Each part step aborts on failure; returning here before all_received restores the whole
        // card block.
        if (!go()) return;
        card_part_step(kCardQueryAudio, P::audio_file, "Error Retrieving Digital Audio Configuration",
                       "Get Digital Audio Configuration Failed");
        whole_card.all_received();
    }
    if (go()) vision_step();
    if (go()) scte18_step();
    if (card >= kFirstFullCard) {
        {
            // EAC servers, DCM splicers and middleware servers share the DVS-168 servers block.
            WholeBlockOrNone whole_servers(run, cfg.dvs168);
            // eac_step resets the servers block and fills its EAC part first; splicers and then
            // middleware take the slots left after it.
            if (go()) eac_step(sv());
            if (go()) splicer_step();
            if (go()) {
                middleware_step();
                // Reached only while the run is still going. A splicer or middleware failure does
                // not abort but raises the failure count, so the servers block is restored while
                // the run goes on to SNMP and IP switch.
                whole_servers.all_received();
            }
        }
        if (go()) snmp_step();
        if (go()) ip_switch_step();
    } else {
        if (go()) {
            WholeBlockOrNone whole_servers(run, cfg.dvs168);
            // Cards between kFirstNewCard and kFirstFullCard read only EAC servers, with value 0
            // and so without scrambling.
            eac_step(0);
            whole_servers.all_received();
        }
        cfg.snmp.set_defaults();
        cfg.ip_switch.set_defaults();
        // These marks are set directly, not through stored, so they add no progress step and do
        // not set stored_any.
        cfg.snmp.changed = cfg.ip_switch.changed = true;
    }
}

void Retrieve::network_settings_step(bool old_card) {
    const QString text = "Error Retrieving Torvel Network Configuration", title = "Get Network Configuration Failed";
    NetworkCardBlock& n = cfg.network_card;
    if (old_card) {
        // An old card's network status comes from kCardQuerySnmp with four zero bytes, value 0,
        // and the same frame-kind rule as old_frame_kind.
        Bytes reply = run.ask(kCardQuerySnmp, Bytes(4, 0), 0, ctx.state.binary_frames ? 0 : -1, 1);
        if (!n.from_short_network_status(reply)) return run.fail(text, title);
    } else {
        // The new card's network image is taken past its 8-byte header when image_data finds a
        // header for this length.
        const std::size_t len = NetworkCardBlock::image_data_length(NetworkCardBlock::Part::ip);
        Bytes reply = ask_new(kCardQueryNetwork, sv());
        if (!n.from_unit_image(NetworkCardBlock::Part::ip, image_data(reply, len))) return run.fail(text, title);
    }
    run.stored(n);
}

void Retrieve::card_part_step(CommandCode code, NetworkCardBlock::Part part, const QString& text,
                              const QString& title) {
    // Reads one new-card part with the session number into the shared network card block; each
    // part has its own data length for image_data.
    Bytes reply = ask_new(code, sv());
    if (!cfg.network_card.from_unit_image(part, image_data(reply, NetworkCardBlock::image_data_length(part))))
        return run.fail(text, title);
    run.stored(cfg.network_card);
}

void Retrieve::vision_step() {
    const QString text = "Error Retrieving Prismet Configuration", title = "Get Prismet Configuration Failed";
    VisionBlock& v = cfg.vision;
    WholeBlockOrNone whole(run, v);
    // Defaults are set after the guard's copy, so a failure returns the block to what it held
    // before the retrieve, not to defaults.
    v.set_defaults();
    const std::size_t size = VisionBlock::kUnitRecordSize;
    // Vision queries use value 0 and scramble 0; the first piece also brings the header with the
    // device count.
    Bytes reply = run.ask(kCardQueryVision, ranged_request(0, kVisionPiece, size), 0, 0, 1);
    if (!v.from_unit_image(reply, 0, kVisionPiece)) return run.fail(text, title);
    // The count is clamped to kMaxDevices, and at most one more request reads the rest. With
    // kVisionPiece 8 and a count of 12, the second request asks for 4 records at offset 8 * size +
    // 8.
    std::size_t count = std::min<std::size_t>(v.count, VisionBlock::kMaxDevices);
    if (count > kVisionPiece) {
        reply = run.ask(kCardQueryVision, ranged_request(kVisionPiece, count - kVisionPiece, size), 0, 0, 1);
        if (!v.from_unit_image(reply, kVisionPiece, count - kVisionPiece)) return run.fail(text, title);
    }
    const VisionBlock defaults;
    // Slots past the count take the devices of a default-constructed block.
    for (std::size_t i = count; i < VisionBlock::kMaxDevices; ++i) v.devices[i] = defaults.devices[i];
    v.normalise();
    run.stored(v);
    whole.all_received();
}

void Retrieve::scte18_step() {
    const QString text = "Error Retrieving SCTE-18 Configuration", title = "Get SCTE-18 Configuration Failed";
    Scte18Block& s = cfg.scte18;
    WholeBlockOrNone whole(run, s);
    s.set_defaults();
    const std::size_t size = Scte18Block::kUnitRecordSize;
    // Unlike vision, SCTE-18 queries carry the session number.
    Bytes reply = run.ask(kCardQueryScte18, ranged_request(0, kScte18Piece, size), sv(), 0, 1);
    if (!s.from_unit_image(reply, 0, kScte18Piece)) return run.fail(text, title);
    run.step_progress();
    // A header count above kMaxRecipients is not followed: only the first piece's records are
    // kept.
    std::size_t count = s.count > Scte18Block::kMaxRecipients ? kScte18Piece : s.count;
    // Further pieces are always full kScte18Piece requests. With a piece of 10 and a count of 25,
    // pieces start at 10 and 20, and the second asks for records 20 to 29.
    for (std::size_t next = kScte18Piece; next < count; next += kScte18Piece) {
        reply = run.ask(kCardQueryScte18, ranged_request(next, kScte18Piece, size), sv(), 0, 1);
        if (!s.from_unit_image(reply, next, kScte18Piece)) return run.fail(text, title);
        run.step_progress();
    }
    // Slots past the count are emptied, with a progress step on every odd slot. When a pause is
    // configured, each slot also waits its full time, since the wait's condition never holds.
    for (std::size_t i = count; i < Scte18Block::kMaxRecipients; ++i) {
        s.recipients[i] = Scte18Recipient{};
        if (i % 2) run.step_progress();
        if (transfer_pauses().scte18_slot_ms > 0) wait_for([] { return false; }, transfer_pauses().scte18_slot_ms);
    }
    s.normalise();
    run.stored(s);
    whole.all_received();
}

void Retrieve::eac_step(std::uint32_t value) {
    const QString text = "Error Retrieving EAC Server Configuration", title = "Get EAC Server Configuration Failed";
    Dvs168Block& d = cfg.dvs168;
    // The servers block is reset here, so EAC servers always take the first slots.
    d.set_defaults();
    const std::size_t size = Dvs168Block::kUnitRecordSize;
    // Value 0 goes unscrambled; a session number brings scramble 1.
    const int scramble = value ? 1 : 0;
    Bytes reply = run.ask(kCardQueryServers, ranged_request(0, kServerPiece, size), value, scramble, 1);
    if (!d.from_unit_image(reply, 0, kServerPiece)) return run.fail(text, title);
    run.step_progress();
    const std::size_t count = std::min<std::size_t>(d.count, kMaxServersPerKind);
    if (count > kServerPiece) {
        const std::size_t rest = count - kServerPiece;
        reply = run.ask(kCardQueryServers, ranged_request(kServerPiece, rest, size), value, scramble, 1);
        // A failing second piece is reported without aborting; the block is still normalised and
        // stored, but the failure count rose, so the caller's guard restores it.
        if (!d.from_unit_image(reply, kServerPiece, rest)) run.fail(text, title, false);
        else run.step_progress();
    }
    d.normalise();
    run.stored(d);
}

void Retrieve::splicer_step() {
    const QString text = "Error Retrieving DCM Splicer Configuration", title = "Get DCM Splicer Configuration Failed";
    Dvs168Block& d = cfg.dvs168;
    const std::size_t size = kDcmRecordSize;
    // Splicers may fill only the space the EAC servers left, and at most kMaxServersPerKind of it.
    std::size_t to_read = std::min<std::size_t>(Dvs168Block::kMaxServers - d.count, kMaxServersPerKind);
    std::size_t first = 0;
    while (to_read > 0 && first < to_read && d.count < Dvs168Block::kMaxServers) {
        const std::size_t n = std::min(kServerPiece, to_read - first);
        Bytes reply = run.ask(kCardQuerySplicers, ranged_request(first, n, size), sv(), 1, 1);
        std::size_t header_count = 0;
        if (!read_server_kind_piece(d, ServerKind::dcm_splicer, reply, first, n, &header_count)) {
            // A later piece missing leaves the splicers incomplete: reported like the first.
            run.fail(text, title, false);
            break;
        }
        // After the first piece, to_read falls to the header's splicer count. With 5 EAC servers
        // and a header count of 3, the loop ends once first reaches 3, after a single piece when
        // kServerPiece is at least 3.
        if (first == 0) to_read = std::min(to_read, header_count);
        d.normalise();
        run.step_progress();
        first += n;
    }
    // The block is marked changed directly; stored is not called, so progress steps come only from
    // each piece.
    d.changed = true;
}

void Retrieve::middleware_step() {
    Dvs168Block& d = cfg.dvs168;
    // Nothing is read when EAC servers and splicers already fill the block.
    if (d.count >= Dvs168Block::kMaxServers) return;
    Bytes request = {0, 0, 0x05, 0xA8, 0, 0, 0, 0};
    Bytes reply = run.ask(kCardQueryMiddleware, request, sv(), 0, 1);
    // The number of middleware servers is byte 7 of the reply header, clamped to
    // kMaxServersPerKind.
    auto header = reply.size() >= 8 ? std::optional<std::size_t>(reply[7]) : std::nullopt;
    const std::size_t n = header ? std::min<std::size_t>(*header, kMaxServersPerKind) : 0;
    // A reply under 8 bytes, or one that does not parse, is reported without aborting.
    if (!header || !read_server_kind_piece(d, ServerKind::middleware, reply, 0, n))
        return run.fail("Error Retrieving Middleware Server Configuration", "Get Middleware Server Configuration Failed",
                        false);
    d.normalise();
    run.stored(d);
}

void Retrieve::snmp_step() {
    Bytes reply = ask_new(kCardQuerySnmp, sv());
    // image_data strips the 8-byte header only when the reply carries one for kSpec.length.
    if (!cfg.snmp.from_unit_image(image_data(reply, SnmpBlock::kSpec.length)))
        return run.fail("Error Retrieving SNMP Configuration", "Get SNMP Configuration Failed");
    cfg.snmp.validate();
    run.stored(cfg.snmp);
}

void Retrieve::ip_switch_step() {
    const QString text = "Error Retrieving IP Switch Configuration", title = "Get IP Switch Configuration Failed";
    IpSwitchBlock& b = cfg.ip_switch;
    WholeBlockOrNone whole(run, b);
    b.set_defaults();
    const std::size_t size = IpSwitchBlock::kUnitRecordSize;
    // Every piece up to kMaxDevices is asked for, whatever the header count says; failures in
    // later pieces are judged against b.count.
    for (std::size_t first = 0; first < IpSwitchBlock::kMaxDevices; first += kIpSwitchPiece) {
        const std::size_t n = std::min(kIpSwitchPiece, IpSwitchBlock::kMaxDevices - first);
        Bytes reply = run.ask(kCardQueryIpSwitch, ranged_request(first, n, size), sv(), 0, 1);
        // With count 5 and kIpSwitchPiece 8, a failed piece at 8 is skipped without a progress
        // step, while a failed piece at 0 aborts the run.
        if (!b.from_unit_image(reply, first, n)) {
            if (first == 0) return run.fail(text, title);
            // A later piece beyond the devices the header counts holds only empty slots; one within
            // them would leave devices out.
            if (first < b.count) return run.fail(text, title, false);
            continue;
        }
        run.step_progress();
    }
    b.normalise();
    run.stored(b);
    whole.all_received();
}

// Writes the retrieved blocks into the site file, after keeping a copy of the file as it was. When
// that copy cannot be made the file is left alone and the site's configuration is read back from it:
// the retrieve then failed as a whole, and what it replaced is not lost. False when nothing was kept.
// updated gets the blocks written, backup the copy of the file as it was (empty when there was none).
bool keep_retrieved_blocks(AppContext& ctx, bool stored_any, QStringList& updated, QString& backup) {
    SiteConfig& cfg = ctx.cfg();
    // When nothing the run did changed the configuration, no copy is made and nothing is saved.
    if (!cfg.config_changed) return true;
    std::optional<std::string> copy;
    // A copy is made only when some step stored a block.
    if (stored_any) copy = backup_site_file(ctx);
    if (stored_any && !copy) {
        if (ctx.op)
            ctx.op->message("A copy of the site file could not be kept in\n" + QString::fromStdString(backup_folder(ctx)) +
                                "\n\nThe site file is left unchanged; the retrieved configuration is not saved.",
                            "Save Error", Operator::Icon::Error);
        // Reloading from the file drops the retrieved blocks from memory; config_changed is
        // cleared only when that load succeeds.
        if (cfg.load(ctx.state.site_config_file)) cfg.config_changed = false;
        return false;
    }
    if (copy) backup = QString::fromStdString(*copy);
    // The list is taken before saving. It holds the blocks marked changed going in, plus the text
    // block whenever the events block changed.
    std::vector<const ConfigBlock*> changed;
    for (const ConfigBlock* b : cfg.blocks_in_file_order())
        if (b->changed || (b == &cfg.text_ean && cfg.eas_events.changed)) changed.push_back(b);
    // A failed save returns false with updated left empty.
    if (!save_changed_blocks(ctx)) return false;
    // What the unit gave is the site's own now, also where the file had lacked the block.
    for (const ConfigBlock* b : changed) {
        updated << QString::fromUtf8(b->spec().name);
        cfg.close_gap(*b);
    }
    return true;
}

}  // namespace

TransferOutcome click_query_config(AppContext& ctx) {
    TransferOutcome outcome;
    Component& panel = ctx.c("panel_config_changed");
    // The changed notice shows again afterwards unless the whole configuration came in.
    bool notice_returns = panel.visible();
    // No operator to ask, or Cancel, returns an outcome with nothing started.
    if (!ctx.op || !ctx.op->ask_ok_cancel(kRetrieveQuestion, kRetrieveTitle)) return outcome;

    TransferRun run(ctx);
    bool received_all = false;
    {
        UnitOperation unit(ctx, kRetrievingText, save_changed_blocks, false);
        // When the unit operation is not ready, the function returns at once with started false
        // and nothing saved.
        if (!unit.ready()) return outcome;
        SessionAfterConnect session(ctx);
        ctx.state.log_capture_off = true;
        ctx.state.site_switching = true;
        try {
            query_versions(ctx, false);
            run.activate_debug_tab();
            const BoardInfoBlock& board = ctx.cfg().board_info;
            // Firmware at or below kLastOldFirmware is queried without log-on, through the old
            // per-record replies.
            run.old_firmware = board.firmware_version <= kLastOldFirmware;
            run.network_path = ctx.state.link.is_tcp() || board.has_network_card();
            run.show_busy(kRetrievingText);
            run.start_progress(run.network_path ? 46 : 9);
            // New firmware must log on; when log-on is refused nothing is retrieved and started
            // stays false.
            if (run.old_firmware || session.log_on()) {
                run.session = session.session();
                outcome.started = true;
                // The changed notice is hidden while the run works; notice_returns decides whether
                // it comes back.
                panel.setVisible(false);
                Retrieve r(run);
                r.unit_steps();
                if (run.network_path && !run.aborted()) r.network_steps();
                if (!run.aborted()) {
                    // Cleared whenever the run was not aborted, including after failures that let
                    // it go on.
                    notice_returns = false;
                    run.progress_to_max();
                    if (transfer_pauses().completion_ms > 0)
                        wait_for([] { return false; }, transfer_pauses().completion_ms);
                }
                // Read before hide_busy, because aborted() consults the busy panel, which is gone
                // afterwards.
                received_all = run.succeeded();
            }
        } catch (...) {
            received_all = false;
        }
        run.hide_busy();
        // Leaving the scope logs off, drops a TCP link and gives the pages back.
    }
    QStringList updated;
    QString backup;
    const bool kept = keep_retrieved_blocks(ctx, run.stored_any(), updated, backup);
    // Pages are rebuilt whenever any block was stored, even when saving failed or the file was
    // reloaded.
    if (run.stored_any()) app_hooks().build_pages(ctx, false);
    // A run that failed part-way has changed the site file all the same: say what, and where the file as
    // it was is kept.
    if (kept && !received_all && !updated.isEmpty() && ctx.op)
        ctx.op->message("The configuration was retrieved only in part.\n\nUpdated in the site file: " +
                            updated.join(", ") +
                            (backup.isEmpty() ? QString() : "\nThe site file as it was is kept in\n" + backup),
                        "Retrieve Incomplete", Operator::Icon::Warning);
    ctx.state.site_switching = false;
    panel.setVisible(notice_returns);
    ctx.c("pgcMain").setEnabled(true);
    // Completed only when every step succeeded and the blocks were kept; only then are the site's
    // pending changes cleared.
    outcome.completed = received_all && kept;
    // The site now holds what the unit holds.
    if (outcome.completed) set_pending_changes(ctx.state.site_config_file, false);
    return outcome;
}

}  // namespace ondrel
