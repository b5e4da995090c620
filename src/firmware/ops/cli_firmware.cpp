// "firmware info", "firmware extract" and "srec check": the firmware package and S-record files
// looked at from outside, without a unit.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ostream>

#include "core/ops/cli_args.h"
#include "core/ops/cli_registry.h"
#include "config/file_io.h"
#include "firmware/firmware_package.h"
#include "firmware/ops/package_ops.h"
#include "firmware/ops/srecord_file.h"
#include "firmware/srecord.h"

namespace ondrel {
namespace {

using namespace firmware;

std::string hex32(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(v));
    return b;
}
std::string hex6(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%06X", static_cast<unsigned>(v));
    return b;
}

int info(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("firmware info", "Lists the firmware package's entries, versions, sizes, checksums and messages, "
                                  "or says why it is invalid.");
    args.option({"app-folder", "folder"}, "Look for upgrade files in this folder first, as the application does.", "DIR");
    args.positional("FILE", "A package file or an executable holding one (default: the application's own).", "[FILE]");
    args.positional_count(0, 1);
    if (auto r = args.parse(argv, out, err)) return *r;
    FirmwarePackage p;
    int n = 0;
    if (!args.positionals().isEmpty()) {
        const std::string file = args.positional(0);
        if (!QFileInfo::exists(QString::fromStdString(file))) return args.bad_usage(err, "no file " + file);
        if (const std::string why = input_file_refusal(file); !why.empty()) return args.bad_usage(err, file + ": " + why);
        n = read_package_file(file, p);
    } else {
        QString folder = args.is_set("app-folder") ? args.value_of("app-folder")
                                                   : QFileInfo(application_executable()).absolutePath();
        n = open_package(QDir(folder).absolutePath().toStdString() + "/", application_executable().toStdString(), p);
    }
    out << "package: " << p.path << "\n";
    if (n < 0) return args.failed(err, "no firmware package");
    if (n == 0) {
        out << "invalid: " << escaped_text(p.why) << "\n";
        return args.failed(err, "the package is invalid: " + escaped_text(p.why));
    }
    if (p.application_forced) out << "application forced: yes\n";
    out << "entries: " << n << "\n";
    for (std::size_t i = 0; i < p.files.size(); ++i) {
        const auto& f = p.files[i];
        out << "  " << i + 1 << "  " << escaped_text(f.tag_text()) << "  " << escaped_text(f.name) << "  "
            << version_text(f.packed()) << "  "
            << f.size << " bytes  checksum " << hex32(f.checksum) << "  target " << f.target
            << (f.tag_in_front() ? "  tag in front" : "") << (i >= kSearchedEntries ? "  (never used)" : "") << "\n";
    }
    out << "messages: " << p.messages.size() << "\n";
    for (const auto& m : p.messages) {
        out << "  type " << m.type << (m.type == kMessageBeforeUpgrade ? " (before the upgrade)" : " (after the upgrade)")
            << ":\n";
        // The texts break lines with CR LF; anything else that moves a terminal is shown escaped.
        std::string_view text = m.text;
        for (;;) {
            const std::size_t end = text.find("\r\n");
            const std::string line = escaped_text(text.substr(0, end));
            out << "    " << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())).toStdString() << "\n";
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 2);
        }
    }
    return kExitDone;
}

