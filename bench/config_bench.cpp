// Loading and saving a full site file, and listing 4,096 sites, each beside the raw file work it rests on
// (reading or writing the same bytes). The ratio is the cost of the configuration model itself.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "config/config_container.h"
#include "config/file_io.h"
#include "config/site_config.h"
#include "sites/site_names.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        path = fs::temp_directory_path() / ("ondrel-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

const Folder& folder() {
    static Folder f;
    return f;
}

const std::string& full_site_file() {
    static const std::string path = [] {
        std::string p = folder().file("full.cfg");
        ondrel::SiteConfig cfg;
        cfg.main_info.site_name = "Bench";
        cfg.save(p);
        return p;
    }();
    return path;
}

void BM_LoadSiteFile(benchmark::State& state) {
    ondrel::SiteConfig cfg;
    const std::string& path = full_site_file();
    for (auto _ : state) benchmark::DoNotOptimize(cfg.load(path));
}
BENCHMARK(BM_LoadSiteFile);

void BM_RawReadSameBytes(benchmark::State& state) {
    std::string bytes;
    const std::string& path = full_site_file();
    for (auto _ : state) {
        ondrel::read_whole_file(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_RawReadSameBytes);

void BM_SaveSiteFile(benchmark::State& state) {
    ondrel::SiteConfig cfg;
    cfg.load(full_site_file());
    std::string target = folder().file("save.cfg");
    for (auto _ : state) benchmark::DoNotOptimize(cfg.save(target));
}
BENCHMARK(BM_SaveSiteFile);

// The same bytes written the same safe way: a complete new file, flushed, renamed over the old one.
void BM_RawAtomicWriteSameBytes(benchmark::State& state) {
    std::string bytes;
    ondrel::read_whole_file(full_site_file(), bytes);
    std::string target = folder().file("raw.cfg");
    for (auto _ : state) benchmark::DoNotOptimize(ondrel::write_file_atomically(target, bytes.data(), bytes.size()));
}
BENCHMARK(BM_RawAtomicWriteSameBytes);

const std::string& sites_folder() {
    static const std::string path = [] {
        std::string dir = folder().file("Configs") + "/";
        fs::create_directories(dir);
        std::string bytes;
        ondrel::read_whole_file(full_site_file(), bytes);
        for (int i = 0; i < 4096; ++i) {
            std::string name = dir + "site" + std::to_string(i) + ".cfg";
            ondrel::write_file_atomically(name, bytes.data(), 64 + 16 + 256);
        }
        return dir;
    }();
    return path;
}

void BM_List4096Sites(benchmark::State& state) {
    const std::string& dir = sites_folder();
    for (auto _ : state) benchmark::DoNotOptimize(ondrel::list_sites(dir));
}
BENCHMARK(BM_List4096Sites)->Unit(benchmark::kMillisecond);

// Opening each of the same files and reading its 32-byte header, without the model.
void BM_RawRead4096Headers(benchmark::State& state) {
    const std::string& dir = sites_folder();
    for (auto _ : state) {
        char header[32];
        for (const auto& e : fs::directory_iterator(dir)) {
            ondrel::RawFile f;
            if (f.open(e.path().string(), ondrel::RawFile::Mode::ReadOnly)) f.read_at(0, header, sizeof header);
        }
        benchmark::DoNotOptimize(header);
    }
}
BENCHMARK(BM_RawRead4096Headers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
