// Finding adapters in a folder of stale sockets (a driver that died without removing its socket
// leaves one), measured beside a plain listing of the same folder: each walk should cost a
// constant multiple of one listing, whatever the number of entries, as each search lists once.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "torvane.h"
#include "w32n50.h"

namespace {

std::string g_base;

// A folder of `count` stale NAME.sock entries, made once per size and set as the adapter folder.
void useFolderOf(int64_t count) {
    static std::map<int64_t, std::string> made;
    auto found = made.find(count);
    if (found == made.end()) {
        std::string folder = g_base + "/" + std::to_string(count);
        ::mkdir(folder.c_str(), 0700);
        for (int64_t i = 0; i < count; ++i) {
            std::ofstream{folder + "/stale" + std::to_string(i) + ".sock"};
        }
        found = made.emplace(count, folder).first;
    }
    ::setenv("W32N50_ADAPTERS", found->second.c_str(), 1);
}

void BM_Baseline_ListTheFolder(benchmark::State& state) {
    useFolderOf(state.range(0));
    int64_t entries = 0;
    for (auto _ : state) {
        DIR* dir = ::opendir(std::getenv("W32N50_ADAPTERS"));
        while (dirent* entry = ::readdir(dir)) {
            benchmark::DoNotOptimize(entry);
            ++entries;
        }
        ::closedir(dir);
    }
    state.counters["entries"] =
        static_cast<double>(entries) / static_cast<double>(state.iterations());
}

// W32N_GetFirstAdapterRegistryInfo, then W32N_GetNextAdapterRegistryInfo to the end.
void BM_RegistryWalk(benchmark::State& state) {
    useFolderOf(state.range(0));
    W32N_ADAPTER_REGISTRY_INFO record{};
    int64_t found = 0;
    for (auto _ : state) {
        for (uint32_t result = W32N_GetFirstAdapterRegistryInfo(&record); result == 0;
             result = W32N_GetNextAdapterRegistryInfo(&record)) {
            ++found;
        }
    }
    state.counters["adapters"] =
        static_cast<double>(found) / static_cast<double>(state.iterations());
}

// What `tarvelo adapters` does first: mivo_get_connection from index 0 to the end.
void BM_ConnectionWalk(benchmark::State& state) {
    useFolderOf(state.range(0));
    for (auto _ : state) {
        for (uint32_t index = 0; mivo_get_connection(index) != nullptr; ++index) {
        }
    }
}

// A search: every stale socket is listed and refuses its connect at once.
void BM_Search(benchmark::State& state) {
    useFolderOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(mivo_connect("SEARCH"));
        mivo_disconnect();
    }
}

// 4000 stays below the bound of entries one listing looks at.
BENCHMARK(BM_Baseline_ListTheFolder)
    ->Arg(1000)
    ->Arg(4000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryWalk)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectionWalk)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Arg(1000)->Arg(4000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char base[] = "/tmp/tarvelo-bench-walk-XXXXXX";
    g_base = ::mkdtemp(base);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_base, ignored);
    return 0;
}
