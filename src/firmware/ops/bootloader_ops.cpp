/*
 * Drives the unit's boot loader, either over TCP with binary frames or over the serial port with
 * text commands: entering it, reading its version, programming an image at a flash address,
 * reading flash back and resetting it. program_image reads the image file, sizes the progress bar,
 * hands the bytes to program_tcp or program_serial, then optionally verifies them through
 * read_boot_loader_memory and compare_flash. Each routine writes the transport and frame mode into
 * ctx.state before it sends, so the mode always follows the last routine called. Timings come from
 * the one shared FirmwarePauses instance.
 */
#include "firmware/ops/bootloader_ops.h"

#include <QFile>
#include <algorithm>

#include "core/ops/event_pump.h"
#include "config/ip_text.h"
#include "firmware/bootloader_commands.h"
#include "firmware/firmware_image.h"
#include "link/frames.h"
#include "link/ops/link_session.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using namespace firmware;

// Timeout in milliseconds for each TCP connect, used both by reopen and by enter_boot_loader.
constexpr int kReopenMs = 10000;

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The acknowledge byte may sit anywhere in the reply, so a reply with other bytes before it still
// counts.
bool has_ack(const Bytes& reply) { return std::find(reply.begin(), reply.end(), kAck) != reply.end(); }

void pause(int ms) {
    // The predicate never turns true, so this always waits the full time. Zero or a negative time
    // skips the wait.
    if (ms > 0) EventPump::wait_until([] { return false; }, ms);
}

// One Ethernet boot loader request; true when a reply of code 1 or more came.
bool btl_send(AppContext& ctx, CommandCode code, const Bytes& payload, int timeout_ms, Bytes& reply, int retries = 0) {
    // Success rests only on the reply being non-empty after send_command; its content is not
    // examined here.
    send_command(ctx, build_binary_frame(code, payload, 0, 0), retries, reply, timeout_ms, 1);
    return !reply.empty();
}

bool tcp_connected(AppContext& ctx) { return links(ctx).com_tcp.state() == QAbstractSocket::ConnectedState; }

bool reopen(AppContext& ctx, const BootLoaderLink& link) {
    // The GUI timer is stopped whether or not the connect succeeded.
    bool ok = tcp_connect_to(ctx, link.ip, static_cast<std::uint16_t>(link.port), kReopenMs);
    links(ctx).gui_timer.stop();
    return ok;
}

// An Ethernet step with the one reconnect-and-resend it is allowed.
bool tcp_step(AppContext& ctx, const BootLoaderLink& link, CommandCode code, const Bytes& payload, int timeout_ms,
              int pause_ms) {
    Bytes reply;
    // A step gets at most two sends. The socket is reopened between them only if it dropped or the
    // last reply code was -101. A failed reopen is ignored, and the second send decides the
    // result.
    if (btl_send(ctx, code, payload, timeout_ms, reply)) return true;
    pause(pause_ms);
    if (!tcp_connected(ctx) || ctx.state.last_reply_code == -101) reopen(ctx, link);
    return btl_send(ctx, code, payload, timeout_ms, reply);
}

void step(Component* progress, int by) {
    // A null progress is allowed, and the position never goes past the bar's maximum.
    if (progress) progress->setPosition(std::min(progress->max(), progress->position() + by));
}

ProgramResult fail(const QString& why) { return {false, why}; }

// For example, 0x2000 becomes "0x002000": upper case, padded to six digits.
QString hex(std::uint32_t v) { return "0x" + QString::number(v, 16).toUpper().rightJustified(6, '0'); }

