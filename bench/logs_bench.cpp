// Decoding speed of the coded log records of old units: a full EAS message record (with its
// translation and location look-ups), and a mix of every kind of record as a download brings them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "logs/eas_translation.h"
#include "logs/log_record_decoder.h"

namespace {

// Every record starts with this stamp and zone prefix, and each record's code and fields are
// appended after it.
const std::string kHead = "01/15/09 12:34:56EST ";

// Rebuilt on each call by joining fixed fields after kHead; the header at its end is the same text
// that BM_TranslateHeader translates.
std::string eas_record() {
    return kHead + "20" + "0000" + "C0A80114" + "000D" + "03" + "00" + "01/15/09 12:34:00" + "01/15/09 12:49:00" +
           "ZCZC-WXR-TOR-048113-048439-548085-051760-072127-096000+0030-1051700-KFWD/NWS-";
}

// Ten records, one of each kind in the mix, with the EAS record first so that the mix also pays
// for its translation and location look-ups.
std::vector<std::string> record_mix() {
    return {
        eas_record(),
        kHead + "01" + "0000" + "0300",
        kHead + "22" + "0000" + "C0A8000A0209",
        kHead + "03" + "0000" + "0310",
        kHead + "19" + "0000" + "0007012C" + "01/15/09 12:30:00" + "Dispatch Desk",
        kHead + "1C" + "0000" + "0002",
        kHead + "1D" + "0000" + "06050609",
        kHead + "1F" + "0000" + "0B0714020A0A1E00A8C0",
        kHead + "24" + "0000" + "0A00000C000C",
        kHead + "25" + "0000" + "0B00000A01000006Lobby!",
    };
}

void BM_DecodeEasMessage(benchmark::State& state) {
    const std::string record = eas_record();
    // DoNotOptimize keeps each decoded result, so the compiler cannot drop the call.
    for (auto _ : state) benchmark::DoNotOptimize(ondrel::decode_log_record(record));
    // One item is one record, so the reported rate is records per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeEasMessage);

void BM_DecodeRecordMix(benchmark::State& state) {
    const std::vector<std::string> records = record_mix();
    for (auto _ : state)
        for (const std::string& r : records) benchmark::DoNotOptimize(ondrel::decode_log_record(r));
    // Each iteration decodes the whole mix, so the item count is iterations times the mix's size,
    // which is ten.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.size()));
}
BENCHMARK(BM_DecodeRecordMix);

void BM_TranslateHeader(benchmark::State& state) {
    const std::string header = "ZCZC-WXR-TOR-048113-048439-548085-051760-072127-096000+0030-1051700-KFWD/NWS-";
    // The expiry stamp passed here is the second stamp in eas_record, so this isolates the
    // translation step that the full record decode also performs.
    for (auto _ : state) benchmark::DoNotOptimize(ondrel::translate_eas_header(header, "01/15/09 12:49:00", "EST"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranslateHeader);

}  // namespace

BENCHMARK_MAIN();
