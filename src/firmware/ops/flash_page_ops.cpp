/*
 * Drives the firmware debug and flash page: init_flash_page sets captions and defaults, and
 * bind_flash_page connects each button to its handler. The single boot loader commands each open a
 * temporary TCP connection through DebugTcp and print the answer to the terminal memo.
 * memory_dump_to reads a memory range block by block over one of four interfaces into a file. A
 * .mot file is loaded and checked into srec_list, and program_flash puts the unit into its boot
 * loader, sends the list's planned commands, can read the flash back to verify it, and saves the
 * terminal as a log. The loaded-file record in session state carries the file path and the erase
 * sector count from loading to programming.
 */
#include "firmware/ops/flash_page_ops.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "config/ip_text.h"
#include "firmware/bootloader_commands.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/card_ftp.h"
#include "firmware/ops/srecord_file.h"
#include "core/ops/busy_panel.h"
#include "core/ops/component_declarations.h"
#include "core/ops/session_state.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace firmware;

// Components used only by this page; kSharedComponents lists those that other pages also use.
const QStringList kOwnComponents = {
    "Button1", "Button3", "Button4", "Button5", "Button6", "Button7", "Button8", "btnMemDump", "editMemDumpAddress",
    "editMemDumpSize", "combo_mem_dump_interface", "pnlFlash", "cbFDSP", "cbFSram", "radBLver", "btnSRec",
    "btnBuildSRec", "cb_flash_verify", "pnlFlashNFO", "btnFlash", "btnFlashX", "pnlFutils", "btnMakeFIPS",
    "btnMakeStates", "srec_list"};
const QStringList kSharedComponents = {"mmoRXtx", "edTerm", "pgcMain", "pnlULoad", "lblULoad", "barUload",
                                       "btnFAbort", "cbTerm", "Tondrel_dialog_wnd", "edit_comm_ip",
                                       "spin_comm_tcp_port"};

// Every entry point calls this first, so ctx.c finds the page's components even when
// init_flash_page has not run. Declaring an existing component again is expected.
void declare(AppContext& ctx) {
    ctx.vm.declare(kOwnComponents);
    ctx.vm.declare(kSharedComponents);
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Appends by writing back the whole line list with the new line added.
void terminal_add(AppContext& ctx, const QString& line) {
    Component& memo = ctx.c("mmoRXtx");
    memo.setLines(memo.lines() << line);
}

// Reads the trimmed field as hexadecimal, so "30000" gives 0x30000 (196608). Empty or non-hex text
// gives nullopt.
std::optional<std::uint32_t> hex_field(AppContext& ctx, const char* name) {
    bool ok = false;
    std::uint32_t v = ctx.c(name).text().trimmed().toUInt(&ok, 16);
    return ok ? std::optional<std::uint32_t>(v) : std::nullopt;
}

// Every debug button opens its own TCP connection to the Main page's unit and closes it again; the
// selected transport is left as it was.
class DebugTcp {
public:
    // The current transport and framing are saved before switching to TCP. The connect waits up to
    // 5000.
    explicit DebugTcp(AppContext& ctx)
        : ctx_(ctx), transport_(ctx.state.link.transport), binary_(ctx.state.binary_frames) {
        BootLoaderLink link = tcp_link_of(unit_link_settings(ctx));
        ctx.state.link.transport = Transport::Tcp;
        ok_ = tcp_connect_to(ctx, link.ip, static_cast<std::uint16_t>(link.port), 5000);
    }
    // Closing and restoring both saved settings here means every return path puts the selected
    // transport back.
    ~DebugTcp() {
        tcp_close(ctx_, 10);
        ctx_.state.link.transport = transport_;
        ctx_.state.binary_frames = binary_;
    }
    bool ok() const { return ok_; }
    // One frame, 1 retry, the default time-out, lowest code 1.
    bool send(CommandCode code, const Bytes& payload, Bytes& reply) {
        // A failed connect makes every send fail without transmitting anything. An empty reply
        // also counts as failure.
        if (!ok_) return false;
        send_command(ctx_, build_binary_frame(code, payload, 0, 0), 1, reply, 0, 1);
        return !reply.empty();
    }

private:
    AppContext& ctx_;
    Transport transport_;
    bool binary_;
    bool ok_ = false;
};

// The busy panel of the page's long runs, with the Debug tab brought to the front so that the terminal
// window shows the exchanges.
class FlashBusy {
public:
    // The Debug tab is found by its title. If several titles contain "Debug", the last one stays
    // selected. The bar's max is the caller's total number of steps.
    FlashBusy(AppContext& ctx, int max) : panel_(ctx, BusyPanel::kRestingMessage, options()) {
        const auto& pages = ViewModel::main_pages();
        for (int i = 0; i < pages.size(); ++i)
            if (pages[i].second.contains("Debug")) ctx.c("pgcMain").setItemIndex(i);
        panel_.set_bar(max, 0);
    }
    bool aborted() const { return panel_.aborted(); }
    void step(int by = 1) { panel_.step(by); }

private:
    static BusyPanel::Options options() {
        BusyPanel::Options o;
        o.terminal_box = true;
        o.clear_terminal = true;
        return o;
    }
    // The panel lives exactly as long as FlashBusy. program_flash ends that life in a block before
    // it returns.
    BusyPanel panel_;
};

std::vector<std::string> to_lines(const QStringList& l) {
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(l.size()));
    for (const auto& s : l) out.push_back(s.toStdString());
    return out;
}

