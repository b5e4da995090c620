// "Compile ROM File" with its selection page and prompts, and the two table listings of the Flash page.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "core/ops/dialog_panel.h"
#include "firmware/ops/flash_page_ops.h"
#include "firmware/ops/srecord_file.h"
#include "firmware/srecord.h"
#include "firmware/table_listings.h"

namespace ondrel {
namespace {

using namespace firmware;

// Without an operator the failure goes unshown; the caller still gets false.
void tell(AppContext& ctx, const QString& text, const QString& title) {
    if (ctx.op) ctx.op->message(text, title, Operator::Icon::Error);
}

// Uppercase hex without prefix or padding: 0x1a2b gives "1A2B", 0 gives "0".
QString hex(std::uint32_t v) { return QString::number(v, 16).toUpper(); }

// The lowest address and highest end of the records in one range.
struct Span {
    std::uint32_t low = 0, high = 0;
    bool seen = false;
    // The first call sets both ends, later ones only widen: take(0x10010, 0x10020) then
    // take(0x10000, 0x10008) leaves low 0x10000, high 0x10020.
    void take(std::uint32_t address, std::uint32_t end) {
        low = seen ? std::min(low, address) : address;
        high = seen ? std::max(high, end) : end;
        seen = true;
    }
};

// Indexed by the RomEntry value, in the order of kRomCompileItems; both defaults entries share one
// prompt.
const char* const kPromptTitles[] = {"Select Boot Loader File", "Select DSP Code File", "Select MicroController File",
                                     "Select Constant Data File", "Select Constant Data File"};

// The selection page: shows the prompt and waits for "OK" (true) or "CANCEL".
bool prompt_ok(AppContext& ctx, const QString& prompt) {
    ctx.c("lblSRecDlg").setCaption(prompt);
    // The panel's answer is positive only for "OK"; "CANCEL" or closing it counts as false.
    return run_dialog_panel(ctx, "pnlSCompile", "btnSCompile") > 0;
}

}  // namespace

// QSaveFile writes to a temporary file, so the ROM path only changes at commit.
struct RomCompiler::Impl {
    QSaveFile rom;
    bool rom_defaults = false;
    bool h8 = false;
    Span code, data;  // records at 0x10000..0x1FFFF and 0x20000..0x2FFFF
    // Each record ends in CR LF whatever the platform.
    void put(const std::string& line) { rom.write((line + "\r\n").c_str()); }
};

RomCompiler::RomCompiler(AppContext& ctx) : ctx_(ctx), impl_(std::make_unique<Impl>()) {}
// A compiler dropped before finish() committed discards its temporary file, which is how every
// early return leaves the old ROM file in place.
RomCompiler::~RomCompiler() {
    if (impl_->rom.isOpen()) impl_->rom.cancelWriting();
}

bool RomCompiler::begin(const QString& rom_path, bool rom_defaults_checked) {
    // Stored before the path check, since add() needs it for copy_records_for_rom.
    impl_->rom_defaults = rom_defaults_checked;
    if (rom_path.isEmpty()) {
        tell(ctx_, "Select ROM File Error", "ROM File Open Error");
        return false;
    }
    impl_->rom.setFileName(rom_path);
    if (!impl_->rom.open(QIODevice::WriteOnly)) {
        tell(ctx_, "Open ROM File Error", "ROM File Open Error");
        return false;
    }
    impl_->put(kRomFileFirstRecord);
    return true;
}

bool RomCompiler::add(const RomSource& source) {
    Impl& m = *impl_;
    // Sticky over all add() calls: one H8 entry anywhere makes finish() write the application
    // header record.
    m.h8 = m.h8 || source.entry == RomEntry::H8File;
    for (int i = 0; i < source.files.size(); ++i) {
        // Only the DSP entry has two files: index 0 is the code file, index 1 the data file.
        const bool dsp_code = source.entry == RomEntry::DspFile && i == 0;
        const bool dsp_data = source.entry == RomEntry::DspFile && i == 1;
        const QString& path = source.files[i];
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            if (dsp_code) tell(ctx_, "Select DSP Code Error", "DSP Code File Open Error");
            else tell(ctx_, "Select S-Record File Error", "S-Record File Open Error");
            return false;
        }
        std::string why;
        auto lines = read_srecord_file(path, why);
        // An unreadable or empty file fails, and a DSP data file also needs at least four lines.
        if (!lines || lines->empty() || (dsp_data && lines->size() < 4)) {
            tell(ctx_, "Open S-Record File Error", "S-Record File Open Error");
            return false;
        }
        RomCopy copy = copy_records_for_rom(*lines, source.entry, m.rom_defaults);
        if (copy.address_error) {
            tell(ctx_, "Invalid Address Detected", "S-Record Address Error");
            return false;
        }
        bool ranged = false;
        for (const auto& record : copy.records) {
            auto r = parse_srecord_line(record);
            if (r) {
                // The end is the address plus the count less four: count 20 at 0x10000 ends at
                // 0x10010; a count under 5 leaves the end at the address.
                const std::uint32_t end = r->count >= 5 ? r->address + r->count - 4 : r->address;
                // Both ranges are inclusive; only the record's start address decides which one it
                // widens.
                const bool code = r->address >= 0x10000 && r->address <= 0x1FFFF;
                const bool data = r->address >= 0x20000 && r->address <= 0x2FFFF;
                if (code) m.code.take(r->address, end);
                if (data) m.data.take(r->address, end);
                ranged = ranged || code || data;
            }
            // Every copied record is written, including those that do not parse and so widen no
            // range.
            m.put(record);
        }
        // At the end of a file with records there the terminal shows the DSP ranges as they stand.
        if (ranged) {
            Component& memo = ctx_.c("mmoRXtx");
            // A range with no records yet still prints its default 0, so code records alone show
            // "Min DAddress = 0".
            memo.setLines(memo.lines() << "Min Address = " + hex(m.code.low) + ",  Max Address = " + hex(m.code.high) +
                                              ",  Min DAddress = " + hex(m.data.low) +
                                              ",  Max DAddress = " + hex(m.data.high));
        }
    }
    return true;
}

