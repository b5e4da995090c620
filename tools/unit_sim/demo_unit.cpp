#include "demo_unit.h"

#include <algorithm>
#include <cctype>

#include "config/ip_text.h"
#include "config/location_table.h"
#include "logs/log_file_format.h"
#include "logs/log_record_decoder.h"
#include "unit_engine.h"

namespace ondrel::sim {
namespace {

std::uint32_t ip(std::string_view dotted) { return ip_from_text(dotted).value_or(0); }

// Baldwin County, Georgia, and the counties around it.
constexpr std::uint32_t kCountyOfLicense = 13009;
constexpr std::uint32_t kNeighbours[] = {13141, 13169, 13303, 13319};

UserEntry user(std::uint16_t number, const char* name, const char* pin, const char* password, std::uint16_t rights,
               std::uint16_t interfaces, std::uint16_t priority) {
    UserEntry u;
    u.number = number;
    u.name = name;
    u.pin = pin;
    u.password = password;
    u.rights = rights;
    u.interfaces = interfaces;
    u.priority = priority;
    u.counties = {kCountyOfLicense, 0, 0, 0};
    return u;
}

Dvs168Server server(const char* name, const char* address, std::uint32_t flags) {
    Dvs168Server s;
    s.name = name;
    s.ip = ip(address);
    s.flags = flags;
    s.token_or_address = s.ip;
    s.location_count = 1;
    s.locations[0] = 0;  // all locations
    return s;
}

Scte18Recipient recipient(const char* name, const char* address, std::uint16_t port) {
    Scte18Recipient r;
    r.name = name;
    r.ip = ip(address);
    r.port = port;
    r.location_count = 1;
    r.locations[0] = 0;
    return r;
}

// "MM/DD/YY hh:mm:ss" as seconds since 2000-01-01 00:00; 0 when it is not such a time.
std::uint32_t time_stamp_of(std::string_view t) {
    auto two = [&](std::size_t at) -> int {
        if (at + 2 > t.size() || !std::isdigit(static_cast<unsigned char>(t[at])) ||
            !std::isdigit(static_cast<unsigned char>(t[at + 1])))
            return -1;
        return (t[at] - '0') * 10 + (t[at + 1] - '0');
    };
    const int month = two(0), day = two(3), year = two(6), hour = two(9), minute = two(12), second = two(15);
    if (month < 1 || month > 12 || day < 1 || year < 0 || hour < 0 || minute < 0 || second < 0) return 0;
    static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    std::uint32_t days = static_cast<std::uint32_t>(year) * 365 + static_cast<std::uint32_t>((year + 3) / 4) +
                         static_cast<std::uint32_t>(kDaysBefore[month - 1] + day - 1);
    if (month > 2 && year % 4 == 0) ++days;
    return days * 86400 + static_cast<std::uint32_t>(hour * 3600 + minute * 60 + second);
}

bool transmitted(const LogRecordBody& body) {
    if (auto* e = std::get_if<EasMessageRecord>(&body)) return e->transmitted;
    if (auto* e = std::get_if<EomRecord>(&body)) return e->transmitted;
    return false;
}

}  // namespace

void fill_demo_config(SiteConfig& cfg) {
    SystemSettingsBlock& sys = cfg.system_settings;
    sys.set_site_name("Milledgeville Headend");
    sys.station_id = "WMGC/TV";
    sys.originator = "EAS";
    sys.rwt_mode = SystemSettingsBlock::kRwtCountyOfLicense;

    CountiesBlock& counties = cfg.counties;
    counties.set_defaults();
    counties.entries[0].code = kCountyOfLicense;
    counties.entries[0].state = kCountyOfLicense / 1000;
    counties.entries[0].subdivisions = kAllSubdivisions;
    std::size_t at = 1;
    for (std::uint32_t code : kNeighbours) {
        CountyEntry& e = counties.entries[at++];
        e.code = code;
        e.state = static_cast<std::uint16_t>(code / 1000);
        e.subdivisions = kAllSubdivisions;
    }
    counties.validate();

    UsersBlock& users = cfg.users;
    users.set_defaults();
    users.users[1] = user(501, "Dana Whitfield", "4821", "Oconee1804", UserEntry::kAllRights,
                          UserEntry::kAllInterfaces, 20);
    users.users[2] = user(502, "Luis Ocampo", "90317", "Headend77", UserEntry::kEasAlerts | UserEntry::kSystemTests,
                          UserEntry::kFrontPanel | UserEntry::kTelephone | UserEntry::kEthernet, 10);
    users.validate();

    NetworkCardBlock& card = cfg.network_card;
    card.ip.address = ip("10.20.30.5");
    card.ip.subnet_mask = ip("255.255.255.0");
    card.ip.gateway = ip("10.20.30.1");
    card.ip.dns_primary = ip("10.20.30.2");
    card.ntp.enabled = 1;
    card.ntp.primary = ip("10.20.30.3");
    card.ntp.secondary = ip("10.20.31.3");
    card.validate();

    Dvs168Block& servers = cfg.dvs168;
    servers.set_defaults();
    servers.enabled = 1;
    servers.servers[0] = server("EAC North Hub", "10.20.40.11", 0);
    servers.servers[1] = server("EAC South Hub", "10.20.41.11", 0);
    servers.validate();

    Scte18Block& scte18 = cfg.scte18;
    scte18.set_defaults();
    scte18.enabled = 1;
    scte18.recipients[0] = recipient("QAM Cluster A", "10.20.50.21", Scte18Recipient::kDefaultPort);
    scte18.recipients[1] = recipient("QAM Cluster B", "10.20.50.22", Scte18Recipient::kDefaultPort);
    scte18.recipients[2] = recipient("IPTV Middleware", "10.20.52.40", 5051);
    scte18.validate();
}

std::vector<std::string> coded_records_from_text(std::string_view text) {
    std::vector<std::string> records;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        records.emplace_back(line);
    }
    return records;
}