ProgramResult program_tcp(AppContext& ctx, std::uint32_t address, const BootLoaderLink& link, Component* progress,
                          const Bytes& image) {
    AppState& st = ctx.state;
    st.link.transport = Transport::Tcp;
    st.binary_frames = true;
    if (!tcp_connected(ctx) && !reopen(ctx, link)) return fail("Cannot connect to " + QString::fromStdString(ip_to_text(link.ip)));
    links(ctx).gui_timer.stop();
    // One erase covers the whole image. An empty result means the image does not fit the flash at
    // this address.
    auto erase = erase_payload(address, static_cast<std::uint32_t>(image.size()));
    if (!erase) return fail("The image does not fit the flash at " + hex(address));
    if (!tcp_step(ctx, link, btl::kErase, *erase, firmware_pauses().tcp_erase_timeout_ms,
                  firmware_pauses().before_reconnect_ms))
        return fail("The boot loader did not acknowledge the erase at " + hex(address));
    // Progress counts one unit for the erase, then each block's length in bytes.
    step(progress, 1);
    auto blocks = image_blocks(address, image.size(), kEthernetBlock);
    for (const auto& b : blocks) {
        // The block at offset 0 carries the image header and gets its own pause before the retry.
        const bool header = b.offset == 0;
        auto payload = program_payload(b.address, ByteSpan(image).subspan(b.offset, b.length));
        if (!payload) return fail("The image does not fit the flash at " + hex(b.address));
        int wait = header ? firmware_pauses().before_header_retry_ms : firmware_pauses().before_reconnect_ms;
        if (!tcp_step(ctx, link, btl::kProgram, *payload, firmware_pauses().tcp_block_timeout_ms, wait))
            return fail(header ? "The boot loader did not acknowledge the image header at " + hex(b.address)
                               : "The boot loader did not acknowledge the data at " + hex(b.address));
        step(progress, static_cast<int>(b.length));
    }
    return {true, {}};
}

ProgramResult program_serial(AppContext& ctx, std::uint32_t address, Component* progress, const Bytes& image) {
    AppState& st = ctx.state;
    st.link.transport = Transport::Serial;
    if (!serial_is_open(ctx) && !connect_serial(ctx, false)) return fail("Cannot open the serial port");
    // Text mode is set only after the port is open.
    st.binary_frames = false;
    Bytes reply;
    // All sends share one reply buffer. An exchange counts as done when an acknowledge byte
    // appears anywhere in the reply.
    auto send = [&](const std::string& text, int retries, int timeout) {
        text_exchange(ctx, text_bytes(text), retries, reply, timeout);
        return has_ack(reply);
    };
    auto failed = [&](const QString& why) {
        // The boot loader is told to abandon what it was doing.
        text_exchange(ctx, Bytes{kEsc}, 1, reply, 500);
        return fail(why);
    };
    // Erases go one address at a time, and each one advances the progress by one.
    for (std::uint32_t a : serial_erase_addresses(address, image.size())) {
        auto cmd = serial_erase(a);
        if (!cmd || !send(*cmd, 1, 8000)) return failed("The boot loader did not acknowledge the erase at " + hex(a));
        step(progress, 1);
    }
    if (!send(kSerialProgram, 1, 2000)) {
        // If programming never started, the end command is still sent, and then failed adds the
        // ESC.
        text_exchange(ctx, text_bytes(kSerialEnd), 1, reply, 2000);
        return failed("The boot loader did not start programming");
    }
    for (const auto& b : image_blocks(address, image.size(), kSerialRecordBytes)) {
        const bool header = b.offset == 0;
        auto record = program_record(b.address, ByteSpan(image).subspan(b.offset, b.length));
        if (!record) return failed("The image does not fit the flash at " + hex(b.address));
        if (header) {
            // Any reply to the header will do (boot loaders differ in what they answer there); the
            // read-back shows whether it landed.
            text_exchange(ctx, text_bytes(*record), 1, reply, 4000);
            if (reply.empty()) return failed("The boot loader did not answer the image header at " + hex(b.address));
        } else if (!send(*record, 0, 4000)) {
            return failed("The boot loader did not acknowledge the data at " + hex(b.address));
        }
        step(progress, static_cast<int>(b.length));
    }
    // The reply to the end command is not checked; success was already settled by the records.
    text_exchange(ctx, text_bytes(kSerialEnd), 1, reply, 2000);
    return {true, {}};
}

}  // namespace

FirmwarePauses& firmware_pauses() {
    // A function-local static, so every caller shares the one instance created on the first call,
    // and changes to it hold for later steps.
    static FirmwarePauses p;
    return p;
}

BootLoaderLink tcp_link_of(const LinkSettings& settings) {
    BootLoaderLink link;
    // The host text is trimmed first. A host that does not parse gives IP 0.
    link.ip = ip_from_text(QString::fromStdString(settings.tcp_host).trimmed().toStdString()).value_or(0);
    link.port = settings.tcp_port;
    return link;
}

std::uint32_t boot_loader_version(AppContext& ctx) {
    Bytes reply;
    if (ctx.state.link.is_tcp()) {
        send_command(ctx, build_binary_frame(btl::kRead, version_request_payload(), 0, 0), 0, reply, 2000, 1);
    } else {
        text_exchange(ctx, text_bytes(kSerialVersion), 1, reply, 2000);
    }
    // A missing or unparseable reply yields 0.
    return parse_boot_version(reply).value_or(0);
}

