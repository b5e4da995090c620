// The fleet backup of 64 stand-in units on loopback addresses (units in service: their configuration and
// event log filled), 8 sites at a time, beside the same 64 single-site backups run one after another.
// Each is measured in an application folder of its own, so both retrieve every configuration and
// download every log record. The reported time is the fleet run's (the status query included); the
// counters give the sum of the single-site backups and that sum divided by 8, the fleet run's goal
// (within 1.25 times it).
// Run: build-bench/bench/fleet_bench (wall time).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "config/main_info.h"
#include "config/site_config.h"
#include "fleet/ops/fleet_actions.h"
#include "fleet/ops/fleet_run.h"
#include "fleet/ops/fleet_sites.h"
#include "fleet_sim.h"

namespace ondrel {
namespace {

constexpr std::size_t kUnits = 64;
constexpr int kAtOnce = 8;

std::string site_name(std::size_t i) { return "Unit" + std::to_string(1000 + i); }

// An application folder with one TCP site per unit of the fleet.
bool make_folder(const QTemporaryDir& dir, sim::FleetSimulator& fleet) {
    const std::string folder = dir.path().toStdString() + "/";
    if (!QDir().mkpath(QString::fromStdString(folder + "Configs")) || !QDir().mkpath(QString::fromStdString(folder + "Logs")))
        return false;
    for (std::size_t i = 0; i < kUnits; ++i) {
        SiteConfig cfg;
        const std::string name = site_name(i);
        cfg.main_info.site_name = name;
        cfg.system_settings.set_site_name(name);
        cfg.main_info.comm_device = "Ethernet TCP Port";
        cfg.main_info.ip_address = fleet.address(i).ip;
        cfg.main_info.tcp_port = fleet.address(i).port;
        cfg.main_info.options |= MainInfoBlock::kOptionRememberPassword;
        cfg.main_info.password = "1234";
        if (!cfg.save(folder + "Configs/" + name + ".cfg")) return false;
    }
    return true;
}

void BM_FleetBackup64By8(benchmark::State& state) {
    sim::FleetSimulator fleet;
    for (std::size_t i = 0; i < kUnits; ++i) {
        fleet.add_unit();
        fleet.engine(i).options().demo_content = true;
    }
    double sum_ms = 0;
    for (auto _ : state) {
        // The single-site backups, one after another.
        QTemporaryDir one_by_one;
        if (!make_folder(one_by_one, fleet)) return state.SkipWithError("no folder");
        const QString single_folder = one_by_one.path() + "/";
        for (std::size_t i = 0; i < kUnits; ++i) {
            QElapsedTimer t;
            t.start();
            const SiteRunOutcome r = fleet_back_up(single_folder, site_name(i));
            sum_ms += static_cast<double>(t.nsecsElapsed()) / 1e6;
            if (!r.ok) return state.SkipWithError(("single-site backup failed: " + r.why).c_str());
        }

        // The fleet run, 8 at a time.
        QTemporaryDir at_once;
        if (!make_folder(at_once, fleet)) return state.SkipWithError("no folder");
        const QString fleet_folder = at_once.path() + "/";
        std::string why;
        auto sites = load_fleet_sites(fleet_folder, {}, why);
        if (!sites) return state.SkipWithError(why.c_str());
        FleetRequest request;
        request.action = FleetAction::Backup;
        request.jobs = kAtOnce;
        QElapsedTimer t;
        t.start();
        run_fleet_request(fleet_folder, request, *sites);
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        for (const FleetSiteStatus& s : *sites)
            if (site_failed(s)) return state.SkipWithError((s.site + " failed: " + s.action + s.reason).c_str());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["single_sites_sum_ms"] = sum_ms / iterations;
    state.counters["sum_by_8_ms"] = sum_ms / iterations / kAtOnce;
}
BENCHMARK(BM_FleetBackup64By8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace ondrel
