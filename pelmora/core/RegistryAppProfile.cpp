/*
 * Maps sections to registry keys and runs reads and writes either straight against the store or
 * through the calling thread's batch. Inside a batch, writes are staged and reads come from a
 * snapshot that also carries the staged writes; the outermost commitBatch sends them to the store
 * together. One mutex guards the thread states and the queue of failure reports. Problems are
 * queued under that mutex and shown after it is released, so public operations end with
 * showStoreProblems outside their locked scope.
 */
#include "RegistryAppProfile.h"

#include <cerrno>
#include <system_error>

#include "platform/DebugOutput.h"

using platform::RegistryBatch;
using platform::RegistryTree;
using platform::RegistryValue;
using platform::RegistryValueType;

namespace {

// A failure repeated within this time of its last occurrence belongs to the same change.
constexpr auto kRepeatedFailureWindow = std::chrono::seconds(2);

}  // namespace

RegistryAppProfile::RegistryAppProfile(platform::RegistryStore& store, MessageService& messages,
                                       std::string applicationKey)
    : store_(store), messages_(messages), applicationKey_(std::move(applicationKey)) {}

// An empty section means the application key itself; "Import" gives the application key followed
// by "\Import".
std::string RegistryAppProfile::keyPathOf(const std::string& section) const {
    return section.empty() ? applicationKey_ : applicationKey_ + "\\" + section;
}

// Needs mutex_ held. The first call of a thread creates its entry, and map references stay valid
// while other threads add theirs.
RegistryAppProfile::ThreadState& RegistryAppProfile::stateOfThisThread() {
    return threads_[std::this_thread::get_id()];
}

// Needs mutex_ held and an open batch: only the outermost commitBatch drops the view, so one made
// outside a batch would go stale. Writes staged before the first read are applied here, later ones
// by applyChanges.
const RegistryTree& RegistryAppProfile::viewLocked(ThreadState& state) {
    if (!state.view) {
        state.view = store_.snapshot();
        state.changes.applyTo(*state.view);
    }
    return *state.view;
}

std::optional<RegistryValue> RegistryAppProfile::readValue(const std::string& section,
                                                           const std::string& entry) {
    std::optional<RegistryValue> result;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ThreadState& state = stateOfThisThread();
        if (state.batchDepth > 0) {
            if (const RegistryValue* value =
                    viewLocked(state).findValue(keyPathOf(section), entry)) {
                // Copied under the lock, because the pointer leads into the view, which later
                // writes change and the commit discards.
                result = *value;
            }
        } else {
            result = store_.readValue(keyPathOf(section), entry);
        }
    }
    showStoreProblems();
    return result;
}

uint32_t RegistryAppProfile::getInt(const std::string& section, const std::string& entry,
                                    uint32_t defaultValue) {
    auto value = readValue(section, entry);
    // A value of another type counts as absent and gives the default; a stored 0 is returned as 0.
    return value && value->type == RegistryValueType::Dword ? value->number : defaultValue;
}

std::string RegistryAppProfile::getString(const std::string& section, const std::string& entry,
                                          const std::string& defaultValue) {
    auto value = readValue(section, entry);
    return value && value->type == RegistryValueType::String ? value->text : defaultValue;
}

std::optional<std::vector<uint8_t>> RegistryAppProfile::getBinary(const std::string& section,
                                                                  const std::string& entry) {
    auto value = readValue(section, entry);
    if (!value || value->type != RegistryValueType::Binary) {
        return std::nullopt;
    }
    return std::move(value->bytes);
}

bool RegistryAppProfile::write(const std::string& section, const std::string& entry,
                               RegistryValue value) {
    RegistryBatch changes;
    // A refused value is neither staged nor committed; only the error text is recorded, for
    // lastErrorText.
    if (!changes.setValue(keyPathOf(section), entry, std::move(value))) {
        std::lock_guard<std::mutex> guard(mutex_);
        stateOfThisThread().lastError = std::system_category().message(EINVAL);
        return false;
    }
    return applyChanges(changes);
}

bool RegistryAppProfile::writeInt(const std::string& section, const std::string& entry,
                                  uint32_t value) {
    return write(section, entry, RegistryValue::fromDword(value));
}

bool RegistryAppProfile::writeString(const std::string& section, const std::string& entry,
                                     const std::string& value) {
    return write(section, entry, RegistryValue::fromString(value));
}

