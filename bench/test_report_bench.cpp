// The test-compliance report over a busy unit's log of about five years (100,000 entries, written as
// the log download writes them), beside a plain read of the same file: the report reads the file
// whole and goes over it once, so it should cost little more than the read.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "logs/ops/test_report_ops.h"
#include "logs/test_report_calendar.h"

namespace {

constexpr int kEntries = 100000;
const std::string kSep = "\r\n" + std::string(80, '*') + "\r\n";

std::string stamp(long long t) {
    const ondrel::CivilDate d = ondrel::civil_from_days(static_cast<long>(t / 86400));
    const int s = static_cast<int>(t % 86400);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%02d %02d:%02d:%02d EST", d.month, d.day, d.year % 100, s / 3600,
                  s / 60 % 60, s % 60);
    return buf;
}

std::string eas(const std::string& st, const std::string& headline, const std::string& event, const std::string& station) {
    return kSep + st + headline + "\r\nEAS Header: ZCZC-WXR-" + event + "-013009-013141-013303+0015-2501600-" + station +
           "-\r\nEAS Translation: The National Weather Service Issued a Required Weekly Test for the following "
           "Counties: Dekalb GA, Fulton GA, Gwinnett GA.  Effective Until 09/07/26 11:15:00 EST. KFFC/NWS\r\n"
           "Originator: The National Weather Service\r\nEvent: a Required Weekly Test\r\n"
           "Origination Time: 09/07/26 11:00:00 EST\r\nExpiration Time: 09/07/26 11:15:00 EST\r\n"
           "Message Status: Auto Forward Message\r\n";
}

// A busy unit's log: tests and alerts received on two channels and over the network, their
// End-Of-Messages and audio, the unit's own tests and relays, telephone sessions; an entry every 26
// minutes or so from 2021-01-04.
const QString& log_file() {
    static QTemporaryDir dir;
    static const QString path = dir.path() + "/Busy.log";
    if (QFile::exists(path)) return path;
    std::string text = kSep + "01/04/21 00:00:00 Download Encoder/Decoder Log, 100000 Records\r\n";
    const long long start = static_cast<long long>(ondrel::days_from_civil(2021, 1, 4)) * 86400;
    for (int i = 0; i < kEntries; ++i) {
        const std::string st = stamp(start + static_cast<long long>(i) * 1577);
        const char* event = i % 700 < 8 ? "RMT" : i % 5 == 0 ? "RWT" : "SVR";
        switch (i % 8) {
            case 0: text += eas(st, " Receive Log: EAS Message Received from Channel: 1", event, "KFFC/NWS"); break;
            case 1: text += kSep + st + " Receive Log: EOM Received from Audio Channel: 1\r\n"; break;
            case 2: text += kSep + st + " Received Attention Tone on Channel: 2\r\nAttention Tone Duration: 8 seconds.\r\n"; break;
            case 3: text += kSep + st + " Received Audio Message on Channel: 2\r\nAudio Message Duration: 41 seconds.\r\n"; break;
            case 4: text += eas(st, " Receive Log: EAS Message Received from IP Address 10.0.0.5, Channel 3", event, "WSB/AM  "); break;
            case 5: text += eas(st, " Transmit Log: Retransmit EAS Message", event, "WMGC/TV "); break;
            case 6: text += kSep + st + " Transmit Log: EOM Transmitted\r\n"; break;
            default:
                text += kSep + st + " Telephone Access Session has been Initiated\r\nTelephone Access User 1: Dana Whitfield\r\n";
        }
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

void BM_PlainReadLog(benchmark::State& state) {
    const QString& path = log_file();
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_PlainReadLog)->Unit(benchmark::kMillisecond);

void BM_TestReport(benchmark::State& state) {
    const QString& path = log_file();
    std::size_t weeks = 0;
    for (auto _ : state) {
        auto r = ondrel::load_test_report(path, {}, "Busy");
        weeks = r.report ? r.report->weeks.size() : 0;
        benchmark::DoNotOptimize(r);
    }
    state.counters["weeks"] = static_cast<double>(weeks);
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_TestReport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
