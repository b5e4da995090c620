// ondrel-unit-sim: the stand-in unit as a program, for trying the application or ondrel-cli against.
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <fstream>
#include <sstream>

#include "config/ip_text.h"
#include "config_handlers.h"
#include "demo_unit.h"
#include "logs/log_file_format.h"
#include "reboot_handlers.h"
#include "sim_host.h"

namespace {

const char* const kUsage =
    "usage: ondrel-unit-sim [options]\n"
    "  --tcp PORT             listen on a TCP port (repeatable; 0 picks a free port)\n"
    "  --serial               offer a serial pseudo-terminal (its path is printed)\n"
    "  --baud 9600|38400      the unit's serial speed at start (9600)\n"
    "  --paced                deliver serial bytes at the real byte rate\n"
    "  --modem                put an AT modem in front of the serial side\n"
    "  --dial-result TEXT     the modem's dial result (\"CONNECT 57600\", \"BUSY\", \"NO CARRIER\", ...)\n"
    "  --guard-ms N           the modem's escape guard time (1000)\n"
    "  --firmware new|old|V   8.09 unit (new), 6.x text-frame unit (old), or a packed version\n"
    "  --board-type N  --interface N  --card-version V  --password TEXT  --max-sessions N\n"
    "  --fault SPEC           no-reply, drop-first, noise=N, wrong-sequence, bad-header-sum,\n"
    "                         bad-payload-sum, error=CODE, delay=MS, close-after=N;\n"
    "                         each optionally @CODE (only that command) and *TIMES\n"
    "  --session-idle S       end a log-on session after S seconds without a request (600; 0: never)\n"
    "  --config FILE          start from the configuration of a site file\n"
    "  --save FILE            write what the unit is programmed with to a site file\n"
    "  --log FILE             start with the event log of a file: one coded record a line\n"
    "                         (data/demo_unit/event_log.txt shows the form)\n"
    "  --empty                an empty unit: default configuration and no event log\n"
    "                         (without it the unit holds a site's configuration and log)\n"
    "  --reboot-seconds S     how long a reset keeps the unit silent (3; ONDREL_UNIT_SIM_REBOOT_MS,\n"
    "                         when set, gives the default in milliseconds)\n"
    "  --card-ftp-folder DIR  the folder the network card's FTP server stores uploads in; an\n"
    "                         uploaded card application is installed from there\n"
    "  --trace                print every request received\n";

long number(const std::string& s) { return std::stol(s, nullptr, 0); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using namespace ondrel::sim;
    UnitOptions options;
    SerialOptions serial;
    bool want_serial = false, trace = false, empty = false;
    int session_idle = options.session_idle_seconds;
    std::vector<long> ports;
    std::string config_file, save_file, log_file, card_folder;
    int reboot_ms = 3000;
    // The tests of the documented recipes shorten the unit's reboot without changing the command.
    if (const char* ms = std::getenv("ONDREL_UNIT_SIM_REBOOT_MS"); ms && *ms) reboot_ms = std::atoi(ms);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
                return args[++i];
            };
            if (a == "--tcp") ports.push_back(number(value()));
            else if (a == "--serial") want_serial = true;
            else if (a == "--baud") options.serial_baud = static_cast<std::uint32_t>(number(value()));
            else if (a == "--paced") serial.paced = true;
            else if (a == "--modem") want_serial = serial.modem = true;
            else if (a == "--dial-result") serial.modem_options.dial_result = value();
            else if (a == "--guard-ms") serial.modem_options.guard_ms = static_cast<int>(number(value()));
            else if (a == "--firmware") {
                std::string v = value();
                auto faults = options.faults;
                auto password = options.password;
                if (v == "old") options = UnitOptions::old_unit();
                else if (v == "new") options.firmware_version = 0x80009;
                else options.firmware_version = static_cast<std::uint32_t>(number(v));
                options.faults = faults;
                options.password = password;
            } else if (a == "--board-type") options.board_type = static_cast<std::uint8_t>(number(value()));
            else if (a == "--interface") options.interface_kind = static_cast<std::uint8_t>(number(value()));
            else if (a == "--card-version") options.card_version = static_cast<std::uint32_t>(number(value()));
            else if (a == "--password") options.password = value();
            else if (a == "--max-sessions") options.max_sessions = static_cast<int>(number(value()));
            else if (a == "--fault") {
                std::string spec = value();
                auto f = parse_fault(spec);
                if (!f) throw std::invalid_argument("bad fault: " + spec);
                options.faults.push_back(*f);
            } else if (a == "--config") config_file = value();
            else if (a == "--save") save_file = value();
            else if (a == "--log") log_file = value();
            else if (a == "--empty") empty = true;
            else if (a == "--session-idle") session_idle = static_cast<int>(number(value()));
            else if (a == "--reboot-seconds") reboot_ms = static_cast<int>(number(value())) * 1000;
            else if (a == "--card-ftp-folder") card_folder = value();
            else if (a == "--trace") trace = true;
            else if (a == "--help" || a == "-h") {
                std::cout << kUsage;
                return 0;
            } else {
                throw std::invalid_argument("unknown option " + a);
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "ondrel-unit-sim: " << e.what() << "\n" << kUsage;
        return 2;
    }
    if (ports.empty() && !want_serial) ports.push_back(59911);
    options.demo_content = !empty;
    options.session_idle_seconds = session_idle;
    // Runs for hours beside the application: keep the request history bounded.
    options.request_history_limit = 10000;
    UnitSimulator sim(options);
    if (!log_file.empty()) {
        std::ifstream in(log_file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string bad_record;
        if (!in || !set_event_log(event_log(sim.engine()), coded_records_from_text(text.str()),
                                  ondrel::has_coded_log_records(options.firmware_version), bad_record)) {
            std::cerr << "ondrel-unit-sim: " << log_file << ": "
                      << (in ? "not a coded log record: " + bad_record : std::string("cannot be read")) << "\n";
            return 2;
        }
    }
    if (!config_file.empty() && !load_unit_config(sim.engine(), config_file)) {
        std::cerr << "ondrel-unit-sim: " << config_file << ": not a configuration file\n";
        return 2;
    }
    if (!save_file.empty()) unit_config(sim.engine()).save_path = save_file;
    reboot_state(sim.engine()).reboot_ms = std::max(0, reboot_ms);
    if (!card_folder.empty()) watch_card_uploads(sim.engine(), card_folder);
    if (trace)
        sim.engine().on_request = [](const Request& r) {
            std::cout << "request " << (r.text ? "text " : "binary ") << "0x" << ondrel::hex_text(r.code, 5)
                      << " value " << r.value << " payload " << r.payload.size() << " bytes" << std::endl;
        };
    for (long p : ports) {
        quint16 got = sim.listen_tcp(static_cast<quint16>(p));
        if (!got) {
            std::cerr << "ondrel-unit-sim: cannot listen on TCP port " << p << "\n";
            return 1;
        }
        std::cout << "tcp " << got << std::endl;
    }
    if (want_serial) {
        QString path = sim.open_serial(serial);
        if (path.isEmpty()) {
            std::cerr << "ondrel-unit-sim: cannot open a pseudo-terminal\n";
            return 1;
        }
        std::cout << "serial " << path.toStdString() << std::endl;
    }
    std::cout << "ready" << std::endl;
    return app.exec();
}