QStringList from_lines(const std::vector<std::string>& l) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(l.size()));
    for (const auto& s : l) out << QString::fromStdString(s);
    return out;
}


// Replaces the list with the single kInvalidSRecord line and clears the loaded-file record, so a
// later send_srecord_list check refuses it. The reason, if any, follows a blank line in the
// operator message. Without an operator, no message is shown.
void refuse_list(AppContext& ctx, const std::string& why) {
    Component& list = ctx.c("srec_list");
    list.setLines({kInvalidSRecord});
    loaded_srecord_list(ctx) = {};
    QString text = kInvalidSRecord;
    if (!why.empty()) text += "\n\n" + QString::fromStdString(why);
    if (ctx.op) ctx.op->message(text, "S-Record Error", Operator::Icon::Error);
}

}  // namespace

// One record per context, shared by the file loaders, the cancel button and program_flash.
LoadedSRecordList& loaded_srecord_list(AppContext& ctx) { return session_state<LoadedSRecordList>(ctx); }

// Defaults: dump address 30000 and size 10000 in hexadecimal, the first dump interface, and the
// third boot loader generation ("V02.00 or Later"). Verify is on, and the file info panel is
// hidden until a file is chosen.
void init_flash_page(AppContext& ctx) {
    declare(ctx);
    const std::pair<const char*, const char*> captions[] = {
        {"Button1", "Ping BtLdr"}, {"Button3", "BtLdr Ver"},     {"Button4", "Reset BtLdr"},
        {"Button6", "BtLdr Dump"}, {"Button7", "BtLdr Erase"},   {"Button8", "BtLdr Program"},
        {"Button5", "Button5"},    {"pnlFlash", "Program FLASH"}, {"cbFDSP", "Program DSP"},
        {"cbFSram", "Program SRAM"}, {"radBLver", " Boot Loader Version "}, {"btnSRec", "Select MOT File"},
        {"btnBuildSRec", "Compile ROM File"}, {"pnlFlashNFO", "Program Salvect\r\nSystem FLASH"},
        {"btnFlash", "Program FLASH"}, {"btnFlashX", "CANCEL"}, {"btnMakeFIPS", "Make FIPS File"},
        {"btnMakeStates", "Make States File"}, {"btnMemDump", "Memory Dump"},
        {"cb_flash_verify", "Verify after Programming"}};
    for (const auto& [name, caption] : captions) ctx.c(name).setCaption(caption);
    ctx.c("editMemDumpAddress").setText("30000");
    ctx.c("editMemDumpSize").setText("10000");
    ctx.c("combo_mem_dump_interface")
        .setLines({"Ondrel Application", "Torvel Application", "Boot-loader - Ethernet", "Boot-loader - RS232"});
    ctx.c("combo_mem_dump_interface").setItemIndex(0);
    ctx.c("radBLver").setLines({"E01.02 or Earlier", "V01.00 - V01.03", "V02.00 or Later"});
    ctx.c("radBLver").setItemIndex(2);
    ctx.c("cb_flash_verify").setChecked(true);
    ctx.c("pnlFlashNFO").setVisible(false);
}