namespace {

// While the upgrade's progress page shows, entering the boot loader has the file label and bar: the
// bar runs through the seven steps of the entry.
class EntryProgress {
public:
    EntryProgress(AppContext& ctx, bool tcp) {
        // With the panel missing or hidden, bar_ stays null and step and fill do nothing.
        // enter_boot_loader makes six steps, and fill sets the seventh.
        if (!ctx.vm.has("pnlUpgradingFirmwareFiles") || !ctx.c("pnlUpgradingFirmwareFiles").visible()) return;
        bar_ = &ctx.c("pbarFileUpload");
        bar_->setMax(kSteps);
        bar_->setPosition(0);
        ctx.c("lblFileProgress").setCaption(tcp ? "Connecting to Varnix TCP Port" : "Connecting to Varnix COM Port");
    }
    void step() {
        if (bar_) bar_->setPosition(std::min(kSteps, bar_->position() + 1));
    }
    void fill() {
        if (bar_) bar_->setPosition(kSteps);
    }

private:
    static constexpr int kSteps = 7;
    Component* bar_ = nullptr;
};

}  // namespace

bool enter_boot_loader(AppContext& ctx, const BootLoaderLink& link) {
    AppState& st = ctx.state;
    // Transport comes from the link: TCP when link.tcp(), else serial.
    st.link.transport = link.tcp() ? Transport::Tcp : Transport::Serial;
    st.card_probe = true;
    EntryProgress progress(ctx, st.link.is_tcp());
    // The boot loader's address becomes the unit's, so a link reopened later reaches it too.
    if (st.link.is_tcp()) set_unit_tcp_address(ctx, ip_to_text(link.ip), link.port);
    // The unit is reached first over its normal link. The boot loader is reached afterwards on a
    // fresh connection.
    connect_unit(ctx, unit_link_settings(ctx));
    if (!st.link.linked()) return false;
    progress.step();
    Bytes reply;
    // The enter request goes out in whatever frame mode the unit link left set, and its reply is
    // not checked.
    if (st.binary_frames) {
        send_command(ctx, build_binary_frame(btl::kEnterBootLoader, {}, 0, 0), 0, reply, 1000, 0);
    } else {
        text_exchange(ctx, text_bytes("\x01" "EAS+|BTLDR|\x04"), 1, reply, 200);
        // Four spaces follow the framed request, with no retries; neither reply is checked.
        text_exchange(ctx, text_bytes("    "), 0, reply, 100);
    }
    progress.step();
    if (st.link.is_tcp()) {
        // An existing TCP connection is reused; a new one is made only if it dropped.
        if (!tcp_connected(ctx) && !tcp_connect_to(ctx, link.ip, static_cast<std::uint16_t>(link.port), kReopenMs))
            return false;
        progress.step();
        set_link_status(ctx, "Connected to " + QString::fromStdString(ip_to_text(link.ip)) + " Port " +
                                 QString::number(link.port));
        progress.step();
        st.binary_frames = true;
        if (!btl_send(ctx, btl::kControl, ping_payload(), 4000, reply)) return false;
    } else {
        st.binary_frames = false;
        // The serial port is closed and reopened before the boot loader is pinged.
        serial_close(ctx);
        if (!connect_serial(ctx, false)) return false;
        progress.step();
        LinkSession& l = links(ctx);
        set_link_status(ctx, "COM " + QString::number(l.port_number) + " Connected at " +
                                 QString::number(l.com232.baudRate()) + " BAUD");
        progress.step();
        st.binary_frames = false;
        // Any non-empty reply to the framed PING counts as the boot loader answering.
        text_exchange(ctx, Bytes{kSoh, 'P', 'I', 'N', 'G', kEot}, 0, reply, 2000);
        if (reply.empty()) return false;
    }
    progress.step();
    std::uint32_t v = boot_loader_version(ctx);
    progress.step();
    BoardInfoBlock& board = ctx.cfg().board_info;
    // Only versions from 0x20000 to 0x40000 inclusive are stored. For example, 0x20005 (V2.05) is
    // kept, while the 0 from a failed read leaves the board info unchanged.
    if (v >= 0x20000 && v <= 0x40000 && v != board.boot_version) board.boot_version = v;
    progress.fill();
    return true;
}