bool RomCompiler::finish() {
    Impl& m = *impl_;
    // The H8 header record goes just before the last record, after all entries.
    if (m.h8) m.put(kRomApplicationHeaderRecord);
    m.put(kRomLastRecord);
    // The ROM file appears whole or not at all: a compile that stops half-way leaves what was there.
    if (!m.rom.commit()) {
        tell(ctx_, "Open ROM File Error", "ROM File Open Error");
        return false;
    }
    return true;
}

bool compile_rom_file(AppContext& ctx, const QString& rom_path, const std::vector<RomSource>& sources) {
    // The "ROM Defaults & Tables" choice is taken from the entries themselves, not from any check
    // box.
    const bool rom_defaults = std::any_of(sources.begin(), sources.end(),
                                          [](const RomSource& s) { return s.entry == RomEntry::RomDefaults; });
    RomCompiler compiler(ctx);
    if (!compiler.begin(rom_path, rom_defaults)) return false;
    // The first failing entry ends the compile; the compiler's destructor then drops the partial
    // file.
    for (const auto& source : sources)
        if (!compiler.add(source)) return false;
    return compiler.finish();
}

void rom_selection_edited(AppContext& ctx) {
    Component& list = ctx.c("cblSCompile");
    QList<int> checked = list.selected();
    // "FLASH Defaults & Tables" and "ROM Defaults & Tables" exclude each other: ROM gives way.
    if (checked.contains(static_cast<int>(RomEntry::FlashDefaults)) && checked.contains(static_cast<int>(RomEntry::RomDefaults))) {
        checked.removeAll(static_cast<int>(RomEntry::RomDefaults));
        list.setSelected(checked);
    }
}

bool btnBuildSRecClick(AppContext& ctx) {
    // Everything below asks the operator, so without one nothing runs.
    if (!ctx.op) return false;
    Component& list = ctx.c("cblSCompile");
    if (list.lines() != kRomCompileItems) list.setLines(kRomCompileItems);
    list.setMultiSelect(true);
    // The Enable guard re-enables pgcMain and clears the prompt on every return below, early or
    // not.
    ctx.c("pgcMain").setEnabled(false);
    struct Enable {
        AppContext& c;
        ~Enable() {
            c.c("lblSRecDlg").setCaption({});
            c.c("pgcMain").setEnabled(true);
        }
    } enable{ctx};
    if (!prompt_ok(ctx, {})) return false;
    // The exclusion rule is applied again on the final selection, in case both defaults entries
    // are still checked.
    rom_selection_edited(ctx);
    QList<int> checked = list.selected();
    // Sorted so entries compile in list order; out-of-range indices are dropped because they would
    // index past kPromptTitles.
    std::sort(checked.begin(), checked.end());
    checked.erase(std::remove_if(checked.begin(), checked.end(), [](int i) { return i < 0 || i > 4; }), checked.end());
    if (checked.isEmpty()) return false;
    const bool rom_defaults = checked.contains(static_cast<int>(RomEntry::RomDefaults));

    ctx.c("barUload").setPosition(0);
    // The bar gets a range only when a defaults entry (index 3 or 4) is chosen.
    ctx.c("barUload").setMax(checked.contains(3) || checked.contains(4) ? 3500 : 0);
    ctx.c("lblULoad").setCaption("... Wait a Moment ...\nBuilding Configuration S-Records");
    if (!prompt_ok(ctx, "Select the ROM File.\nAll other S-Records and Files will be\nCompiled into this file.  The ROM "
                        "file\ncan then be used to burn ROMs or \nall of the Firmware && Configuration."))
        return false;
    const QString folder = QString::fromStdString(ctx.folders.app_folder);
    const QString filter = "S-Records|*.mot";
    RomCompiler compiler(ctx);
    // A cancelled save dialog gives an empty path, which begin() reports as "Select ROM File
    // Error".
    if (!compiler.begin(ctx.op->choose_save_file("Select ROM File to Compile", filter, folder), rom_defaults)) return false;
    for (int index : checked) {
        RomSource s{static_cast<RomEntry>(index), {}};
        if (!prompt_ok(ctx, kPromptTitles[index])) return false;
        s.files << ctx.op->choose_open_file(kPromptTitles[index], filter, folder);
        // The data file is asked for only after a code file was chosen; an empty code path then
        // fails in add().
        if (s.entry == RomEntry::DspFile && !s.files[0].isEmpty()) {
            if (!prompt_ok(ctx, "Select DSP Data File")) return false;
            s.files << ctx.op->choose_open_file("Select DSP Data File", filter, folder);
        }
        if (!compiler.add(s)) return false;
    }
    return compiler.finish();
}

bool btnMakeFIPSClick(AppContext& ctx, bool states) {
    const QString path = QString::fromStdString(ctx.folders.app_folder) + (states ? kStatesListingFile : kFipsListingFile);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const std::string text = states ? states_listing() : fips_listing();
    // True only when the whole listing was written; a short write returns false.
    return f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

}  // namespace ondrel