// The connection lambda copies the context pointer and the handler, so nothing refers to bind's
// locals after it returns. Using ctx.vm as context ties each connection to the view model.
void bind_flash_page(AppContext& ctx) {
    declare(ctx);
    AppContext* c = &ctx;
    auto on = [&](const char* name, auto handler) {
        QObject::connect(&ctx.c(name), &Component::clicked, &ctx.vm, [c, handler] { handler(*c); });
    };
    on("Button1", [](AppContext& x) { Button1Click(x); });
    on("Button3", [](AppContext& x) { Button3Click(x); });
    on("Button4", [](AppContext& x) { Button4Click(x); });
    on("Button5", [](AppContext& x) { Button5Click(x); });
    on("Button6", [](AppContext& x) { Button6Click(x); });
    on("Button7", [](AppContext& x) { Button7Click(x); });
    on("Button8", [](AppContext& x) { Button8Click(x); });
    on("btnMemDump", [](AppContext& x) { btnMemDumpClick(x); });
    on("btnSRec", [](AppContext& x) { btnSRecClick(x); });
    on("btnFlash", [](AppContext& x) { btnFlashClick(x); });
    on("btnFlashX", [](AppContext& x) { btnFlashXClick(x); });
    on("btnBuildSRec", [](AppContext& x) { btnBuildSRecClick(x); });
    // The compile selection's answer is btnSCompile's Tag: OK 1, CANCEL -1.
    on("btnSCompile", [](AppContext& x) { x.c("btnSCompile").setTag(1); });
    on("btnSRECcancel", [](AppContext& x) { x.c("btnSCompile").setTag(-1); });
    // An edit of the compile list is passed to rom_selection_edited.
    QObject::connect(&ctx.c("cblSCompile"), &Component::edited, &ctx.vm, [c] { rom_selection_edited(*c); });
    // Both buttons share one handler. The flag is true only for the states file.
    on("btnMakeFIPS", [](AppContext& x) { btnMakeFIPSClick(x, false); });
    on("btnMakeStates", [](AppContext& x) { btnMakeFIPSClick(x, true); });
}

// ---- Single boot loader commands ----

void ping_boot_loader_over_tcp(AppContext& ctx) {
    declare(ctx);
    DebugTcp tcp(ctx);
    Bytes reply;
    // send has already made sure the reply is not empty, so reply[0] exists. Its first byte is
    // printed as a number.
    if (tcp.send(btl::kControl, ping_payload(), reply)) terminal_add(ctx, "PING RESULT = " + QString::number(reply[0]));
}

void show_boot_loader_version(AppContext& ctx) {
    declare(ctx);
    DebugTcp tcp(ctx);
    Bytes reply;
    if (tcp.send(btl::kRead, version_request_payload(), reply)) {
        // The version text runs to the first zero byte, or through the whole reply if it has none.
        auto end = std::find(reply.begin(), reply.end(), std::uint8_t{0});
        terminal_add(ctx, "Boot Version = " + QString::fromLatin1(reinterpret_cast<const char*>(reply.data()),
                                                                  static_cast<qsizetype>(end - reply.begin())));
    }
}

void reset_boot_loader_over_tcp(AppContext& ctx) {
    declare(ctx);
    DebugTcp tcp(ctx);
    Bytes reply;
    // The reply is not checked, and nothing is written to the terminal.
    tcp.send(btl::kControl, reset_payload(), reply);
}

void show_boot_loader_memory(AppContext& ctx) {
    declare(ctx);
    auto address = hex_field(ctx, "editMemDumpAddress"), length = hex_field(ctx, "editMemDumpSize");
    // If either field is not hex, or the payload builder refuses the values, the hint below is
    // shown without connecting.
    auto payload = address && length ? memory_read_payload(*address, *length) : std::nullopt;
    if (!payload) {
        terminal_add(ctx, "MEM DUMP = (the address must be 2000 or above and the length 2 to 1000 hexadecimal)");
        return;
    }
    DebugTcp tcp(ctx);
    Bytes reply;
    if (tcp.send(btl::kRead, *payload, reply)) terminal_add(ctx, "MEM DUMP = " + QString::fromStdString(hex_digits(reply)));
}