std::optional<Bytes> read_boot_loader_memory(AppContext& ctx, std::uint32_t address, std::uint32_t length, bool tcp) {
    Bytes out;
    Bytes reply;
    // Blocks are smaller for serial than for TCP. If any block fails, the result is nullopt and no
    // partial data is returned.
    for (auto [a, n] : dump_blocks(address, length, tcp ? kEthernetDumpBlock : kSerialDumpBlock)) {
        if (tcp) {
            auto payload = memory_read_payload(a, n);
            // Each TCP block gets one retry. The reply must hold at least n bytes, and only the
            // first n are kept.
            if (!payload || !btl_send(ctx, btl::kRead, *payload, 0, reply, 1) || reply.size() < n) return std::nullopt;
            out.insert(out.end(), reply.begin(), reply.begin() + n);
        } else {
            auto cmd = serial_dump(a, n);
            if (!cmd) return std::nullopt;
            text_exchange(ctx, text_bytes(*cmd), 1, reply, 4000);
            // The serial reply is cleaned into exactly the block's bytes, or rejected.
            auto block = clean_serial_dump_reply(reply, n);
            if (!block) return std::nullopt;
            out.insert(out.end(), block->begin(), block->end());
        }
    }
    return out;
}

QString compare_flash(std::uint32_t address, const Bytes& flash, const Bytes& image) {
    auto [f, i] = std::mismatch(flash.begin(), flash.end(), image.begin(), image.end());
    // Identical contents give an empty string, which program_image takes as a match.
    if (f == flash.end() && i == image.end()) return {};
    // When one side is a prefix of the other, only the sizes are reported.
    if (f == flash.end() || i == image.end())
        return "The flash read back holds " + QString::number(flash.size()) + " bytes where the image has " +
               QString::number(image.size());
    const auto at = static_cast<std::uint32_t>(f - flash.begin());
    std::size_t differing = 0;
    // Differences are counted from the first mismatch up to the shorter length. For example, a
    // mismatch at offset 3 with address 0x10000 is reported at 0x010003.
    for (std::size_t k = at; k < std::min(flash.size(), image.size()); ++k) differing += flash[k] != image[k];
    return QString("The flash does not hold the image: at %1 it reads 0x%2 where the image has 0x%3 (%4 bytes differ)")
        .arg(hex(address + at))
        .arg(QString::number(*f, 16).toUpper().rightJustified(2, '0'))
        .arg(QString::number(*i, 16).toUpper().rightJustified(2, '0'))
        .arg(differing);
}

ProgramResult program_image(AppContext& ctx, std::uint32_t address, const BootLoaderLink& link, Component* progress,
                            const QString& path, bool verify) {
    if (address < kFirstFlashAddress) return fail("Flash addresses begin at 0x2000");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail("Cannot open " + path);
    const QByteArray content = file.readAll();
    file.close();
    // kMinImageSize is compared against the raw file size, before any programming.
    if (content.size() < static_cast<qsizetype>(kMinImageSize)) return fail(path + " holds fewer than 64 bytes");
    const Bytes image(content.begin(), content.end());
    if (progress) {
        const auto size = static_cast<int>(image.size());
        // For example, a 100,000-byte image gives a maximum of 100,000 + 1 + 2 = 100,003, and the
        // bar starts at 1.
        progress->setMax(size + size / 65536 + 2);
        progress->setPosition(1);
    }
    ProgramResult r = link.tcp() ? program_tcp(ctx, address, link, progress, image)
                                 : program_serial(ctx, address, progress, image);
    if (!r.ok) return r;
    if (verify) {
        auto flash = read_boot_loader_memory(ctx, address, static_cast<std::uint32_t>(image.size()), link.tcp());
        if (!flash) return fail("The programmed flash could not be read back to verify it");
        QString diff = compare_flash(address, *flash, image);
        if (!diff.isEmpty()) return fail(diff);
    }
    // The bar is filled only after programming, and verification if asked for, have succeeded.
    if (progress) progress->setPosition(progress->max());
    return r;
}

bool reset_boot_loader(AppContext& ctx) {
    Bytes reply;
    // Always a binary control frame with one retry, whatever the transport. The result is true
    // when any reply came.
    return btl_send(ctx, btl::kControl, reset_payload(), 0, reply, 1);
}

}  // namespace ondrel
