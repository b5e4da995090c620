// The longest stall of the window's event loop while the pages are rebuilt from a site with every list
// full, beside the bare rebuild without a window. A 1 ms timer probes the loop during the rebuild; the
// largest gap between two of its ticks is the longest time the window could not react.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "app/ops/startup.h"
#include "app/ui/main_window.h"
#include "core/ui/message_dialog.h"
#include "pages/ui/endec_editor_dialog.h"

namespace ondrel {
namespace {

// Every list of the site filled to its limit: 64 counties, 32 user accounts (the events are always full).
void fill_lists(SiteConfig& cfg) {
    std::vector<std::uint32_t> codes;
    for (std::uint32_t i = 0; i < CountiesBlock::kEntryCount; ++i) codes.push_back(18001 + 2 * i);
    cfg.counties.add_locations(codes);
    for (int i = 1; i < UsersBlock::kUserCount; ++i) {
        UserEntry& u = cfg.users.users[static_cast<std::size_t>(i)];
        u.number = static_cast<std::uint16_t>(500 + i);
        u.name = "operator" + std::to_string(i);
        u.pin = std::to_string(4000 + i);
        u.password = "pass" + std::to_string(1000 + i);
        u.rights = UserEntry::kAllRights;
        u.interfaces = UserEntry::kAllInterfaces;
        u.counties = {18001, 18003, 0, 0};
    }
    cfg.users.validate();
}

struct StartedApp {
    QTemporaryDir folder;
    AppContext ctx;
    StartedApp() {
        set_app_folder(ctx, folder.path());
        form_create(ctx);
        fill_lists(ctx.cfg());
    }
};

// Runs work on the event loop and returns the largest gap between probe ticks, in milliseconds.
double longest_stall_ms(const std::function<void()>& work) {
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    qint64 done_at = -1;
    QTimer::singleShot(5, [&] {
        work();
        done_at = clock.nsecsElapsed();
    });
    clock.start();
    probe.start(1);
    // Until the rebuild is done and the relayout and repaint it caused have run.
    while (done_at < 0 || clock.nsecsElapsed() - done_at < 30'000'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    probe.stop();
    return static_cast<double>(worst) / 1e6;
}

void BM_RebuildPagesInTheWindow(benchmark::State& state) {
    StartedApp app;
    ui::MainWindow window(app.ctx);
    ui::MessageDialog dialog(app.ctx, &window);
    ui::EndecEditorDialog editor(app.ctx, &window);
    window.show();
    form_show(app.ctx);
    double worst = 0;
    for (auto _ : state) worst = std::max(worst, longest_stall_ms([&] { build_pages(app.ctx, false); }));
    state.counters["longest_stall_ms"] = worst;
}
BENCHMARK(BM_RebuildPagesInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RebuildPagesBare(benchmark::State& state) {
    StartedApp app;
    for (auto _ : state) build_pages(app.ctx, false);
}
BENCHMARK(BM_RebuildPagesBare)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ondrel

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