void erase_flash_range(AppContext& ctx) {
    declare(ctx);
    // The address is echoed as typed, not as parsed.
    const QString text = ctx.c("editMemDumpAddress").text().trimmed();
    auto address = hex_field(ctx, "editMemDumpAddress"), length = hex_field(ctx, "editMemDumpSize");
    auto payload = address && length ? erase_payload(*address, *length) : std::nullopt;
    Bytes reply;
    bool ok = false;
    // A refused payload opens no connection and reports failure just as a failed send does.
    if (payload) {
        DebugTcp tcp(ctx);
        ok = tcp.send(btl::kErase, *payload, reply);
    }
    terminal_add(ctx, ok ? "Erase FLASH address " + text : "Erase FLASH Failed");
}

void program_terminal_text_to_flash(AppContext& ctx) {
    declare(ctx);
    const QString text = ctx.c("editMemDumpAddress").text().trimmed();
    auto address = hex_field(ctx, "editMemDumpAddress");
    // The terminal edit's text, converted to Latin-1 bytes, is the data programmed at the address.
    QByteArray data = ctx.c("edTerm").text().toLatin1();
    auto payload = address ? program_payload(*address, ByteSpan(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                                static_cast<std::size_t>(data.size())))
                           : std::nullopt;
    Bytes reply;
    bool ok = false;
    if (payload) {
        DebugTcp tcp(ctx);
        ok = tcp.send(btl::kProgram, *payload, reply);
    }
    terminal_add(ctx, ok ? "Program FLASH address " + text : "Program FLASH Failed");
}

void send_file_to_network_card(AppContext& ctx) {
    declare(ctx);
    // Without an operator there is no file dialog, so nothing happens.
    if (!ctx.op) return;
    QString path = ctx.op->choose_open_file("Firmware File", "Varnix Firmware Files|*.bin",
                                            QString::fromStdString(ctx.folders.configs_folder));
    if (path.isEmpty()) return;
    BootLoaderLink link = tcp_link_of(unit_link_settings(ctx));
    // 2048 is the buffer and 120000 the read time-out.
    ftp_settings(ctx, 2048, 120000);  // this page's own settings: a smaller buffer, a longer read time-out
    // The put runs only after a successful connect. The close always runs.
    bool ok = ftp_connect(ctx, link.ip, card_ftp().user, 10000, card_ftp().password, card_ftp().port) && ftp_put(ctx, path);
    ftp_close(ctx, 10000);
    ctx.op->message(ok ? "File Transfer Succesful" : "File Transfer Failed", "Firmware File",
                    ok ? Operator::Icon::Information : Operator::Icon::Error);
}

// Thin click handlers that forward to the named operations.
void Button1Click(AppContext& ctx) { ping_boot_loader_over_tcp(ctx); }
void Button3Click(AppContext& ctx) { show_boot_loader_version(ctx); }
void Button4Click(AppContext& ctx) { reset_boot_loader_over_tcp(ctx); }
void Button5Click(AppContext& ctx) { send_file_to_network_card(ctx); }
void Button6Click(AppContext& ctx) { show_boot_loader_memory(ctx); }
void Button7Click(AppContext& ctx) { erase_flash_range(ctx); }
void Button8Click(AppContext& ctx) { program_terminal_text_to_flash(ctx); }

// ---- Memory dump ----

qint64 btnMemDumpClick(AppContext& ctx) {
    declare(ctx);
    if (!ctx.op) return -1;
    QString path = ctx.op->choose_save_file("Open Binary Memory Dump File", "Binary Files|*.bin",
                                            QString::fromStdString(ctx.folders.app_folder));
    if (path.isEmpty()) return -1;
    auto address = hex_field(ctx, "editMemDumpAddress"), length = hex_field(ctx, "editMemDumpSize");
    if (!address || !length) return -1;
    int interface = std::clamp(ctx.c("combo_mem_dump_interface").itemIndex(), 0, 3);
    return memory_dump_to(ctx, path, static_cast<MemDumpInterface>(interface), *address, *length);
}

