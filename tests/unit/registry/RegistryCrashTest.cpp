// The store against what users' machines do: writers killed mid-commit and writers racing.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "RegistryStoreWriterLayout.h"
#include "TestSupport.h"
#include "platform/RegFileReader.h"
#include "platform/RegistryStore.h"

namespace fs = std::filesystem;

namespace {

// Spread over the four kill points in turn, this gives each of them eight rounds.
constexpr int kKillRounds = 32;
constexpr int kMaxCommitsBeforeKill = 4;
// The kill falls on the first to fourth matching event, so it can hit a later commit as well as
// the writer's first.
constexpr int kMaxEventsSkipped = 3;
constexpr int kRaceCommits = 150;
// Covers one whole waitFor call, however many unrelated events arrive during it.
constexpr auto kEventTimeout = std::chrono::seconds(10);

// Empty text counts as 0, because std::stoul throws when it finds no digits.
uint32_t readProgress(const std::string& path) {
    std::string text = testsupport::readFile(path);
    return text.empty() ? 0 : static_cast<uint32_t>(std::stoul(text));
}

// Where in a commit the writer is killed.
enum class KillPoint { WhileReading, TemporaryCreated, TemporaryWritten, FileReplaced };
// Rounds walk through this list by index. WhileReading must stay first: it waits for acknowledged
// progress, so a store file exists before a later round can kill a writer during its first commit.
constexpr KillPoint kKillPoints[] = {KillPoint::WhileReading, KillPoint::TemporaryCreated,
                                     KillPoint::TemporaryWritten, KillPoint::FileReplaced};

// Reports file events in a folder as they happen, so the writer is killed at once, not after
// a polling interval.
class FolderEvents {
public:
    // Create this before starting the writer: the kernel queues events from here on, and earlier
    // ones are lost. The mask must include each event kind that waitFor is asked for. IN_CLOEXEC
    // keeps the descriptor out of programs the test executes.
    explicit FolderEvents(const std::string& dir) : fd_(::inotify_init1(IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~FolderEvents() { ::close(fd_); }

    // Waits for the `skip`+1-th event matching mask and name prefix.
    bool waitFor(uint32_t mask, const std::string& prefix, int skip) {
        // Aligned because the bytes are read in place as inotify_event records. One read can
        // return several of them.
        alignas(inotify_event) char buffer[4096];
        // Fixed once before the loop, so events that do not match use up the time instead of
        // renewing it.
        auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fd_, POLLIN, 0};
            // Anything but one ready descriptor ends the wait, so a poll error counts as failure
            // just like a timeout.
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) {
                return false;
            }
            ssize_t got = ::read(fd_, buffer, sizeof(buffer));
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Records vary in length, as the name with its padding follows the header. Moving
                // on before the test keeps the walk right whether or not this one matches.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Events about the folder itself carry no name and have len 0, so the length is
                // checked before the name is read.
                bool matches = (event->mask & mask) != 0 && event->len > 0 &&
                               std::string(event->name).rfind(prefix, 0) == 0;
                // The count drops only on a match, thanks to the short circuit. With skip = 2, the
                // first two matches take it to 0 and the third returns true.
                if (matches && skip-- == 0) {
                    return true;
                }
            }
        }
    }

private:
    int fd_;
};

// Only WhileReading uses target, and only the other three points use skip. All of them report
// false when the time runs out.
bool waitForKillPoint(KillPoint point, FolderEvents& events, int skip, const std::string& progress,
                      uint32_t target, testsupport::ChildProcess& writer) {
    switch (point) {
        case KillPoint::WhileReading:
            // Also stops when the writer has ended, to avoid waiting out the full time. The caller
            // still notices, because the exit status is then not that of a kill.
            return testsupport::waitUntil(
                [&] { return readProgress(progress) >= target || !writer.running(); });
        case KillPoint::TemporaryCreated:
            return events.waitFor(IN_CREATE, "registry.reg.tmp-", skip);
        case KillPoint::TemporaryWritten:
            return events.waitFor(IN_CLOSE_WRITE, "registry.reg.tmp-", skip);
        case KillPoint::FileReplaced:
            return events.waitFor(IN_MOVED_TO, "registry.reg", skip);
    }
    return false;
}

std::string writerProgram() {
    return testsupport::binDir() + "/registry-store-writer";
}

int countTemporaries(const std::string& dir) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        count += entry.path().filename().string().rfind("registry.reg.tmp-", 0) == 0 ? 1 : 0;
    }
    return count;
}

