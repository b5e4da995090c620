// "Program Firmware": one kind from the package or from a chosen file. Everything that can be refused
// is refused before the unit is touched, so a wrong file never leaves the unit in its boot loader.
#include "firmware/ops/burn_firmware.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <string_view>

#include "firmware/firmware_package.h"
#include "firmware/ops/bootloader_ops.h"
#include "firmware/ops/burn_firmware_steps.h"
#include "firmware/ops/flash_page_ops.h"
#include "firmware/ops/package_ops.h"
#include "firmware/srecord.h"
#include "link/ops/session.h"

namespace ondrel {
namespace {

using burn::tell;

// What is to be programmed, once every check has passed.
struct Source {
    firmware::FirmwarePackage package;
    int entry = -1;    // the package entry, or -1 for the chosen file
    QString file;      // the chosen file
    bool srecord = false;
    firmware::FlashFileOptions options;  // an S-record file's
};

// An S-record file is erased and sent by its own records and the utility's kind: a DSP file is placed
// by the boot loader, everything else where its records say. The Flash page's "Program DSP" and
// "Program SRAM" boxes belong to that page's file, not to this one; only the boot loader choice (how
// the unit's boot loader erases) is shared.
firmware::FlashFileOptions srecord_options(const BurnRequest& request, const BurnKind& kind) {
    firmware::FlashFileOptions o;
    o.boot_loader = request.boot_loader;
    o.program_dsp = std::string_view(kind.tag) == "DSPe";
    o.program_sram = false;
    return o;
}

std::optional<Source> resolve(AppContext& ctx, const BurnKind& kind, const BurnRequest& request) {
    const bool from_package = request.from_package;
    const QString& file = request.file;
    Source s;
    const bool card = kind.address == 0;
    if (from_package) {
        if (open_firmware_package(ctx, s.package) <= 0) {
            tell(ctx, kCannotFindPackageFile, kBurnTitle);
            return std::nullopt;
        }
        s.entry = s.package.find_entry(kind.tag);
        if (s.entry < 0) {
            tell(ctx, "The firmware package holds no " + QString(kind.name) + " firmware", kBurnTitle);
            return std::nullopt;
        }
        const auto& e = s.package.files[static_cast<std::size_t>(s.entry)];
        ctx.c("label_cur_firmware").setCaption(QString(kind.name) + " " + QString::fromStdString(firmware::version_text(e.packed())));
        return s;
    }
    ctx.c("label_cur_firmware").setCaption({});
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile()) {
        tell(ctx, kCannotFindSelectedFile, kBurnTitle);
        return std::nullopt;
    }
    s.file = info.absoluteFilePath();
    s.srecord = info.suffix().toUpper().contains("MOT");
    if (s.srecord && card) {
        tell(ctx, kCardNeedsBinary, kBurnTitle);
        return std::nullopt;
    }
    if (s.srecord && ctx.state.link.is_remote()) {
        tell(ctx, kSRecordNeedsSerial, kBurnTitle);
        return std::nullopt;
    }
    QFile f(s.file);
    if (!f.open(QIODevice::ReadOnly)) {
        tell(ctx, kCannotOpenFirmwareFile, kBurnTitle);
        return std::nullopt;
    }
    if (f.size() < kMinFirmwareFile) {
        tell(ctx, kFirmwareFileCorrupt, kBurnTitle);
        return std::nullopt;
    }
    if (s.srecord) {
        s.options = srecord_options(request, kind);
        // The check's own message says what is wrong with the records.
        if (!load_srecord_file(ctx, s.file, s.options)) return std::nullopt;
    }
    return s;
}

// The boot loader is entered over the selected link; the connect accepts a unit that is already in
// its boot loader (an interrupted programming), which answers no version query.
bool enter(AppContext& ctx, const BootLoaderLink& link) {
    AppState& st = ctx.state;
    const bool was = st.link.accepts_boot_loader;
    st.link.accepts_boot_loader = true;
    const bool ok = enter_boot_loader(ctx, link);
    st.link.accepts_boot_loader = was;
    return ok;
}

bool program_mainboard(AppContext& ctx, const BurnKind& kind, Source& s, bool verify) {
    AppState& st = ctx.state;
    burn::TemporaryFile extracted;
    QString path = s.file;
    if (s.entry >= 0) {
        extracted.reset(burn::extract_to_temporary(ctx, s.package, s.entry, kMinFirmwareFile));
        path = extracted.path();
        if (path.isEmpty()) {
            tell(ctx, kFirmwareFileCorrupt, kBurnTitle);
            return false;
        }
    }
    const BootLoaderLink link = st.link.is_tcp() ? tcp_link_of(unit_link_settings(ctx)) : BootLoaderLink{};
    if (!enter(ctx, link)) {
        tell(ctx, st.link.is_tcp() ? kEthernetBootLoaderFailed
                             : kProgramFailed + "\n\nThe boot loader does not answer on the serial port.",
             kBurnTitle);
        return false;
    }
    if (s.srecord) {
        Component& bar = ctx.c("barUload");
        bar.setMax(static_cast<int>(ctx.c("srec_list").lines().size()) + loaded_srecord_list(ctx).sectors_to_erase + 3);
        bar.setPosition(0);
        const int stage = send_srecord_list(ctx, s.options);
        if (stage != 0) {
            tell(ctx, kProgramFailed + "\n\n" +
                          (stage == -2   ? QString("Stopped by the operator.")
                           : stage == 3  ? QString("An Error Occurred while Programming the FLASH")
                                         : QString("An Error Occurred while Erasing the FLASH")),
                 kBurnTitle);
            return false;
        }
        // A DSP file is placed by the boot loader, not at its records' addresses.
        if (verify && !s.options.program_dsp) {
            const QString diff = verify_srecord_list(ctx);
            if (!diff.isEmpty()) {
                tell(ctx, kProgramFailed + "\n\n" + diff, kBurnTitle);
                return false;
            }
        }
        bar.setPosition(bar.max());
        return true;
    }
    ProgramResult r = program_image(ctx, kind.address, link, &ctx.c("barUload"), path, verify);
    if (!r.ok) {
        tell(ctx, kProgramFailed + "\n\n" + r.failure, kBurnTitle);
        return false;
    }
    return true;
}

}  // namespace

