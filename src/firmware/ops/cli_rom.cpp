// "rom compile": "Compile ROM File" of the Flash page without windows, the files named by options
// instead of chosen after prompts.
#include <QFileInfo>
#include <ostream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "core/ops/cli_site_run.h"
#include "firmware/ops/flash_page_ops.h"

namespace ondrel {
namespace {

using firmware::RomEntry;

int compile(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("rom compile", "Compiles S-record files into one ROM file, as \"Compile ROM File\" does: the records "
                                "of each file in the order boot loader, DSP, H8, defaults, each checked against its "
                                "address range.");
    args.option({"out"}, "The ROM file to write (replaced only when the compile succeeds).", "FILE");
    args.option({"boot"}, "\"BootLoader\": the boot loader's S-record file.", "FILE");
    args.option({"dsp-code"}, "\"DSP File\": the DSP code file (needs --dsp-data).", "FILE");
    args.option({"dsp-data"}, "\"DSP File\": the DSP data file (needs --dsp-code).", "FILE");
    args.option({"h8"}, "\"H8 File\": the application's S-record file.", "FILE");
    args.option({"flash-defaults"}, "\"FLASH Defaults & Tables\": the constant data file for the flash.", "FILE");
    args.option({"rom-defaults"}, "\"ROM Defaults & Tables\": the constant data file for a ROM.", "FILE");
    if (auto r = args.parse(argv, out, err)) return *r;
    if (!args.is_set("out")) return args.bad_usage(err, "--out FILE is needed");
    if (args.is_set("dsp-code") != args.is_set("dsp-data"))
        return args.bad_usage(err, "--dsp-code and --dsp-data go together");
    if (args.is_set("flash-defaults") && args.is_set("rom-defaults"))
        return args.bad_usage(err, "--flash-defaults and --rom-defaults exclude each other");
    const struct {
        RomEntry entry;
        QStringList options;
    } entries[] = {{RomEntry::BootLoader, {"boot"}},
                   {RomEntry::DspFile, {"dsp-code", "dsp-data"}},
                   {RomEntry::H8File, {"h8"}},
                   {RomEntry::FlashDefaults, {"flash-defaults"}},
                   {RomEntry::RomDefaults, {"rom-defaults"}}};
    std::vector<RomSource> sources;
    for (const auto& e : entries) {
        if (!args.is_set(e.options[0])) continue;
        RomSource s{e.entry, {}};
        for (const auto& option : e.options) {
            const QString file = args.value_of(option);
            if (!QFileInfo(file).isFile()) return args.bad_usage(err, "no file " + file.toStdString());
            s.files << QFileInfo(file).absoluteFilePath();
        }
        sources.push_back(std::move(s));
    }
    if (sources.empty()) return args.bad_usage(err, "name at least one S-record file to compile");

    AppContext ctx;
    CliOperator op(out, err, false);
    ctx.op = &op;
    const QString rom = QFileInfo(args.value_of("out")).absoluteFilePath();
    const bool ok = compile_rom_file(ctx, rom, sources);
    for (const auto& line : ctx.c("mmoRXtx").lines()) out << line.toStdString() << "\n";
    if (!ok) return kExitFailed;
    out << "wrote " << rom.toStdString() << "\n";
    return kExitDone;
}

const CliRegistration compile_command({"rom compile",
                                       "--out FILE [--boot F] [--dsp-code F --dsp-data F] [--h8 F] "
                                       "[--flash-defaults F | --rom-defaults F]",
                                       "Compile S-record files into one ROM file.", compile});

}  // namespace
}  // namespace ondrel