// The single generation every key of the file holds; fails the test when keys disagree.
uint32_t uniformGeneration(const platform::RegistryTree& tree) {
    // Key 0 sets the generation that the other keys are held to. The text is checked as well,
    // since it is derived from the number: a key with a new number and an old text fails.
    const platform::RegistryValue* first =
        tree.findValue(writer_layout::keyPath(0), writer_layout::kGeneration);
    if (first == nullptr) {
        ADD_FAILURE() << "the file holds no generation";
        return 0;
    }
    uint32_t generation = first->number;
    for (int key = 0; key < writer_layout::kKeys; ++key) {
        auto path = writer_layout::keyPath(key);
        EXPECT_EQ(*tree.findValue(path, writer_layout::kGeneration),
                  platform::RegistryValue::fromDword(generation));
        EXPECT_EQ(*tree.findValue(path, writer_layout::kText),
                  platform::RegistryValue::fromString(writer_layout::text(generation)));
    }
    return generation;
}

}  // namespace

TEST(RegistryCrash, AWriterKilledMidCommitLeavesTheOldOrTheNewFileWhole) {
    testsupport::TempDir dir;
    std::string store = dir.file("registry.reg");
    std::string progress = dir.file("progress");
    std::random_device seedSource;
    unsigned seed = seedSource();
    // Recorded so that a failing run's choices of target and skip can be repeated, though the
    // exact moment of the kill still depends on timing.
    RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 random(seed);
    int killsLeavingTemporary = 0;
    uint32_t generationBefore = 0;

    for (int round = 0; round < kKillRounds; ++round) {
        KillPoint point = kKillPoints[round % std::size(kKillPoints)];
        // One to four commits past the last acknowledged one: from progress 10 the target is 11 to
        // 14.
        uint32_t target = readProgress(progress) + 1 + random() % kMaxCommitsBeforeKill;
        int skip = static_cast<int>(random() % (kMaxEventsSkipped + 1));
        FolderEvents events(dir.path());
        testsupport::ChildProcess writer(writerProgram(), {"generations", store, progress});
        ASSERT_TRUE(waitForKillPoint(point, events, skip, progress, target, writer));
        writer.signal(SIGKILL);
        // A process killed by SIGKILL is reported as 128 + 9 = 137. Another status means that the
        // kill came too late and the round proved nothing.
        ASSERT_EQ(writer.wait(), 128 + SIGKILL) << "the writer ended on its own";
        uint32_t committed = readProgress(progress);
        // Has to be counted before the store is reopened below, because opening it removes the
        // leftovers.
        killsLeavingTemporary += countTemporaries(dir.path()) > 0 ? 1 : 0;

        platform::RegistryTree tree;
        platform::RegParseError error;
        ASSERT_TRUE(platform::RegFileReader::parseTree(testsupport::readFile(store), tree, error))
            << "round " << round << ", line " << error.line << ": " << error.reason;
        // The writer goes on from the file's generation; the progress file lags the file by the
        // commit that was renamed in but not yet acknowledged.
        uint32_t acknowledged = std::max(generationBefore, committed);
        generationBefore = uniformGeneration(tree);
        EXPECT_GE(generationBefore, acknowledged) << "a committed generation was lost";
        EXPECT_LE(generationBefore, acknowledged + 1) << "more than the commit in flight appeared";

        // Opening alone must clear the dead writer's temporaries, without a commit. The mode is
        // checked because a commit replaces the file, so the new one needs owner-only access too.
        platform::RegistryStore reopened(store);
        EXPECT_EQ(countTemporaries(dir.path()), 0);
        EXPECT_EQ(fs::status(store).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    // Recorded rather than asserted, since timing decides how many kills leave a temporary behind.
    RecordProperty("kills_leaving_a_temporary", killsLeavingTemporary);
}

TEST(RegistryCrash, TwoProcessesWritingDifferentValuesAtOnceBothKeepTheirs) {
    testsupport::TempDir dir;
    std::string store = dir.file("registry.reg");
    std::string go = dir.file("go");
    std::string count = std::to_string(kRaceCommits);
    testsupport::ChildProcess first(writerProgram(), {"distinct", store, go, "First", count});
    testsupport::ChildProcess second(writerProgram(), {"distinct", store, go, "Second", count});
    // Written after both processes have been started with its path, so it can serve as a common
    // start signal. The unnamed stream closes at the end of the statement, which flushes the text.
    std::ofstream(go) << "go";
    EXPECT_EQ(first.wait(std::chrono::seconds(120)), 0);
    EXPECT_EQ(second.wait(std::chrono::seconds(120)), 0);

    platform::RegistryStore reader(store);
    // The default ~0u lies outside 0 to 149, so a lost value cannot pass for a stored one.
    for (uint32_t i = 0; i < kRaceCommits; ++i) {
        EXPECT_EQ(reader.readDword(writer_layout::kSharedKey, "First " + std::to_string(i), ~0u),
                  i);
        EXPECT_EQ(reader.readDword(writer_layout::kSharedKey, "Second " + std::to_string(i), ~0u),
                  i);
    }
}
