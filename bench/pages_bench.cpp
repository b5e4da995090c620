// Building every page with the one-time set-up for a site whose lists are full (64 counties, 32 user
// accounts, the device tables), beside loading the same site file: the cost of the pages themselves.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/ops/startup.h"
#include "config/location_table.h"
#include "config/site_config.h"

namespace {

namespace fs = std::filesystem;
using namespace ondrel;

// A function-local static, so the application is made on the first call, and later calls return
// that same one.
QCoreApplication& qt_app() {
    static int argc = 1;
    static char name[] = "pages-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Puts i+1 in the top byte above a low byte of 0x0A, so each index gets its own address: i=0 gives
// 0x0100000A, and i=4 gives 0x0500000A.
std::uint32_t address(int i) { return 0x0000000Au | (static_cast<std::uint32_t>(i + 1) << 24); }  // 10.0.0.i+1

// Written once, on the first call, into a folder named by the process id, so concurrent runs do
// not share the file; every caller gets the same path.
const std::string& full_site_file() {
    static const std::string path = [] {
        fs::path folder = fs::temp_directory_path() / ("ondrel-pages-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::string p = (folder / "full.cfg").string();
        auto cfg = std::make_unique<SiteConfig>();
        cfg->main_info.site_name = "Bench";
        auto rows = location_rows();
        // Walks the location rows until the county list holds kEntryCount entries or the rows run
        // out; a negative result from put_entry is not counted, so n counts only accepted entries.
        for (std::size_t i = 0, n = 0; n < CountiesBlock::kEntryCount && i < rows.size(); ++i)
            if (cfg->counties.put_entry(CountyEntry{.code = rows[i].code, .state = rows[i].state,
                                                    .subdivisions = kAllSubdivisions, .reserved18 = {}}) >= 0)
                ++n;
        // Fills users 1 to kUserCount-1 with name, PIN and password taken from i; for example, i=3
        // gives PIN 10003 and password "password-3".
        for (int i = 1; i < UsersBlock::kUserCount; ++i) {
            UserEntry u;
            u.name = "Operator " + std::to_string(i);
            u.pin = std::to_string(10000 + i);
            u.password = "password-" + std::to_string(i);
            u.rights = UserEntry::kAllRights;
            u.interfaces = UserEntry::kAllInterfaces;
            // Needs at least three location rows, since rows[1] and rows[2] are read directly.
            u.counties = {rows[1].code, rows[2].code, 0, 0};
            cfg->users.put_user(u, -1);
        }
        for (int i = 0; i < 64; ++i) {
            Scte18Recipient r;
            r.ip = address(i);
            cfg->scte18.put_recipient(r);
        }
        for (int i = 0; i < 50; ++i) {
            IpSwitchDevice d;
            d.ip = address(i);
            d.port = 5000;
            d.name = "Switch " + std::to_string(i);
            cfg->ip_switch.put_device(d);
        }
        for (int i = 0; i < 8; ++i) {
            SnmpServer s;
            s.address = address(i);
            cfg->snmp.put_server(s);
        }
        cfg->save(p);
        return p;
    }();
    return path;
}

// The same file is loaded into one reused config each iteration, so only load itself is timed.
void BM_LoadFullSiteFile(benchmark::State& state) {
    auto cfg = std::make_unique<SiteConfig>();
    const std::string& path = full_site_file();
    for (auto _ : state) benchmark::DoNotOptimize(cfg->load(path));
}
BENCHMARK(BM_LoadFullSiteFile);

// A fresh window each time, as at start-up: declaring and wiring the components, then every page filled.
void BM_BuildPagesWithSetUp(benchmark::State& state) {
    qt_app();
    const std::string& path = full_site_file();
    auto cfg = std::make_unique<SiteConfig>();
    cfg->load(path);
    for (auto _ : state) {
        // Making the context and loading the site happen outside the timing, and so does the
        // destruction further down, so only build_pages with set-up is measured.
        state.PauseTiming();
        auto ctx = std::make_unique<AppContext>();
        ctx->cfg().load(path);
        state.ResumeTiming();
        build_pages(*ctx, true);
        // Reading the users grid's line count keeps the build's result in use.
        benchmark::DoNotOptimize(ctx->c("grid_users").lines().size());
        state.PauseTiming();
        ctx.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildPagesWithSetUp)->Unit(benchmark::kMillisecond);

// Refilling every page of a running window (after a retrieve or a site switch).
void BM_BuildPagesRefill(benchmark::State& state) {
    qt_app();
    auto ctx = std::make_unique<AppContext>();
    ctx->cfg().load(full_site_file());
    // One full build with set-up runs before timing starts, so the loop measures only refills,
    // called with false.
    build_pages(*ctx, true);
    for (auto _ : state) build_pages(*ctx, false);
}
BENCHMARK(BM_BuildPagesRefill)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
