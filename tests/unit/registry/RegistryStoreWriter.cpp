// Drives the registry store and the data protector from a separate process, for the tests that
// kill a writer mid-commit, race two writers, or race key creation.
//   generations <store> <progress>          commit generation after generation until killed
//   distinct <store> <go> <prefix> <count>  after <go> appears, commit "<prefix> i" = i, one by one
//   protect <key> <go> <out> <text>         after <go> appears, write the protected text as hex
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "RegistryStoreWriterLayout.h"
#include "platform/RegistryStore.h"
#include "platform/UserDataProtector.h"

namespace {

// Thirty seconds bounds the wait, so a test that dies before creating its go file doesn't leave
// this process polling for good.
constexpr auto kBarrierTimeout = std::chrono::seconds(30);
constexpr auto kBarrierPoll = std::chrono::milliseconds(1);

// Polls for the file to exist and never reads it, so an empty file is enough. A file already there
// returns true without a sleep.
bool waitForFile(const std::string& path) {
    auto deadline = std::chrono::steady_clock::now() + kBarrierTimeout;
    while (::access(path.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kBarrierPoll);
    }
    return true;
}

// Pads the number to a fixed width and writes it at offset 0, so each write covers the whole of
// the one before. Generation 37 becomes ten spaces and "37"; the largest uint32_t has ten digits
// and still fits in twelve. The extra byte of the buffer takes snprintf's terminator, which is not
// written to the file.
void publishProgress(int fd, uint32_t generation) {
    char text[writer_layout::kProgressWidth + 1];
    std::snprintf(text, sizeof(text), "%*u", static_cast<int>(writer_layout::kProgressWidth),
                  generation);
    if (::pwrite(fd, text, writer_layout::kProgressWidth, 0) < 0) {
        std::perror("progress");
    }
}

int commitGenerations(const std::string& storePath, const std::string& progressPath) {
    platform::RegistryStore store(storePath);
    int progress = ::open(progressPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // Carries on from the generation in the store, so a restarted writer keeps counting up. A
    // store without the value reads as 0, which makes the first commit generation 1.
    uint32_t generation = store.readDword(writer_layout::keyPath(0), writer_layout::kGeneration, 0);
    for (;;) {
        ++generation;
        // One batch carries two values for each of the 200 keys, 400 in all, with the same
        // generation throughout. Keys that disagree after a kill therefore show a commit that was
        // applied in part.
        platform::RegistryBatch batch;
        for (int key = 0; key < writer_layout::kKeys; ++key) {
            batch.setValue(writer_layout::keyPath(key), writer_layout::kGeneration,
                           platform::RegistryValue::fromDword(generation));
            batch.setValue(writer_layout::keyPath(key), writer_layout::kText,
                           platform::RegistryValue::fromString(writer_layout::text(generation)));
        }
        if (!store.commit(batch)) {
            std::fprintf(stderr, "commit failed: %s\n", store.lastErrorText().c_str());
            return 1;
        }
        // Must come after the commit: the number in the file then never runs ahead of what
        // commit() reported as done. A kill between the two steps leaves it one behind.
        publishProgress(progress, generation);
    }
}

int commitDistinct(const std::string& storePath, const std::string& goPath,
                   const std::string& prefix, int count) {
    // The store is opened before the wait, so the racing writers have that behind them when the go
    // file appears.
    platform::RegistryStore store(storePath);
    if (!waitForFile(goPath)) {
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        // A new batch for each value makes each one its own commit. The prefix keeps the names of
        // racing writers apart under the shared key, as in "a 0" and "b 0".
        platform::RegistryBatch batch;
        batch.setValue(writer_layout::kSharedKey, prefix + " " + std::to_string(i),
                       platform::RegistryValue::fromDword(static_cast<uint32_t>(i)));
        if (!store.commit(batch)) {
            std::fprintf(stderr, "commit failed: %s\n", store.lastErrorText().c_str());
            return 1;
        }
    }
    return 0;
}

int protectText(const std::string& keyPath, const std::string& goPath, const std::string& outPath,
                const std::string& text) {
    platform::UserDataProtector protector(keyPath);
    if (!waitForFile(goPath)) {
        return 2;
    }
    auto blob = protector.protect(text);
    if (!blob) {
        return 1;
    }
    FILE* out = std::fopen(outPath.c_str(), "w");
    for (uint8_t byte : *blob) {
        std::fprintf(out, "%02x", byte);
    }
    // fclose flushes what is still buffered, so a write error that shows up only then also ends in
    // exit code 1.
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

// argc counts the program name and the mode, so four further arguments make 6. The modes return 1
// for a failed operation and 2 when the go file never came; 64 marks a wrong call.
int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generations" && argc == 4) {
        return commitGenerations(argv[2], argv[3]);
    }
    if (mode == "distinct" && argc == 6) {
        return commitDistinct(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    }
    if (mode == "protect" && argc == 6) {
        return protectText(argv[2], argv[3], argv[4], argv[5]);
    }
    std::fprintf(stderr, "usage: see the head of RegistryStoreWriter.cpp\n");
    return 64;
}
