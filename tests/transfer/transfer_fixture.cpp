/*
 * Test helpers for configuration transfers: `fill_full_config` builds a configuration whose tables
 * are filled with values derived from a seed, `unit_blocks` lists the blocks a unit receives in
 * their encoded form, and `TransferTest::steps` cuts the simulated unit's request log down to each
 * session's body. `fill_full_config` fills the tables, validates every block, normalises the
 * device lists and then passes the vision table through its unit image, so the result matches what
 * a unit would hand back.
 */
#include "transfer_fixture.h"

namespace ondrel {

namespace {
// Packs the first octet into the lowest byte: ip4(192, 168, 7, 20) gives 0x1407A8C0, the same
// value the tests write as a literal.
std::uint32_t ip4(int a, int b, int c, int d) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
           static_cast<std::uint32_t>(d) << 24;
}
}  // namespace

void fill_full_config(SiteConfig& cfg, std::uint32_t seed) {
    // Folding the seed into 0..49 keeps derived octets and levels in range: 20 + s is at most 69
    // and 10 + s at most 59; seed 123 gives s = 23.
    const int s = static_cast<int>(seed % 50);
    cfg.main_info.site_name = "Alpha";
    cfg.system_settings.time_zone = 4;
    cfg.system_settings.station_id = "KXYZ" + std::to_string(s);
    cfg.system_settings.lockout_attempts = 5;
    cfg.audio.speaker_volume = static_cast<std::uint8_t>(10 + s);
    cfg.chargen.rings = 3;
    cfg.chargen.modem_idle = 7;
    cfg.text_ean.ean_text = "Custom EAN text " + std::to_string(s);
    cfg.eas_events.entries[3].priority = 2;

    // 64 counties.
    cfg.counties.set_defaults();
    // Only entries that put_entry accepts (result >= 0) are counted, so the loop walks the odd
    // codes 13001, 13003, … until 64 are stored.
    int added = 0;
    for (std::uint32_t code = 13001; added < 64; code += 2)
        if (cfg.counties.put_entry(CountyEntry{code, 0, 0x1FF, {}}) >= 0) ++added;

    // 32 users.
    for (int i = 1; i < UsersBlock::kUserCount; ++i) {
        UserEntry e;
        e.interfaces = UserEntry::kAllInterfaces;
        // Odd users get all rights and even users EAS alerts only; user 1 with s = 0 gets PIN
        // "4007" and password "pass101".
        e.rights = static_cast<std::uint16_t>(i % 2 ? UserEntry::kAllRights : UserEntry::kEasAlerts);
        e.priority = static_cast<std::uint16_t>(i);
        e.pin = std::to_string(4000 + i * 7 + s);
        e.password = "pass" + std::to_string(100 + i + s);
        e.name = "Operator " + std::to_string(i);
        cfg.users.put_user(e, -1);
    }

    // Network card.
    auto& n = cfg.network_card;
    n.ip.address = ip4(192, 168, 7, 20 + s);
    n.ip.subnet_mask = ip4(255, 255, 255, 0);
    n.ip.gateway = ip4(192, 168, 7, 1);
    n.ip.dns_primary = ip4(8, 8, 8, 8);
    n.ntp.enabled = 1;
    n.ntp.primary = ip4(10, 0, 0, 5);
    n.ntp.secondary = ip4(10, 0, 0, 6);
    n.ntp.interval = 7200;
    n.audio_file.volume = 300;
    n.main_settings.timeout = 45;

    // 8 vision devices.
    for (int i = 0; i < 8; ++i) {
        // Starts from the existing record, so the fields not set below keep their current values.
        VisionEntry d = cfg.vision.devices[static_cast<std::size_t>(i)];
        d.ip = ip4(10, 2, s, 10 + i);
        d.name = "Screen " + std::to_string(i);
        d.locations[0] = 13001;
        cfg.vision.put_device(d, i);
    }
    // 64 SCTE-18 recipients with descriptors.
    for (int i = 0; i < 64; ++i) {
        Scte18Recipient r;
        r.ip = ip4(10, 3, s, 10 + i);
        r.port = static_cast<std::uint16_t>(6000 + i);
        r.name = "Head-end " + std::to_string(i);
        r.locations[0] = 13003;
        Scte18Descriptor d;
        // The first u16 holds the descriptor kind and the second holds the length (6) of the bytes
        // placed from offset 4 onward.
        d.set_u16(0, Scte18Descriptor::kCustom);
        d.set_u16(2, 6);
        // A private descriptor as the message carries it: tag, length, data.
        const std::uint8_t data[6] = {0x85, 4, static_cast<std::uint8_t>(i), 1, 2, 3};
        for (int k = 0; k < 6; ++k) d.raw[static_cast<std::size_t>(4 + k)] = data[k];
        r.descriptors[0] = d;
        r.descriptor_count = 1;
        cfg.scte18.put_recipient(r, i);
    }
    // 16 servers: 8 EAC servers, 4 DCM splicers, 4 middleware servers.
    for (int i = 0; i < 16; ++i) {
        Dvs168Server v;
        v.ip = ip4(10, 4, s, 10 + i);
        v.port = static_cast<std::uint32_t>(7000 + i);
        v.name = "Server " + std::to_string(i);
        v.locations[0] = 13005;
        // Servers 0–7 are EAC servers, with FTP and text-with-EAN flags on the odd ones. Servers
        // 8–11 are splicers, and 12–15 carry token_or_address 2 through 5.
        if (i < 8) {
            v.flags = i % 2 ? (Dvs168Server::kFtp | Dvs168Server::kTextWithEan) : 0;
            v.ftp_user = "ftp" + std::to_string(i);
            v.ftp_password = "secret";
        } else if (i < 12) {
            v.flags = Dvs168Server::kDcmSplicer | Dvs168Server::kUseEasDuration;
        } else {
            v.flags = Dvs168Server::kEasText;
            v.token_or_address = static_cast<std::uint32_t>(i - 10);
        }
        cfg.dvs168.put_server(v, i);
    }
    // 50 IP switches.
    for (int i = 0; i < 50; ++i) {
        IpSwitchDevice d;
        d.ip = ip4(10, 5, s, 10 + i);
        d.port = static_cast<std::uint32_t>(9100 + i);
        d.name = "Switch " + std::to_string(i);
        d.locations[0] = 13007;
        cfg.ip_switch.put_device(d, i);
    }
    // SNMP: two trap servers.
    for (int i = 0; i < 2; ++i) {
        SnmpServer t;
        t.address = ip4(10, 6, s, 10 + i);
        cfg.snmp.put_server(t, i);
    }
    // Every block is validated before the four device lists are normalised.
    for (ConfigBlock* b : cfg.blocks_in_file_order()) b->validate();
    cfg.dvs168.normalise();
    cfg.scte18.normalise();
    cfg.vision.normalise();
    cfg.ip_switch.normalise();
    // Device 0's record carries the overlay's display settings: what the unit keeps of them.
    Bytes image = cfg.vision.to_unit_image(0, VisionBlock::kMaxDevices);
    cfg.vision.from_unit_image(ByteSpan(image).subspan(8), 0, VisionBlock::kMaxDevices);
    cfg.vision.normalise();
}

std::vector<std::pair<std::string, Bytes>> unit_blocks(const SiteConfig& cfg) {
    std::vector<std::pair<std::string, Bytes>> r;
    for (const ConfigBlock* b : cfg.blocks_in_file_order()) {
        const std::string name = b->spec().name;
        // The site's own blocks never travel. Users are encoded without scrambling, while every
        // other block uses its file encoding.
        if (name == "main_information" || name == "board_information") continue;
        r.emplace_back(name, name == "users" ? cfg.users.encode_plain() : b->encode_file());
    }
    return r;
}

std::vector<sim::Request> TransferTest::steps() const {
    std::vector<sim::Request> r;
    bool in = false;
    // The order of the three checks leaves out the log-on and log-off requests themselves. When
    // there are several sessions, their bodies are joined in log order.
    for (const auto& q : unit->engine().requests()) {
        if (q.code == cmd::kLogOff) in = false;
        if (in) r.push_back(q);
        if (q.code == cmd::kLogOn) in = true;
    }
    return r;
}

std::vector<CommandCode> TransferTest::step_codes() const {
    std::vector<CommandCode> r;
    for (const auto& q : steps()) r.push_back(q.code);
    return r;
}

}  // namespace ondrel
