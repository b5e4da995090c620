// The main of every benchmark program that brings none of its own: Qt's application object (the
// operations' sockets, timers and waits need its event loop), then Google Benchmark's run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
