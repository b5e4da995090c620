// ondrel-make-package: makes a firmware package file, or appends one to an executable (replacing the
// package already at its end).
//
//   ondrel-make-package (--out FILE | --append-to FILE) [--demo]
//       [--entry TAG:VERSION:NAME:DATAFILE[:FLAGS[:TARGET]]]... [--message TYPE:TEXTFILE]...
//       [--write-images DIR]
//
// VERSION is "8.09" (major.minor) or a number; FLAGS 1 puts the tag in front of the extracted file.
// --demo adds the demo entries and messages (synthetic images named and versioned as shipped);
// --write-images writes each entry's data into DIR under its name.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/firmware_image.h"
#include "firmware/firmware_package.h"
#include "firmware/package_builder.h"

namespace {

using namespace ondrel;
using namespace ondrel::firmware;

const char* const kUsage =
    "usage: ondrel-make-package (--out FILE | --append-to FILE) [--demo]\n"
    "           [--entry TAG:VERSION:NAME:DATAFILE[:FLAGS[:TARGET]]]... [--message TYPE:TEXTFILE]...\n"
    "           [--write-images DIR]\n";

// Reads the whole file in binary mode. It returns nullopt only when the file cannot be opened, and
// an empty file gives an empty string.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Empty fields in the middle are kept, but getline drops a trailing one. So "a::b" gives three
// parts, "a:b:" gives two, and "" gives none.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::stringstream ss(s);
    std::string p;
    while (std::getline(ss, p, sep)) parts.push_back(p);
    return parts;
}

// Base 0 lets stoul accept "0x1F" as hex, a leading 0 as octal, and anything else as decimal. The
// whole string must be consumed, so "12a" fails. Text that stoul rejects or cannot hold throws,
// and the catch turns that into nullopt.
std::optional<unsigned long> number(const std::string& s, int base = 0) {
    try {
        std::size_t used = 0;
        unsigned long v = std::stoul(s, &used, base);
        if (used != s.size()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// With no dot, the value is taken raw up to 0xFFFF. With a dot, both halves are decimal and the
// major goes in the high byte: "8.09" gives (8 << 8) | 9 = 0x0809. The minor is read as a number,
// so "8.9" gives the same value as "8.09".
std::optional<std::uint16_t> version(const std::string& s) {
    auto dot = s.find('.');
    if (dot == std::string::npos) {
        auto n = number(s);
        return n && *n <= 0xFFFF ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*n)) : std::nullopt;
    }
    auto major = number(s.substr(0, dot), 10), minor = number(s.substr(dot + 1), 10);
    if (!major || !minor || *major > 255 || *minor > 99) return std::nullopt;
    return static_cast<std::uint16_t>((*major << 8) | *minor);
}

// Prints the reason and the usage to stderr. It returns exit status 2 so callers can return its
// result directly.
int fail(const std::string& why) {
    std::cerr << "ondrel-make-package: " << why << "\n" << kUsage;
    return 2;
}

}  // namespace