// Returns the number of bytes written. Both application interfaces and the Ethernet boot loader
// share one block loop using kEthernetDumpBlock-sized blocks, while the serial boot loader uses
// text dump commands. In either loop, an abort, a refused payload, an empty or unusable reply, or
// a failed write stops the dump, and whatever was already written stays in the file.
qint64 memory_dump_to(AppContext& ctx, const QString& path, MemDumpInterface interface, std::uint32_t address,
                      std::uint32_t length) {
    declare(ctx);
    AppState& st = ctx.state;
    FlashBusy busy(ctx, static_cast<int>(length));
    QFile out(path);
    qint64 written = 0;
    // The file is created with the first block read, so a dump that reads nothing leaves no empty file
    // (and an existing file as it was).
    auto write = [&](const Bytes& block) {
        // The file is opened on the first block, truncating any earlier contents only then.
        if (!out.isOpen() && !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        if (out.write(reinterpret_cast<const char*>(block.data()), static_cast<qint64>(block.size())) !=
            static_cast<qint64>(block.size()))
            return false;
        written += static_cast<qint64>(block.size());
        return true;
    };
    Bytes reply;
    // The Ethernet boot loader gets its own TCP connection, while both application interfaces use
    // the normal connect button's link.
    if (interface != MemDumpInterface::BootLoaderSerial) {
        bool connected = false;
        if (interface == MemDumpInterface::BootLoaderEthernet) {
            BootLoaderLink link = tcp_link_of(unit_link_settings(ctx));
            st.link.transport = Transport::Tcp;
            connected = tcp_connect_to(ctx, link.ip, static_cast<std::uint16_t>(link.port), 10000);
        } else {
            click_connect(ctx);
            connected = st.link.linked();
        }
        if (connected) {
            for (auto [a, n] : dump_blocks(address, length, kEthernetDumpBlock)) {
                if (busy.aborted()) break;
                std::optional<Bytes> payload;
                CommandCode code = btl::kRead;
                if (interface == MemDumpInterface::OndrelApplication) {
                    payload = app_memory_read_payload(a, n);
                    code = btl::kAppMemoryRead;
                } else if (interface == MemDumpInterface::TorvelApplication) {
                    payload = card_memory_read_payload(a, n);
                    code = btl::kCardMemoryRead;
                } else {
                    payload = memory_read_payload(a, n);
                }
                if (!payload) break;
                // No retries, a 5000 time-out and lowest code 1.
                send_command(ctx, build_binary_frame(code, *payload, 0, 0), 0, reply, 5000, 1);
                if (reply.empty()) break;
                // The bar moves by the requested length n, whatever the reply's size.
                busy.step(static_cast<int>(n));
                if (!write(reply)) break;
            }
        }
        // Only a TCP link is disconnected; a link that click_connect made another way is left up.
        if (st.link.is_tcp()) click_disconnect(ctx);
    } else {
        // The port is reopened, and the application is asked to enter its boot loader in the
        // framing it currently uses. Binary frames are then switched off and the port reopened to
        // talk to the boot loader in text.
        st.link.transport = Transport::Serial;
        serial_close(ctx);
        serial_open(ctx);
        if (st.binary_frames) {
            send_command(ctx, build_binary_frame(btl::kEnterBootLoader, {}, 0, 0), 0, reply, 500, 0);
        } else {
            text_exchange(ctx, text_bytes("\x01" "EAS+|BTLDR|\x04"), 1, reply, 200);
            text_exchange(ctx, text_bytes("    "), 0, reply, 100);
        }
        st.binary_frames = false;
        serial_close(ctx);
        if (serial_open(ctx)) {
            for (auto [a, n] : dump_blocks(address, length, kSerialDumpBlock)) {
                if (busy.aborted()) break;
                auto cmd = serial_dump(a, n);
                if (!cmd) break;
                text_exchange(ctx, text_bytes(*cmd), 0, reply, 4000);
                busy.step(static_cast<int>(n));
                // clean_serial_dump_reply is told the expected length n. When it yields nothing,
                // the dump stops.
                auto block = clean_serial_dump_reply(reply, n);
                if (!block || !write(*block)) break;
            }
        }
    }
    if (out.isOpen()) {
        // Trims the file to exactly the counted bytes before closing.
        out.resize(written);
        out.close();
        // A file that could not take a single block is not a dump.
        if (written == 0) out.remove();
    }
    return written;
}

// ---- S-record files ----

FlashFileOptions flash_file_options(AppContext& ctx) {
    declare(ctx);
    FlashFileOptions o;
    // The generation index is clamped to 0..2, so no selection (-1) becomes 0.
    o.boot_loader = static_cast<BootLoaderGeneration>(std::clamp(ctx.c("radBLver").itemIndex(), 0, 2));
    o.program_dsp = ctx.c("cbFDSP").checked();
    o.program_sram = ctx.c("cbFSram").checked();
    return o;
}

bool load_srecord_file(AppContext& ctx, const QString& path) { return load_srecord_file(ctx, path, flash_file_options(ctx)); }

// The file must both read and pass check_srecord_file. Either failure goes through refuse_list. On
// success, programming SRAM records zero sectors to erase; otherwise the checked sector count is
// recorded, and program_flash adds it to the bar's max.
bool load_srecord_file(AppContext& ctx, const QString& path, const FlashFileOptions& o) {
    declare(ctx);
    std::string why;
    auto lines = read_srecord_file(path, why);
    if (!lines) {
        refuse_list(ctx, why);
        return false;
    }
    SRecordFileCheck check = check_srecord_file(*lines, o);
    if (!check.ok) {
        refuse_list(ctx, check.why);
        return false;
    }
    Component& list = ctx.c("srec_list");
    list.setLines(from_lines(*lines));
    loaded_srecord_list(ctx) = {path, o.program_sram ? 0 : static_cast<int>(check.sectors.count())};
    return true;
}

// The main page control stays disabled while the dialogs run. Enable's destructor re-enables it on
// every return path. The erase count is reset first, so a cancelled choice leaves none.
bool btnSRecClick(AppContext& ctx) {
    declare(ctx);
    if (!ctx.op) return false;
    ctx.c("pgcMain").setEnabled(false);
    struct Enable {
        AppContext& c;
        ~Enable() { c.c("pgcMain").setEnabled(true); }
    } enable{ctx};
    loaded_srecord_list(ctx).sectors_to_erase = 0;
    const QString filter = "S-Records|*.mot";
    const QString folder = QString::fromStdString(ctx.folders.app_folder);
    QString path;
    // In DSP mode the SRAM option is cleared, and a code file and a data file are chosen. Their
    // combination is written to the application folder as kDspPackageFile with CRLF line ends, and
    // that written file is what gets loaded.
    if (!ctx.c("cbFDSP").checked()) {
        path = ctx.op->choose_open_file("Open FLASH File", filter, folder);
        if (path.isEmpty()) return false;
    } else {
        ctx.c("cbFSram").setChecked(false);
        QString code_path = ctx.op->choose_open_file("Open DSP Code File", filter, folder);
        if (code_path.isEmpty()) return false;
        std::string code_why, data_why;
        auto code = read_srecord_file(code_path, code_why);
        QString data_path = ctx.op->choose_open_file("Open DSP Data File", filter, folder);
        if (data_path.isEmpty()) return false;
        auto data = read_srecord_file(data_path, data_why);
        // The code file's reason is used if the code file failed to read, otherwise the data
        // file's. combine_dsp_pair receives why and may replace it.
        std::string why = !code ? "the DSP code file: " + code_why : "the DSP data file: " + data_why;
        std::vector<std::string> combined;
        if (code && data) combined = combine_dsp_pair(*code, *data, why);
        // The info panel is shown even when the pair is refused, so the refusal text is visible.
        ctx.c("pnlFlashNFO").setVisible(true);
        ctx.c("pnlFutils").setVisible(false);
        if (combined.empty()) {
            refuse_list(ctx, why);
            return false;
        }
        path = folder + kDspPackageFile;
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            refuse_list(ctx, "cannot write " + path.toStdString());
            return false;
        }
        for (const auto& l : combined) out.write((l + "\r\n").c_str());
        out.close();
    }
    ctx.c("pnlFlashNFO").setVisible(true);
    ctx.c("pnlFutils").setVisible(false);
    return load_srecord_file(ctx, path);
}