std::optional<int> burn_kind_of(const QString& cli_name) {
    for (std::size_t i = 0; i < kBurnKinds.size(); ++i)
        if (cli_name == kBurnKinds[i].cli_name) return static_cast<int>(i);
    return std::nullopt;
}

bool program_firmware(AppContext& ctx, const BurnRequest& request) {
    const int kind_index = request.kind;
    if (kind_index < 0 || kind_index >= static_cast<int>(kBurnKinds.size())) return false;
    const BurnKind& kind = kBurnKinds[static_cast<std::size_t>(kind_index)];
    const bool card = kind_index == kNetworkCardKind;
    AppState& st = ctx.state;
    if (st.link.is_modem()) {
        tell(ctx, kNoModem, kBurnTitle);
        return false;
    }
    std::optional<Source> source = resolve(ctx, kind, request);
    if (!source) return false;
    if (!card) {
        // The unit must be there before it is sent into its boot loader.
        const bool was = st.link.accepts_boot_loader;
        st.link.accepts_boot_loader = true;
        st.card_probe = true;
        click_connect(ctx);
        st.link.accepts_boot_loader = was;
        if (!st.link.linked()) {
            tell(ctx, kCannotConnect, kBurnTitle);
            return false;
        }
    }
    click_disconnect(ctx);
    ctx.c("mmoRXtx").setLines({});
    bool ok = false;
    {
        BusyPanel busy(ctx, "... Wait a Moment ...\nProgramming " + QString(kind.name) + " Firmware");
        busy.set_bar(100, 0);
        ok = card ? burn::upload_card_firmware(ctx, source->entry >= 0 ? &source->package : nullptr, source->entry,
                                               source->file, busy)
                  : program_mainboard(ctx, kind, *source, request.verify);
        ftp_close(ctx, 1000);
        click_disconnect(ctx);
    }
    if (ok && ctx.op) ctx.op->message(kProgrammed, kBurnTitle, Operator::Icon::Information);
    return ok;
}

}  // namespace ondrel
