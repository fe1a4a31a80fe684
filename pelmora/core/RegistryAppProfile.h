#pragma once
// The application's profile over the user's registry store: sections are subkeys of the
// application key. Problems the store meets (a damaged file kept aside, a commit that failed)
// are shown to the user through the message service; failed commits also go to the debug
// output. Thread-safe: each thread has its own batch.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "MessageService.h"
#include "ProfileStore.h"
#include "platform/RegistryStore.h"

class RegistryAppProfile : public ProfileStore {
public:
    static constexpr const char* kApplicationKey = "Software\\Tarvelo\\Tarvelo Utility";

    RegistryAppProfile(platform::RegistryStore& store, MessageService& messages,
                       std::string applicationKey = kApplicationKey);

    uint32_t getInt(const std::string& section, const std::string& entry,
                    uint32_t defaultValue) override;
    std::string getString(const std::string& section, const std::string& entry,
                          const std::string& defaultValue) override;
    std::optional<std::vector<uint8_t>> getBinary(const std::string& section,
                                                  const std::string& entry) override;
    bool writeInt(const std::string& section, const std::string& entry, uint32_t value) override;
    bool writeString(const std::string& section, const std::string& entry,
                     const std::string& value) override;
    bool writeBinary(const std::string& section, const std::string& entry,
                     const std::vector<uint8_t>& value) override;

    void beginBatch() override;
    bool commitBatch() override;
    bool sectionExists(const std::string& section) override;
    bool deleteKeyTree(const std::string& keyPath) override;
    std::string applicationKeyPath() const override { return applicationKey_; }
    std::string lastErrorText() override;
    bool takeOutsideChange() override { return store_.takeOutsideChange(); }
    // Commits that failed since construction, in any thread.
    int failedCommits() const { return failedCommits_; }

private:
    struct ThreadState {
        int batchDepth = 0;
        platform::RegistryBatch changes;
        std::optional<platform::RegistryTree>
            view;  // the store plus `changes`, from the first read
        std::string lastError;
    };

    std::string keyPathOf(const std::string& section) const;
    ThreadState& stateOfThisThread();
    const platform::RegistryTree& viewLocked(ThreadState& state);
    std::optional<platform::RegistryValue> readValue(const std::string& section,
                                                     const std::string& entry);
    bool write(const std::string& section, const std::string& entry, platform::RegistryValue value);
    // Stages `changes` in this thread's batch, or commits them at once outside a batch.
    bool applyChanges(const platform::RegistryBatch& changes);
    bool commitNow(const platform::RegistryBatch& changes, ThreadState& state);
    void showStoreProblems();

    platform::RegistryStore& store_;
    MessageService& messages_;
    std::string applicationKey_;
    std::mutex mutex_;
    std::map<std::thread::id, ThreadState> threads_;
    std::vector<std::string> failureReports_;  // shown by the next showStoreProblems
    // The last failure reported and when: one change often commits several times in a row, and
    // the user is told of the same failure once.
    std::string lastReportedFailure_;
    std::chrono::steady_clock::time_point lastReportedAt_;
    std::atomic<int> failedCommits_{0};
};