std::uint16_t text_record_type(unsigned coded_type, bool sent) {
    switch (coded_type) {
        case kLogDspStartup: return 51;
        case kLogFirmwareUpgraded: return 52;
        case kLogPhoneSessionStarted: return 53;
        case kLogPhoneSessionEnded: return 54;
        case kLogDeviceDelivery:
        case kLogDeviceDeliveryLong: return 55;
        case kLogAttentionTone:
        case kLogNetAttentionTone: return 60;
        case kLogAudioMessage:
        case kLogNetAudioMessage:
        case kLogLiveAudioPatch:
        case kLogTuneToAudio: return 61;
        case kLogInvalidAudioAbort:
        case kLogEasTimeout: return 62;
        case kLogEasMessage:
        case kLogNetEasMessage: return sent ? 65 : 64;
        case kLogEom:
        case kLogNetEom: return sent ? 67 : 66;
        case kLogDigitalEas: return 68;
        default: return 57;
    }
}

std::optional<SimLogRecord> text_record_of(const std::string& coded) {
    std::optional<LogRecord> parsed = parse_log_record(coded);
    std::optional<std::string> text = decode_log_record(coded);
    std::uint32_t stamp = parsed ? time_stamp_of(parsed->head.time) : 0;
    if (!parsed || !text || !is_valid_log_time_stamp(stamp)) return std::nullopt;
    // The unit's finished text: the decoded lines without the separator the file puts in front.
    std::string_view lines = *text;
    if (lines.substr(0, log_separator().size()) == log_separator()) lines.remove_prefix(log_separator().size());
    while (lines.size() >= 2 && lines.substr(lines.size() - 2) == "\r\n") lines.remove_suffix(2);
    return SimLogRecord{text_record_type(parsed->head.type, transmitted(parsed->body)), stamp, std::string(lines)};
}

bool set_event_log(SimEventLog& log, const std::vector<std::string>& coded, bool coded_unit, std::string& error) {
    std::vector<SimLogRecord> records;
    for (const std::string& c : coded) {
        std::optional<SimLogRecord> record = text_record_of(c);
        if (!record) {
            error = c;
            return false;
        }
        records.push_back(std::move(*record));
    }
    log.records.clear();
    log.coded.clear();
    if (coded_unit) log.coded = coded;
    else log.records = std::move(records);
    return true;
}

}  // namespace ondrel::sim