// Cancel restores the utilities panel and clears both the shown list and the loaded-file record.
void btnFlashXClick(AppContext& ctx) {
    declare(ctx);
    ctx.c("pnlFlashNFO").setVisible(false);
    ctx.c("pnlFutils").setVisible(true);
    ctx.c("srec_list").setLines({});
    loaded_srecord_list(ctx) = {};
}

int send_srecord_list(AppContext& ctx) { return send_srecord_list(ctx, flash_file_options(ctx)); }

// Returns 0 when every command is answered, -1 when the list fails its check, -2 on abort, 1 for
// an empty plan, or the stage of the first unanswered command. program_flash reports 1 and 2 as
// erase errors and 3 as a programming error.
int send_srecord_list(AppContext& ctx, const FlashFileOptions& o) {
    declare(ctx);
    const auto lines = to_lines(ctx.c("srec_list").lines());
    SRecordFileCheck check = check_srecord_file(lines, o);
    // A refused file leaves only its error text, which is never sent.
    if (!check.ok) return -1;
    auto plan = flash_send_plan(lines, check.sectors, o);
    Bytes reply;
    // Every early return first sends the single kEsc byte, waiting up to 500 for an answer.
    auto escape = [&] { text_exchange(ctx, Bytes{kEsc}, 1, reply, 500); };
    if (plan.empty()) {
        escape();
        return 1;
    }
    Component& bar = ctx.c("barUload");
    for (const auto& cmd : plan) {
        // Any nonzero tag on btnFAbort counts as an abort request and is checked before each
        // command.
        if (ctx.c("btnFAbort").tag() != 0) {
            escape();
            return -2;
        }
        text_exchange(ctx, text_bytes(cmd.text), 1, reply, cmd.timeout_ms);
        // Boot loaders differ in what they answer; only silence fails the stage.
        if (reply.empty()) {
            escape();
            return cmd.stage;
        }
        // The bar is capped at its max, so a plan longer than the max cannot overrun it.
        if (bar.position() < bar.max()) bar.setPosition(bar.position() + 1);
    }
    return 0;
}