bool RegistryAppProfile::writeBinary(const std::string& section, const std::string& entry,
                                     const std::vector<uint8_t>& value) {
    return write(section, entry, RegistryValue::fromBinary(value));
}

// In a batch, true means only that the changes were staged; a failure to store them shows up in
// the outermost commitBatch.
bool RegistryAppProfile::applyChanges(const RegistryBatch& changes) {
    bool ok = true;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ThreadState& state = stateOfThisThread();
        if (state.batchDepth > 0) {
            state.changes.append(changes);
            if (state.view) {
                changes.applyTo(*state.view);
            }
        } else {
            ok = commitNow(changes, state);
        }
    }
    showStoreProblems();
    return ok;
}

bool RegistryAppProfile::commitNow(const RegistryBatch& changes, ThreadState& state) {
    if (store_.commit(changes)) {
        state.lastError.clear();
        return true;
    }
    state.lastError = store_.lastErrorText();
    platform::debugPrintf("\nCannot save the settings in %s: %s", store_.filePath().c_str(),
                          state.lastError.c_str());
    ++failedCommits_;
    // Called under mutex_; the user is told once the lock is let go.
    std::string report =
        "The settings could not be saved in " + store_.filePath() + ": " + state.lastError + ".";
    auto now = std::chrono::steady_clock::now();
    // The time moves on with suppressed repeats too, so the window runs from the latest failure.
    // The same failure at 0, 1.5 and 3 seconds is reported once; another at 6 seconds is reported
    // again.
    if (report != lastReportedFailure_ || now - lastReportedAt_ > kRepeatedFailureWindow) {
        failureReports_.push_back(report);
        lastReportedFailure_ = std::move(report);
    }
    lastReportedAt_ = now;
    return false;
}

void RegistryAppProfile::beginBatch() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++stateOfThisThread().batchDepth;
}

bool RegistryAppProfile::commitBatch() {
    bool ok = true;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ThreadState& state = stateOfThisThread();
        if (state.batchDepth == 0) {
            platform::debugOutput("\nA settings batch was committed that was never begun");
            return true;
        }
        // With two nested batches the inner commit takes the depth from 2 to 1 and writes nothing.
        if (--state.batchDepth > 0) {
            return true;
        }
        // The batch state is emptied before the commit, so the next batch starts clean. If the
        // commit fails, the staged changes are gone and the caller has to write them again.
        RegistryBatch changes = std::move(state.changes);
        state.changes.clear();
        state.view.reset();
        if (!changes.empty()) {
            ok = commitNow(changes, state);
        }
    }
    showStoreProblems();
    return ok;
}

bool RegistryAppProfile::sectionExists(const std::string& section) {
    bool exists = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ThreadState& state = stateOfThisThread();
        exists = state.batchDepth > 0 ? viewLocked(state).keyExists(keyPathOf(section))
                                      : store_.keyExists(keyPathOf(section));
    }
    showStoreProblems();
    return exists;
}

bool RegistryAppProfile::deleteKeyTree(const std::string& keyPath) {
    RegistryBatch changes;
    int error = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ThreadState& state = stateOfThisThread();
        // In a batch the view decides: a key staged earlier exists, and one whose deletion is
        // staged does not.
        bool exists =
            state.batchDepth > 0 ? viewLocked(state).keyExists(keyPath) : store_.keyExists(keyPath);
        if (!exists) {
            error = ENOENT;
        } else if (!changes.deleteKeyTree(keyPath)) {
            error = EINVAL;
        }
        if (error != 0) {
            state.lastError = std::system_category().message(error);
        }
    }
    if (error != 0) {
        showStoreProblems();
        return false;
    }
    // Called after the lock is released, since applyChanges takes the same non-recursive mutex.
    return applyChanges(changes);
}

std::string RegistryAppProfile::lastErrorText() {
    std::lock_guard<std::mutex> guard(mutex_);
    return stateOfThisThread().lastError;
}

// Must be called without mutex_. Swapping the queue out under the lock means each failure is shown
// once, by whichever thread gets here first.
void RegistryAppProfile::showStoreProblems() {
    std::vector<std::string> failures;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        failures.swap(failureReports_);
    }
    for (const std::string& text : store_.takeProblemReports()) {
        messages_.showMessage(text, MessageService::Buttons::Ok);
    }
    for (const std::string& text : failures) {
        messages_.showMessage(text, MessageService::Buttons::Ok);
    }
}
