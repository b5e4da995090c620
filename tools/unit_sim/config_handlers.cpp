// The unit's answers to the configuration transfer: the whole-block queries and writes of new units,
// the custom EAN/EAT text, the network card's settings and its ranged tables (8-byte count/offset
// prefix, table header), the user list in scrambled pieces, the commit, save to flash, the SCTE-18
// completion code, the clock, the EAN test switch and the user defaults.
#include "config_handlers.h"

#include <chrono>
#include <cstdlib>
#include <functional>

#include "config/device_table.h"
#include "demo_unit.h"
#include "transfer/server_kinds_image.h"
#include "transfer/transfer_codes.h"
#include "transfer/unit_clock.h"

namespace ondrel::sim {

using namespace xfer;

namespace {

std::int64_t now_unix() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

ByteSpan after(const Bytes& b, std::size_t n) { return b.size() >= n ? ByteSpan(b).subspan(n) : ByteSpan(); }

// A ranged request's (first record, record count) for a table of that record size.
struct Range {
    std::size_t first = 0, n = 0;
};
std::optional<Range> ranged(const Bytes& payload, std::size_t record_size) {
    if (payload.size() < 8) return std::nullopt;
    const std::uint32_t count = get_be32(payload, 0), offset = get_be32(payload, 4);
    Range r;
    if (offset == 0) {
        if (count < 8) return std::nullopt;
        r.n = (count - 8) / record_size;
    } else {
        if (offset < 8 || (offset - 8) % record_size) return std::nullopt;
        r.first = (offset - 8) / record_size;
        r.n = count / record_size;
    }
    return r;
}

// A read: the image of the records asked for, without the request prefix.
Reply ranged_read(const Request& q, std::size_t size, const std::function<Bytes(std::size_t, std::size_t)>& image) {
    auto r = ranged(q.payload, size);
    if (!r) return Reply::with(-2);
    Bytes b = image(r->first, r->n);
    if (b.size() < 8) return Reply::with(-1);
    Bytes data(b.begin() + 8, b.end());
    // Records past the table's end still come back, empty.
    data.resize((r->first == 0 ? 8 : 0) + r->n * size, 0);
    return Reply::with(1, data);
}

// A write: the first piece resets the table, then the records are read in.
Reply ranged_write(const Request& q, std::size_t size, const std::function<void()>& reset,
                   const std::function<bool(ByteSpan, std::size_t, std::size_t)>& read) {
    auto r = ranged(q.payload, size);
    if (!r) return Reply::with(-2);
    if (r->first == 0) reset();
    if (!read(after(q.payload, 8), r->first, r->n)) return Reply::with(-2);
    return Reply::with(1);
}

void persist(UnitConfigState& s) {
    if (!s.save_path.empty()) {
        s.join_servers();
        s.config.save(s.save_path);
    }
}

Reply ok() { return Reply::with(1); }

void install(UnitEngine& u) {
    using P = NetworkCardBlock::Part;
    auto st = [](UnitEngine& e) -> UnitConfigState& { return unit_config(e); };
    if (const char* path = std::getenv("ONDREL_UNIT_SIM_CONFIG"); path && *path) load_unit_config(u, path);
    if (const char* path = std::getenv("ONDREL_UNIT_SIM_SAVE"); path && *path) unit_config(u).save_path = path;

    // The versions carry the unit's clock and time zone in the reserved bytes at 36.
    u.set_handler(cmd::kQueryVersions, [st](UnitEngine& e, const Request&) {
        if (e.options().is_old()) return Reply::with(1, {0x01, 0x03, 0x00, 0x00});
        UnitConfigState& s = st(e);
        const std::uint32_t t = s.unit_time_now();
        BoardInfoBlock& b = e.board();
        b.reserved36[0] = static_cast<std::uint8_t>(t >> 24);
        b.reserved36[1] = static_cast<std::uint8_t>(t >> 16);
        b.reserved36[2] = static_cast<std::uint8_t>(t >> 8);
        b.reserved36[3] = static_cast<std::uint8_t>(t);
        b.reserved36[4] = static_cast<std::uint8_t>(s.time_zone >> 8);
        b.reserved36[5] = static_cast<std::uint8_t>(s.time_zone);
        return Reply::with(1, b.to_unit_image());
    });

    // ---- unit blocks ----
    // 0x5000C, 0x5000D, 0x5000F and 0x50011 are other queries to an old unit.
    u.set_handler(kQuerySystem, [st](UnitEngine& e, const Request& q) {
        if (auto old = old_unit_config_reply(e, q)) return *old;
        return Reply::with(1, st(e).config.system_settings.to_unit_image());
    });
    u.set_handler(kQueryAudio, [st](UnitEngine& e, const Request& q) {
        if (auto old = old_unit_config_reply(e, q)) return *old;
        return Reply::with(1, st(e).config.audio.to_unit_image(false, false));
    });
    u.set_handler(kQueryDevices, [st](UnitEngine& e, const Request&) {
        using CP = CharGenBlock::Part;
        Bytes image;
        for (CP p : {CP::general, CP::kestrel, CP::telephone, CP::serial}) {
            Bytes part = st(e).config.chargen.to_unit_image(p);
            image.insert(image.end(), part.begin(), part.end());
        }
        return Reply::with(1, image);
    });
    u.set_handler(kQueryEvents, [st](UnitEngine& e, const Request& q) {
        if (auto old = old_unit_config_reply(e, q)) return *old;
        return Reply::with(1, st(e).config.eas_events.to_unit_image());
    });
    u.set_handler(kQueryEanText, [st](UnitEngine& e, const Request&) {
        return Reply::with(1, st(e).config.text_ean.to_unit_image());
    });
    u.set_handler(kQueryCounties, [st](UnitEngine& e, const Request&) {
        return Reply::with(1, st(e).config.counties.to_unit_image());
    });
    u.set_handler(kQueryUsers, [st](UnitEngine& e, const Request& q) {
        if (auto old = old_unit_config_reply(e, q)) return *old;
        if (q.payload.size() < 4) return Reply::with(-2);
        const int first = get_be16(q.payload, 0), count = get_be16(q.payload, 2);
        Bytes image = st(e).config.users.to_unit_image(first, count);
        if (image.size() < 4) return Reply::with(-2);
        Reply r = Reply::with(1, Bytes(image.begin() + 4, image.end()));
        r.scramble = true;
        return r;
    });

    u.set_handler(kWriteSystem, [st](UnitEngine& e, const Request& q) {
        SystemSettingsBlock& s = st(e).config.system_settings;
        return s.from_unit_image(q.payload) ? ok() : Reply::with(-2);
    });
    u.set_handler(kWriteAudio, [st](UnitEngine& e, const Request& q) {
        if (q.payload.size() < 64) return Reply::with(-2);
        AudioBlock& a = st(e).config.audio;
        // 255 in byte 0 or 32 leaves that half as it is.
        Bytes merged = a.to_unit_image(false, false);
        if (q.payload[0] != 255) std::copy(q.payload.begin(), q.payload.begin() + 32, merged.begin());
        if (q.payload[32] != 255) std::copy(q.payload.begin() + 32, q.payload.begin() + 64, merged.begin() + 32);
        return a.from_unit_image(merged) ? ok() : Reply::with(-2);
    });
    u.set_handler(kWriteDevices, [st](UnitEngine& e, const Request& q) {
        using CP = CharGenBlock::Part;
        CharGenBlock g = st(e).config.chargen;
        std::size_t at = 0;
        for (CP p : {CP::general, CP::kestrel, CP::telephone, CP::serial}) {
            const std::size_t n = CharGenBlock::image_size(p);
            if (q.payload.size() < at + n || !g.from_unit_image(p, ByteSpan(q.payload).subspan(at, n)))
                return Reply::with(-2);
            at += n;
        }
        st(e).config.chargen = g;
        return ok();
    });
    u.set_handler(kWriteAuxiliary, [st](UnitEngine& e, const Request& q) {
        st(e).auxiliary_record = q.payload;
        return ok();
    });
    u.set_handler(kWriteEvents, [st](UnitEngine& e, const Request& q) {
        return st(e).config.eas_events.from_unit_image(q.payload) ? ok() : Reply::with(-2);
    });
    u.set_handler(kWriteEanText, [st](UnitEngine& e, const Request& q) {
        return st(e).config.text_ean.from_unit_image(q.payload) ? ok() : Reply::with(-2);
    });
    u.set_handler(kWriteCounties, [st](UnitEngine& e, const Request& q) {
        return st(e).config.counties.from_unit_image(q.payload) ? ok() : Reply::with(-2);
    });
    u.set_handler(kWriteUsers, [st](UnitEngine& e, const Request& q) {
        if (q.payload.size() < 4) return Reply::with(-2);
        const int first = q.payload[1], count = q.payload[3];
        return st(e).config.users.from_unit_image(first, count, after(q.payload, 4)) ? ok() : Reply::with(-2);
    });
    u.set_handler(kCommit, [st](UnitEngine& e, const Request& q) {
        if (q.payload.size() < 4 || std::string(q.payload.begin(), q.payload.begin() + 4) != kCommitText)
            return Reply::with(-2);
        ++st(e).commits;
        persist(st(e));
        return ok();
    });

    // ---- network card settings ----
    auto part_query = [st](P part) {
        return [st, part](UnitEngine& e, const Request&) {
            return Reply::with(1, st(e).config.network_card.to_unit_image(part));
        };
    };
    auto part_write = [st](P part) {
        return [st, part](UnitEngine& e, const Request& q) {
            return st(e).config.network_card.from_unit_image(part, after(q.payload, 8)) ? ok() : Reply::with(-2);
        };
    };
    u.set_handler(kCardQueryNetwork, part_query(P::ip));
    u.set_handler(kCardQueryComms, part_query(P::main));
    u.set_handler(kCardQuerySntp, part_query(P::ntp));
    u.set_handler(kCardQueryAudio, part_query(P::audio_file));
    u.set_handler(kCardWriteNetwork, part_write(P::ip));
    u.set_handler(kCardWriteComms, part_write(P::main));
    u.set_handler(kCardWriteSntp, part_write(P::ntp));
    u.set_handler(kCardWriteAudio, part_write(P::audio_file));
    u.set_handler(kCardWriteIpTrio, [st](UnitEngine& e, const Request& q) {
        if (q.payload.size() < 12) return Reply::with(-2);
        auto& ip = st(e).config.network_card.ip;
        ip.address = get_le32(q.payload, 0);
        ip.subnet_mask = get_le32(q.payload, 4);
        ip.gateway = get_le32(q.payload, 8);
        return ok();
    });
    // 0xE0004: an old card's short network status, a newer card's SNMP settings.
    u.set_handler(kCardQuerySnmp, [st](UnitEngine& e, const Request&) {
        const NetworkCardBlock& n = st(e).config.network_card;
        if (e.options().card_version < kFirstNewCard) {
            Bytes b(26, 0);
            put_le32(b, 0, n.ip.address);
            put_be16(b, 6, static_cast<std::uint16_t>(n.main_settings.command_port));
            put_le32(b, 8, n.ip.subnet_mask);
            put_le32(b, 12, n.ip.gateway);
            b[24] = static_cast<std::uint8_t>(n.main_settings.ip_ttl);
            b[25] = static_cast<std::uint8_t>(n.main_settings.multicast_ttl);
            return Reply::with(1, b);
        }
        return Reply::with(1, st(e).config.snmp.to_unit_image());
    });
    u.set_handler(kCardWriteSnmp, [st](UnitEngine& e, const Request& q) {
        return st(e).config.snmp.from_unit_image(after(q.payload, 8)) ? ok() : Reply::with(-2);
    });
    u.set_handler(kCardSaveFlash, [st](UnitEngine& e, const Request&) {
        ++st(e).flash_saves;
        persist(st(e));
        return ok();
    });
    u.set_handler(kCardScte18Done, [st](UnitEngine& e, const Request&) {
        ++st(e).scte18_done;
        return ok();
    });

    // ---- ranged tables ----
    u.set_handler(kCardQueryVision, [st](UnitEngine& e, const Request& q) {
        VisionBlock& v = st(e).config.vision;
        return ranged_read(q, VisionBlock::kUnitRecordSize, [&](std::size_t f, std::size_t n) { return v.to_unit_image(f, n); });
    });
    u.set_handler(kCardWriteVision, [st](UnitEngine& e, const Request& q) {
        VisionBlock& v = st(e).config.vision;
        return ranged_write(q, VisionBlock::kUnitRecordSize, [&] { v.set_defaults(); },
                            [&](ByteSpan d, std::size_t f, std::size_t n) { return v.from_unit_image(d, f, n); });
    });
    u.set_handler(kCardQueryScte18, [st](UnitEngine& e, const Request& q) {
        Scte18Block& s = st(e).config.scte18;
        return ranged_read(q, Scte18Block::kUnitRecordSize, [&](std::size_t f, std::size_t n) { return s.to_unit_image(f, n); });
    });
    u.set_handler(kCardWriteScte18, [st](UnitEngine& e, const Request& q) {
        Scte18Block& s = st(e).config.scte18;
        return ranged_write(q, Scte18Block::kUnitRecordSize, [&] { s.set_defaults(); },
                            [&](ByteSpan d, std::size_t f, std::size_t n) { return s.from_unit_image(d, f, n); });
    });
    u.set_handler(kCardQueryIpSwitch, [st](UnitEngine& e, const Request& q) {
        IpSwitchBlock& b = st(e).config.ip_switch;
        return ranged_read(q, IpSwitchBlock::kUnitRecordSize, [&](std::size_t f, std::size_t n) { return b.to_unit_image(f, n); });
    });
    u.set_handler(kCardWriteIpSwitch, [st](UnitEngine& e, const Request& q) {
        IpSwitchBlock& b = st(e).config.ip_switch;
        return ranged_write(q, IpSwitchBlock::kUnitRecordSize, [&] { b.set_defaults(); },
                            [&](ByteSpan d, std::size_t f, std::size_t n) { return b.from_unit_image(d, f, n); });
    });
    auto servers_query = [st](ServerKind kind) {
        return [st, kind](UnitEngine& e, const Request& q) {
            UnitConfigState& s = st(e);
            Dvs168Block& table = kind == ServerKind::eac ? s.eac_servers
                                 : kind == ServerKind::dcm_splicer ? s.splicers : s.middleware;
            return ranged_read(q, server_kind_record_size(kind),
                               [&](std::size_t f, std::size_t n) { return server_kind_piece(table, kind, f, n); });
        };
    };
    auto servers_write = [st](ServerKind kind) {
        return [st, kind](UnitEngine& e, const Request& q) {
            UnitConfigState& s = st(e);
            Dvs168Block& table = kind == ServerKind::eac ? s.eac_servers
                                 : kind == ServerKind::dcm_splicer ? s.splicers : s.middleware;
            Reply r = ranged_write(q, server_kind_record_size(kind), [&] { table.set_defaults(); },
                                   [&](ByteSpan d, std::size_t f, std::size_t n) {
                                       return read_server_kind_piece(table, kind, d, f, n);
                                   });
            table.normalise();
            s.join_servers();
            return r;
        };
    };
    u.set_handler(kCardQueryServers, servers_query(ServerKind::eac));
    u.set_handler(kCardQuerySplicers, servers_query(ServerKind::dcm_splicer));
    u.set_handler(kCardQueryMiddleware, servers_query(ServerKind::middleware));
    u.set_handler(kCardWriteServers, servers_write(ServerKind::eac));
    u.set_handler(kCardWriteSplicers, servers_write(ServerKind::dcm_splicer));
    u.set_handler(kCardWriteMiddleware, servers_write(ServerKind::middleware));

    // ---- clock, EAN test, user defaults ----
    u.set_handler(kSetClock, [st](UnitEngine& e, const Request& q) {
        if (q.payload.size() < 8) return Reply::with(-2);
        UnitConfigState& s = st(e);
        s.clock_at_set = get_be32(q.payload, 0);
        s.time_zone = get_be16(q.payload, 4);
        s.set_at_unix = now_unix();
        s.clock_set = true;
        return ok();
    });
    u.set_handler(kEnableEanTest, [st](UnitEngine& e, const Request& q) {
        ++st(e).ean_test_requests;
        if (q.payload.empty() || q.payload[0] != kEanTestOn) return Reply::with(-2);
        st(e).ean_test_armed = true;
        return ok();
    });
    u.set_handler(kSetUserDefaults, [st](UnitEngine& e, const Request& q) {
        if (q.payload.size() < 4 || get_be32(q.payload, 0) != kUserDefaultsValue) return Reply::with(-2);
        st(e).config.users.set_defaults();
        ++st(e).user_defaults;
        return ok();
    });
}

const SimHandlerModule config_module(install);

}  // namespace

void UnitConfigState::split_servers() {
    eac_servers.set_defaults();
    splicers.set_defaults();
    middleware.set_defaults();
    std::size_t k[3] = {0, 0, 0};
    for (const Dvs168Server& srv : config.dvs168.servers) {
        if (!device_table::valid_endpoint(srv.ip, srv.port)) continue;
        const ServerKind kind = server_kind(srv);
        Dvs168Block& t = kind == ServerKind::eac ? eac_servers : kind == ServerKind::dcm_splicer ? splicers : middleware;
        std::size_t& i = k[static_cast<int>(kind)];
        if (i < Dvs168Block::kMaxServers) t.servers[i++] = srv;
    }
    eac_servers.normalise();
    splicers.normalise();
    middleware.normalise();
}

void UnitConfigState::join_servers() {
    Dvs168Block& d = config.dvs168;
    d.set_defaults();
    std::size_t at = 0;
    for (const Dvs168Block* t : {&eac_servers, &splicers, &middleware})
        for (const Dvs168Server& srv : t->servers)
            if (device_table::valid_endpoint(srv.ip, srv.port) && at < Dvs168Block::kMaxServers) d.servers[at++] = srv;
    d.normalise();
}

std::uint32_t UnitConfigState::unit_time_now() const {
    const std::int64_t now = now_unix();
    if (!clock_set) {
        const std::int64_t t = now - kUnitEpochUnixSeconds;
        return t > 0 ? static_cast<std::uint32_t>(t) : 0;
    }
    return clock_at_set + static_cast<std::uint32_t>(now - set_at_unix);
}

UnitConfigState& unit_config(UnitEngine& unit) {
    auto& slot = unit.store()["config"];
    if (!slot.has_value()) {
        auto s = std::make_shared<UnitConfigState>();
        if (unit.options().demo_content) fill_demo_config(s->config);
        s->split_servers();
        slot = s;
    }
    return *std::any_cast<std::shared_ptr<UnitConfigState>&>(slot);
}

void copy_config(const SiteConfig& from, SiteConfig& to) {
    auto src = from.blocks_in_file_order();
    auto dst = to.blocks_in_file_order();
    for (std::size_t i = 0; i < src.size() && i < dst.size(); ++i) {
        Bytes b = src[i]->encode_file();
        dst[i]->decode_file(b, src[i]->spec().version);
        dst[i]->after_load();
    }
}

void set_unit_config(UnitEngine& unit, const SiteConfig& from) {
    UnitConfigState& s = unit_config(unit);
    copy_config(from, s.config);
    s.split_servers();
    s.join_servers();
}

bool load_unit_config(UnitEngine& unit, const std::string& path) {
    UnitConfigState& s = unit_config(unit);
    const bool ok = s.config.load(path);
    s.split_servers();
    s.join_servers();
    return ok;
}

bool save_unit_config(UnitEngine& unit, const std::string& path) {
    UnitConfigState& s = unit_config(unit);
    s.join_servers();
    return s.config.save(path);
}

}  // namespace ondrel::sim