namespace {

// The flash an S-record list should leave: its data records joined into runs of adjacent bytes.
std::vector<std::pair<std::uint32_t, Bytes>> srecord_runs(const QStringList& lines) {
    std::vector<SRecord> records;
    for (const QString& line : lines) {
        auto r = parse_srecord_line(line.trimmed().toStdString());
        if (!r) continue;
        if (r->is_termination()) break;
        if (r->is_data() && !r->data.empty()) records.push_back(std::move(*r));
    }
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.address < b.address; });
    std::vector<std::pair<std::uint32_t, Bytes>> runs;
    for (const auto& r : records) {
        // A record that starts exactly at the run's end extends it; only a gap starts a new run.
        if (runs.empty() || r.address > runs.back().first + runs.back().second.size()) {
            runs.emplace_back(r.address, r.data);
            continue;
        }
        Bytes& run = runs.back().second;
        // The sort makes the record's address at least the run's start, so at never underflows.
        const std::size_t at = r.address - runs.back().first;
        if (run.size() < at + r.data.size()) run.resize(at + r.data.size());
        std::copy(r.data.begin(), r.data.end(), run.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return runs;
}

}  // namespace

// Each run is read back from the boot loader and compared. Returns the first mismatch or read
// failure as text, or an empty string when all runs match.
QString verify_srecord_list(AppContext& ctx) {
    declare(ctx);
    for (const auto& [address, expected] : srecord_runs(ctx.c("srec_list").lines())) {
        auto flash = read_boot_loader_memory(ctx, address, static_cast<std::uint32_t>(expected.size()), false);
        if (!flash) return "The programmed flash could not be read back to verify it";
        QString diff = compare_flash(address, *flash, expected);
        if (!diff.isEmpty()) return diff;
    }
    return {};
}

FlashProgramRequest shown_flash_request(AppContext& ctx) {
    declare(ctx);
    return FlashProgramRequest{flash_file_options(ctx), ctx.c("cb_flash_verify").checked()};
}

int btnFlashClick(AppContext& ctx) { return program_flash(ctx, shown_flash_request(ctx)); }