int extract(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("firmware extract", "Writes one entry of a package into a folder under the entry's name.");
    args.flag({"force"}, "Replace a file of the entry's name in DIR (never a folder).");
    args.positional("FILE", "The package file or executable.", "FILE");
    args.positional("TAG", "The entry's tag: FLdr, DSPe, Eas+, fIpS or Salv.", "TAG");
    args.positional("DIR", "The destination folder (created when missing).", "DIR");
    args.positional_count(3, 3);
    if (auto r = args.parse(argv, out, err)) return *r;
    FirmwarePackage p;
    const std::string file = args.positional(0);
    if (!QFileInfo::exists(QString::fromStdString(file))) return args.bad_usage(err, "no file " + file);
    if (const std::string why = input_file_refusal(file); !why.empty()) return args.bad_usage(err, file + ": " + why);
    if (read_package_file(file, p) <= 0) return args.bad_usage(err, "not a valid package: " + escaped_text(p.why));
    int index = p.find_entry(args.positional(1));
    if (index < 0) return args.failed(err, "the package holds no entry " + escaped_text(args.positional(1)));
    const auto& entry = p.files[static_cast<std::size_t>(index)];
    std::string dir = QDir(QString::fromStdString(args.positional(2))).absolutePath().toStdString() + "/";
    const bool force = args.is_set("force");
    std::string why;
    bool created = false;
    std::uint32_t n = extract_entry(file, entry, dir, force ? ExistingFile::Replace : ExistingFile::Refuse, &why, &created);
    if (n == 0) {
        // A file this run made and could not complete is not left behind.
        if (created) QFile::remove(QString::fromStdString(dir + entry.name));
        const bool was_there = !force && why.find("exists already") != std::string::npos;
        return args.failed(err, "extracting " + escaped_text(entry.name) + " failed: " + escaped_text(why) +
                                    (was_there ? " (--force replaces a file)" : ""));
    }
    out << dir << entry.name << ": " << n << " data bytes" << (entry.tag_in_front() ? " (tag in front)" : "") << "\n";
    return kExitDone;
}

int srec_check(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err) {
    CliArgs args("srec check", "Checks an S-record file as the boot loader would take it: records, address ranges, "
                               "sectors to erase.");
    args.option({"boot-loader"}, "The boot loader: e0102 (E01.02 or earlier), v0100 (V01.00 - V01.03) or v0200 "
                                 "(V02.00 or later, default).", "GEN", "v0200");
    args.flag({"dsp"}, "A DSP file (its records count as 0x10000 to 0x20002).");
    args.flag({"sram"}, "An SRAM file (records must lie in 0xA82000 to 0xABFFFF).");
    args.positional("FILE", "The S-record file.", "FILE.mot");
    args.positional_count(1, 1);
    if (auto r = args.parse(argv, out, err)) return *r;
    FlashFileOptions o;
    const QString gen = args.value_of("boot-loader").toLower();
    if (gen == "e0102") o.boot_loader = BootLoaderGeneration::E0102OrEarlier;
    else if (gen == "v0100") o.boot_loader = BootLoaderGeneration::V0100ToV0103;
    else if (gen == "v0200") o.boot_loader = BootLoaderGeneration::V0200OrLater;
    else return args.bad_usage(err, "--boot-loader is e0102, v0100 or v0200");
    o.program_dsp = args.is_set("dsp");
    o.program_sram = args.is_set("sram") && !o.program_dsp;
    if (const std::string why = input_file_refusal(args.positional(0)); !why.empty())
        return args.bad_usage(err, args.positional(0) + ": " + why);
    const QString path = QString::fromStdString(args.positional(0));
    if (!QFile(path).open(QIODevice::ReadOnly)) return args.bad_usage(err, "cannot read " + args.positional(0));
    std::string why;
    auto read = read_srecord_file(path, why);
    if (!read) {
        out << "refused: " << why << "\n";
        return args.failed(err, "Invalid S-Record, Error Detected. " + why);
    }
    const std::vector<std::string>& lines = *read;
    SRecordFileCheck c = check_srecord_file(lines, o);
    out << "lines: " << lines.size() << "\n";
    if (!c.ok) {
        out << "refused: " << c.why << "\n";
        return args.failed(err, "Invalid S-Record, Error Detected. " + c.why);
    }
    out << "data records: " << c.records << " (" << c.data_bytes << " bytes)\n";
    if (c.records > 0) out << "addresses: " << hex6(c.lowest) << " to " << hex6(c.highest) << "\n";
    out << "sectors to erase: " << c.sectors.count();
    for (std::size_t s = 0; s < kSectorCount; ++s)
        if (c.sectors.test(s)) out << " " << hex6(sector_start(s));
    out << "\n";
    return kExitDone;
}

const CliRegistration info_command({"firmware info", "[FILE]", "Print a firmware package's entries, or why it is invalid.", info});
const CliRegistration extract_command({"firmware extract", "FILE TAG DIR", "Extract one entry of a firmware package into a folder.", extract});
const CliRegistration srec_command({"srec check", "FILE.mot", "Check an S-record file and print its records, address ranges and sectors.",
                                    srec_check});

}  // namespace
}  // namespace ondrel
