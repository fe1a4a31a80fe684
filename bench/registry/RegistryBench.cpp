// SaveAll and LoadProfiles of 99 profiles (every one with keys) over the real registry store,
// beside the bare file work a commit and a start cannot avoid: replacing the file atomically
// with the same bytes, and reading it. And the reader on hostile store files (very many values
// on one key; key paths as deep as a file of that size may make them) beside a plain store of
// the same size: time stays linear in the file's size whatever its shape.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProfileMngr.h"
#include "RegistryAppProfile.h"
#include "platform/AtomicFile.h"
#include "platform/RegFileReader.h"
#include "platform/RegistryStore.h"
#include "platform/UserDataProtector.h"

namespace {

constexpr int kProfiles = 99;

class SilentMessages : public MessageService {
public:
    Answer showMessage(const std::string&, Buttons) override { return Answer::Ok; }
};

std::string makeTempDir() {
    std::string pattern = std::filesystem::temp_directory_path() / "tarvelo-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        std::abort();
    }
    return buffer.data();
}

// A store folder holding 99 saved profiles, and the objects the program would use on it.
struct World {
    World() : dir(makeTempDir()), protector(dir + "/protect.key") {
        open();
        for (int i = 0; i < kProfiles; ++i) {
            CProfile* profile = manager->FindProfile(manager->AddProfile(nullptr));
            profile->NetName = "Network " + std::to_string(i);
            profile->SecType = 1;
            profile->ActiveSecKey = 0;
            profile->SecKey = {"0A1B2C3D4E", "00112233445566778899AABBCC", "", "FEDCBA9876"};
            profile->SecKeyLen = {0, 1, 0, 0};
            profile->AutoSelect = i % 2 == 0;
            profile->Priority = profile->AutoSelect ? manager->AdjustPriorities(-1) : -1;
        }
        manager->SaveAll();
    }
    ~World() {
        close();
        std::filesystem::remove_all(dir);
    }
    void open() {
        close();
        store = std::make_unique<platform::RegistryStore>(dir + "/registry.reg");
        appProfile = std::make_unique<RegistryAppProfile>(*store, messages);
        context = std::make_unique<ProfileContext>(*appProfile, protector);
        manager = std::make_unique<CProfileMngr>(*context, messages);
    }
    void close() {
        manager.reset();
        context.reset();
        appProfile.reset();
        store.reset();
    }

    std::string dir;
    platform::UserDataProtector protector;
    SilentMessages messages;
    std::unique_ptr<platform::RegistryStore> store;
    std::unique_ptr<RegistryAppProfile> appProfile;
    std::unique_ptr<ProfileContext> context;
    std::unique_ptr<CProfileMngr> manager;
};

World& world() {
    static World shared;
    return shared;
}

std::string storeBytes() {
    std::string path = world().store->filePath();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes(std::filesystem::file_size(path), '\0');
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    bytes.resize(got);
    return bytes;
}

void BM_SaveAll99(benchmark::State& state) {
    CProfileMngr& manager = *world().manager;
    for (auto _ : state) {
        manager.SaveAll();
    }
    state.counters["file_bytes"] = static_cast<double>(storeBytes().size());
}

void BM_Baseline_AtomicReplaceOfTheSameFile(benchmark::State& state) {
    std::string bytes = storeBytes();
    std::string path = world().dir + "/baseline.reg";
    int error = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::AtomicFile::replace(path, bytes, error));
    }
}

void BM_LoadProfiles99(benchmark::State& state) {
    CProfileMngr& manager = *world().manager;
    for (auto _ : state) {
        manager.LoadProfiles();
    }
    state.counters["profiles"] = manager.GetCount();
}

// A start: a fresh store reads and parses the file, then the manager loads every profile.
void BM_LoadProfiles99FromAFreshStore(benchmark::State& state) {
    World& shared = world();
    shared.close();
    for (auto _ : state) {
        shared.open();
        benchmark::DoNotOptimize(shared.manager->GetCount());
        state.PauseTiming();
        shared.close();
        state.ResumeTiming();
    }
    shared.open();
}

void BM_Baseline_ReadTheFile(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(storeBytes());
    }
}

constexpr size_t kHostileStoreBytes = size_t{1} << 20;
const std::string kStoreHeader = "Windows Registry Editor Version 5.00\n\n";

// Profile-like blocks, each on a key of its own.
std::string plainStore() {
    std::string text = kStoreHeader;
    for (int n = 0; text.size() < kHostileStoreBytes; ++n) {
        text += "[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility\\Profile " +
                std::to_string(n) + "]\n\"ProfName\"=\"Network " + std::to_string(n) +
                "\"\n\"NetName\"=\"Harbour\"\n\"PhyType\"=dword:00000001\n\n";
    }
    return text;
}

// Every value on one key: finding each by a scan made the reader quadratic.
std::string manyValuesOnOneKey() {
    std::string text = kStoreHeader + "[HKEY_CURRENT_USER\\Software]\n";
    for (int n = 0; text.size() < kHostileStoreBytes; ++n) {
        text += "\"v" + std::to_string(n) + "\"=dword:00000001\n";
    }
    return text;
}

// Key paths 28 levels deep, each new from its first level: their parents take about 14 times
// the file, just within what the reader lets a file make.
std::string deepPaths() {
    constexpr int kLevels = 28;
    std::string text = kStoreHeader;
    for (int n = 0; text.size() < kHostileStoreBytes; ++n) {
        std::string path = "top" + std::to_string(n);
        for (int level = 1; level < kLevels; ++level) {
            path += "\\level";
        }
        text += "[HKEY_CURRENT_USER\\" + path + "]\n";
    }
    return text;
}

void readStore(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        platform::RegistryTree tree;
        platform::RegParseError error;
        if (!platform::RegFileReader::parseTree(text, tree, error)) {
            state.SkipWithError(error.reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(tree.keys().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadManyValuesOnOneKey(benchmark::State& state) {
    readStore(state, manyValuesOnOneKey());
}

void BM_ReadDeepPaths(benchmark::State& state) {
    readStore(state, deepPaths());
}

void BM_Baseline_ReadPlainStore(benchmark::State& state) {
    readStore(state, plainStore());
}

}  // namespace

BENCHMARK(BM_SaveAll99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_AtomicReplaceOfTheSameFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProfiles99)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProfiles99FromAFreshStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ReadTheFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadManyValuesOnOneKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDeepPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ReadPlainStore)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