int program_flash(AppContext& ctx, const FlashProgramRequest& request) {
    declare(ctx);
    AppState& st = ctx.state;
    click_connect(ctx);
    // Nothing is touched unless a local link is up; otherwise the result is -1.
    if (!st.link.linked() || st.link.is_remote()) return -1;
    ctx.c("pnlFlashNFO").setVisible(false);
    ctx.c("pnlFutils").setVisible(true);
    const int lines = static_cast<int>(ctx.c("srec_list").lines().size());
    int result = -1;
    {
        // Bar steps: one per list line, one per sector to erase, plus three.
        FlashBusy busy(ctx, lines + loaded_srecord_list(ctx).sectors_to_erase + 3);
        const bool binary = st.binary_frames;
        Bytes reply;
        if (st.binary_frames) {
            send_command(ctx, build_binary_frame(btl::kEnterBootLoader, {}, 0, 0), 0, reply, 500, 0);
        } else {
            text_exchange(ctx, text_bytes("\x01" "EAS+|BTLDR|\x04"), 1, reply, 200);
            text_exchange(ctx, text_bytes("    "), 0, reply, 100);
        }
        st.binary_frames = false;
        // Connecting to the boot loader asks versions it cannot answer; the unit's record stays as it was.
        const BoardInfoBlock board = ctx.cfg().board_info;
        st.link.accepts_boot_loader = true;
        click_connect(ctx);
        st.link.accepts_boot_loader = false;
        ctx.cfg().board_info = board;
        st.binary_frames = false;
        const FlashFileOptions& o = request.options;
        // Failing to reach the boot loader is reported like an erase failure (1).
        result = st.link.linked() ? send_srecord_list(ctx, o) : 1;
        // An answered record is not proof of a right one. DSP and SRAM files are placed by the boot
        // loader, not at their records' addresses.
        QString diff;
        if (result == 0 && request.verify && !o.program_dsp && !o.program_sram)
            diff = verify_srecord_list(ctx);
        // The unit's framing is restored before any message is shown.
        st.binary_frames = binary;
        if (ctx.op) {
            if (result == -2)
                ctx.op->message("FLASH Programming Aborted by User", "FLASH Programming Aborted", Operator::Icon::Warning);
            else if (result == 1 || result == 2)
                ctx.op->message("An Error Occurred while Erasing the FLASH", "FLASH Erase Failed", Operator::Icon::Error);
            else if (result == 3)
                ctx.op->message("An Error Occurred while Programming the FLASH", "FLASH Program Failed",
                                Operator::Icon::Error);
            else if (result == -1)
                ctx.op->message(kInvalidSRecord, "S-Record Error", Operator::Icon::Error);
            else if (!diff.isEmpty())
                ctx.op->message("An Error Occurred while Programming the FLASH\n\n" + diff, "FLASH Program Failed",
                                Operator::Icon::Error);
        }
        // A verify mismatch becomes 3 only after its own message, so callers see it as a
        // programming failure.
        if (result == 0 && !diff.isEmpty()) result = 3;
        // The terminal is saved to FlashUpload.LOG in the application folder, replacing any
        // earlier log, whatever the result.
        QFile log(QString::fromStdString(ctx.folders.app_folder) + "FlashUpload.LOG");
        if (log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream ts(&log);
            for (const auto& l : ctx.c("mmoRXtx").lines()) ts << l << "\r\n";
        }
    }
    return result;
}

// The compile selection panel is set up only when it is first declared, so calling this again
// keeps its state.
void declare_firmware_components(ViewModel& vm) {
    vm.declare(kOwnComponents);
    vm.declare(kSharedComponents);
    const bool fresh = !vm.has("pnlSCompile");
    vm.declare({"pnlSCompile", "cblSCompile", "lblSRecDlg", "btnSCompile", "btnSRECcancel"});
    if (fresh) {
        vm["pnlSCompile"].setVisible(false);
        vm["cblSCompile"].setLines(kRomCompileItems);
        vm["cblSCompile"].setMultiSelect(true);
        vm["btnSCompile"].setCaption("OK");
        vm["btnSRECcancel"].setCaption("CANCEL");
    }
}

}  // namespace ondrel