// Options are handled left to right. Any bad value ends the run with status 2 before any file is
// written.
int main(int argc, char** argv) {
    std::string out, append_to, images_dir;
    std::vector<PackageEntrySpec> entries;
    std::vector<PackageMessageSpec> messages;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // --demo is handled before the value check because it takes no value. It appends to
        // whatever entries and messages are already collected, so it combines with --entry and
        // --message in command-line order.
        if (a == "--demo") {
            auto e = demo_package_entries();
            entries.insert(entries.end(), e.begin(), e.end());
            auto m = demo_package_messages();
            messages.insert(messages.end(), m.begin(), m.end());
            continue;
        }
        // Every other option, unknown ones included, takes the next argument as its value. An
        // unknown option given last is therefore reported as needing a value.
        if (i + 1 >= argc) return fail(a + " needs a value");
        std::string v = argv[++i];
        if (a == "--out") {
            out = v;
        } else if (a == "--append-to") {
            append_to = v;
        } else if (a == "--write-images") {
            images_dir = v;
        } else if (a == "--entry") {
            auto p = split(v, ':');
            // An entry needs 4 to 6 colon-separated fields, and its tag must be exactly 4
            // characters.
            if (p.size() < 4 || p.size() > 6 || p[0].size() != 4) return fail("bad entry '" + v + "'");
            PackageEntrySpec e;
            e.tag = p[0];
            auto ver = version(p[1]);
            if (!ver) return fail("bad version '" + p[1] + "'");
            e.version = *ver;
            e.name = p[2];
            auto data = read_file(p[3]);
            if (!data) return fail("cannot read " + p[3]);
            e.data.assign(data->begin(), data->end());
            if (p.size() > 4) {
                auto f = number(p[4]);
                if (!f || *f > 255) return fail("bad flags '" + p[4] + "'");
                e.flags = static_cast<std::uint8_t>(*f);
            }
            if (p.size() > 5) {
                auto t = number(p[5]);
                if (!t || *t > 0xFFFF) return fail("bad target '" + p[5] + "'");
                e.target = static_cast<std::uint16_t>(*t);
            }
            // The size and name checks run only after the data file has been read and the optional
            // fields parsed.
            if (e.data.size() < kMinEntryData) return fail(p[3] + " holds fewer than 32 bytes");
            if (e.name.size() < 2 || e.name.size() > 255) return fail("entry names have 2 to 255 characters");
            entries.push_back(std::move(e));
        } else if (a == "--message") {
            // The type is everything before the first colon. The rest, which may itself contain
            // colons, is the text file's path.
            auto colon = v.find(':');
            // With no colon the type stays empty, so the substr(colon + 1) calls below are never
            // reached with npos.
            auto type = colon == std::string::npos ? std::nullopt : number(v.substr(0, colon));
            if (!type) return fail("bad message '" + v + "'");
            auto text = read_file(v.substr(colon + 1));
            if (!text) return fail("cannot read " + v.substr(colon + 1));
            messages.push_back({static_cast<std::int32_t>(*type), *text});
        } else {
            return fail("unknown option " + a);
        }
    }
    // Exactly one of --out and --append-to must be given; both or neither fail.
    if (out.empty() == append_to.empty()) return fail("give --out FILE or --append-to FILE");
    if (entries.empty() || entries.size() > kMaxEntries) return fail("a package holds 1 to 8 entries");

    // Raw entry data is written before any package is built. An entry whose name repeats an
    // earlier one overwrites that earlier file.
    if (!images_dir.empty()) {
        std::filesystem::create_directories(images_dir);
        for (const auto& e : entries) {
            std::ofstream f(std::filesystem::path(images_dir) / e.name, std::ios::binary);
            f.write(reinterpret_cast<const char*>(e.data.data()), static_cast<std::streamsize>(e.data.size()));
        }
    }

    if (!out.empty()) {
        // A standalone package gets 0 as the last argument. The append path instead passes the
        // length of the bytes that precede the package.
        Bytes package = build_package(entries, messages, 0);
        std::ofstream f(out, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
        // The stream state after the write also reflects a failure to open the file.
        if (!f) return fail("cannot write " + out);
        return 0;
    }

    auto existing = read_file(append_to);
    if (!existing) return fail("cannot read " + append_to);
    Bytes file(existing->begin(), existing->end());
    // A package already at the end (an earlier run) is replaced, never stacked.
    std::uint64_t old = trailing_package_length(file, file.size());
    // What remains is the executable without its old package. Its length is handed to
    // build_package so the new package is built for the offset where it will sit.
    file.resize(file.size() - old);
    Bytes package = build_package(entries, messages, file.size());
    file.insert(file.end(), package.begin(), package.end());
    // The result is written to a temporary file beside the target and then renamed over it. A
    // write that fails leaves the original file as it was.
    const std::string temp = append_to + ".package-tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!f) return fail("cannot write " + temp);
    }
    std::error_code ec;
    // The original's permissions, such as an executable bit, are copied to the temporary file
    // before the rename. Each filesystem call resets ec, so the check below reports only the
    // rename's outcome.
    auto perms = std::filesystem::status(append_to, ec).permissions();
    std::filesystem::permissions(temp, perms, ec);
    std::filesystem::rename(temp, append_to, ec);
    if (ec) return fail("cannot replace " + append_to + ": " + ec.message());
    return 0;
}
