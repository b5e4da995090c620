// The " Logs " page of an application started in its own folder, against the stand-in unit.
#pragma once

#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

#include "link/link_fixture.h"
#include "log_handlers.h"
#include "logs/log_file_format.h"
#include "logs/ops/log_ops.h"

namespace ondrel {

// Separator written before every record and header in the site log; records_text and header_time
// both search for it, so its bytes (CRLF, 80 asterisks, CRLF) must match what a download writes.
inline const std::string kSep =
    "\r\n********************************************************************************\r\n";

// Formats v as eight zero-padded upper-case hex digits, e.g. 0x6005E gives "0006005E"; the 16-byte
// buffer holds the eight digits and the terminator.
inline std::string hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

class LogsTest : public LinkTest {
protected:
    void SetUp() override {
        // The application is started first, then the link fixture is set up, and the page is bound
        // last with the resulting ctx().
        app.start();
        LinkTest::SetUp();
        bind_logs_page(ctx());
    }

    sim::SimEventLog& unit_log() { return sim::event_log(engine()); }
    const std::string& log_path() { return st().site_log_file; }

    std::string read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        // A missing or unreadable file reads as an empty string, so this alone cannot tell an
        // absent file from an empty one.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }
    void write(const std::string& path, const std::string& text) {
        QFile f(QString::fromStdString(path));
        // Truncate replaces earlier content; a failed open fails the test, and the ASSERT returns
        // only from this helper, not from the test body.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    std::string log_text() { return read(log_path()); }

    LogDownloadResult download(LogFilterKind filter = LogFilterKind::All) { return download_log(ctx(), {filter}); }

    std::vector<sim::Request> requests_of(CommandCode code) const {
        std::vector<sim::Request> r;
        for (const auto& q : unit->engine().requests())
            if (q.code == code) r.push_back(q);
        return r;
    }
    // The record indexes asked for, in order.
    std::vector<unsigned> record_indexes(CommandCode code = kLogRecordCommand) const {
        std::vector<unsigned> r;
        // Each record request's payload starts with a big-endian 16-bit index, e.g. payload bytes
        // 00 05 give 5.
        for (const auto& q : requests_of(code)) r.push_back(get_be16(q.payload, 0));
        return r;
    }

    // The text a download writes for the unit's records first..last (1-based indexes), separators included.
    std::string records_text(std::size_t first, std::size_t last) {
        std::string s;
        // Indexes are 1-based, so record i is records[i - 1], each preceded by kSep; first greater
        // than last gives an empty string.
        for (std::size_t i = first; i <= last; ++i) s += kSep + unit_log().records[i - 1].text;
        return s;
    }

    // The local time a header carries (between its separator and " Download").
    static std::string header_time(const std::string& text, std::size_t at = 0) {
        std::size_t begin = text.find(kSep, at);
        std::size_t end = text.find(" Download Encoder/Decoder Log", begin);
        // Empty when no separator lies at or after at, or no download title follows it; otherwise
        // the text between, e.g. kSep + "09/09/26 10:00:00 Download Encoder/Decoder Log" gives
        // "09/09/26 10:00:00".
        if (begin == std::string::npos || end == std::string::npos) return {};
        return text.substr(begin + kSep.size(), end - begin - kSep.size());
    }
};

}  // namespace ondrel
