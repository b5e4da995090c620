// "Compile ROM File" and the two table listings of the Flash page.
#include <QFile>
#include <QFileInfo>

#include "firmware/ops/flash_page_ops.h"
#include "firmware/srecord.h"
#include "firmware/table_listings.h"

namespace ondrel {
namespace {

using namespace firmware;

const QStringList kCompileItems = {"BootLoader", "DSP File", "H8 File", "FLASH Defaults & Tables",
                                   "ROM Defaults & Tables"};

void tell(AppContext& ctx, const QString& text, const QString& title) {
    if (ctx.op) ctx.op->message(text, title, Operator::Icon::Error);
}

std::optional<std::vector<std::string>> lines_of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = f.readAll();
    auto lines = split_lines(std::string_view(all.constData(), static_cast<std::size_t>(all.size())));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

QString hex(std::uint32_t v) { return QString::number(v, 16).toUpper(); }

}  // namespace

bool compile_rom_file(AppContext& ctx, const QString& rom_path, const std::vector<RomSource>& sources) {
    const bool rom_defaults = std::any_of(sources.begin(), sources.end(),
                                          [](const RomSource& s) { return s.entry == RomEntry::RomDefaults; });
    if (rom_path.isEmpty()) {
        tell(ctx, "Select ROM File Error", "ROM File Open Error");
        return false;
    }
    QFile rom(rom_path);
    if (!rom.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        tell(ctx, "Open ROM File Error", "ROM File Open Error");
        return false;
    }
    auto put = [&](const std::string& line) { rom.write((line + "\r\n").c_str()); };
    put(kRomFileFirstRecord);
    bool h8 = false;
    for (const auto& source : sources) {
        h8 = h8 || source.entry == RomEntry::H8File;
        std::uint32_t low = 0xFFFFFFFF, high = 0;
        for (int i = 0; i < source.files.size(); ++i) {
            const bool dsp_code = source.entry == RomEntry::DspFile && i == 0;
            const bool dsp_data = source.entry == RomEntry::DspFile && i == 1;
            auto lines = source.files[i].isEmpty() ? std::nullopt : lines_of(source.files[i]);
            if (!lines) {
                if (dsp_code) tell(ctx, "Select DSP Code Error", "DSP Code File Open Error");
                else tell(ctx, "Select S-Record File Error", "S-Record File Open Error");
                return false;
            }
            if (lines->empty() || (dsp_data && lines->size() < 4)) {
                tell(ctx, "Open S-Record File Error", "S-Record File Open Error");
                return false;
            }
            RomCopy copy = copy_records_for_rom(*lines, source.entry, rom_defaults);
            if (copy.address_error) {
                tell(ctx, "Invalid Address Detected", "S-Record Address Error");
                return false;
            }
            for (const auto& record : copy.records) {
                auto r = parse_srecord_line(record);
                if (r && r->address >= 0x10000 && r->address <= 0x2FFFF) {
                    low = std::min(low, r->address);
                    high = std::max(high, r->count >= 5 ? r->address + r->count - 4 : r->address);
                }
                put(record);
            }
        }
        if (high != 0) {
            Component& memo = ctx.c("mmoRXtx");
            memo.setLines(memo.lines() << "Min Address = " + hex(low) + ",  Max Address = " + hex(high));
        }
    }
    if (h8) put(kRomApplicationHeaderRecord);
    put(kRomLastRecord);
    rom.close();
    return true;
}

bool btnBuildSRecClick(AppContext& ctx) {
    ctx.vm.declare({"cblSCompile", "lblSRecDlg", "btnSCompile", "btnSRECcancel", "pgcMain", "barUload", "lblULoad",
                    "mmoRXtx"});
    if (!ctx.op) return false;
    Component& list = ctx.c("cblSCompile");
    if (list.lines().isEmpty()) list.setLines(kCompileItems);
    QList<int> checked = list.selected();
    // "FLASH Defaults & Tables" and "ROM Defaults & Tables" exclude each other; FLASH wins.
    if (checked.contains(3) && checked.contains(4)) checked.removeAll(4);
    std::sort(checked.begin(), checked.end());
    if (checked.isEmpty()) return false;
    ctx.c("pgcMain").setEnabled(false);
    struct Enable {
        AppContext& c;
        ~Enable() { c.c("pgcMain").setEnabled(true); }
    } enable{ctx};
    ctx.c("barUload").setPosition(0);
    ctx.c("barUload").setMax(checked.contains(3) || checked.contains(4) ? 3500 : 0);
    ctx.c("lblULoad").setCaption("... Wait a Moment ...\nBuilding Configuration S-Records");
    ctx.c("lblSRecDlg").setCaption(
        "Select the ROM File.\nAll other S-Records and Files will be\nCompiled into this file.  The ROM file\ncan then be "
        "used to burn ROMs or \nall of the Firmware && Configuration.");
    const QString folder = QString::fromStdString(ctx.folders.app_folder);
    const QString filter = "S-Records|*.mot";
    const QString rom = ctx.op->choose_save_file("Select ROM File to Compile", filter, folder);
    if (rom.isEmpty()) {
        tell(ctx, "Select ROM File Error", "ROM File Open Error");
        return false;
    }
    static const char* const kTitles[] = {"Select Boot Loader File", "Select DSP Code File", "Select MicroController File",
                                          "Select Constant Data File", "Select Constant Data File"};
    std::vector<RomSource> sources;
    for (int index : checked) {
        if (index < 0 || index > 4) continue;
        RomSource s{static_cast<RomEntry>(index), {}};
        ctx.c("lblSRecDlg").setCaption(kTitles[index]);
        s.files << ctx.op->choose_open_file(kTitles[index], filter, folder);
        if (s.entry == RomEntry::DspFile && !s.files[0].isEmpty())
            s.files << ctx.op->choose_open_file("Select DSP Data File", filter, folder);
        sources.push_back(std::move(s));
    }
    return compile_rom_file(ctx, rom, sources);
}

bool btnMakeFIPSClick(AppContext& ctx, bool states) {
    const QString path = QString::fromStdString(ctx.folders.app_folder) + (states ? kStatesListingFile : kFipsListingFile);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const std::string text = states ? states_listing() : fips_listing();
    return f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

}  // namespace ondrel
