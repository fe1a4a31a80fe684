/*
 * Exercises the file-backed registry store through its public calls: batches are committed, then
 * read back through the same store or through another one opened on the same path. Two store
 * objects on one file stand in for two processes, which is how lost updates, outside changes and
 * the update lock are tested without starting any. The remaining tests prepare the folder before
 * the store is opened, with damaged text, planted folders, pipes and links, or leftover
 * temporaries, and then check both the answers and the files left behind. The fixture gives every
 * test a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "platform/DebugOutput.h"
#include "platform/RegistryStore.h"

using platform::RegistryBatch;
using platform::RegistryStore;
using platform::RegistryValue;
namespace fs = std::filesystem;

namespace {

constexpr const char* kApp = "Software\\Tarvelo\\Tarvelo Utility";
const std::string kHeader = "Windows Registry Editor Version 5.00\n\n";

// Binary mode and a std::string keep NUL bytes and line ends as given. The file is closed when the
// statement ends, so a store opened next sees all of it.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename());
    }
    // Directory iteration has no defined order, so the names are sorted to make lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Each call is a commit of its own with a single value, so a run of calls is a run of separate
// file updates.
bool commitDword(RegistryStore& store, const std::string& key, const std::string& name,
                 uint32_t value) {
    RegistryBatch batch;
    batch.setValue(key, name, RegistryValue::fromDword(value));
    return store.commit(batch);
}

// Collects debug output while it lives. The sink is shared by the whole program and holds a
// pointer to this object, so the destructor must take it out, and a second capture would replace
// the first.
class DebugCapture {
public:
    DebugCapture() {
        platform::setDebugSink([this](std::string_view text) { text_ += text; });
    }
    ~DebugCapture() { platform::setDebugSink({}); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class RegistryStoreTest : public ::testing::Test {
protected:
    // Must be declared before path: members are initialised in declaration order, and path is
    // built from dir.
    testsupport::TempDir dir;
    std::string path = dir.file("registry.reg");
};

}  // namespace

TEST_F(RegistryStoreTest, CommitReachesAPrivateFileThatAnotherStoreReads) {
    RegistryStore writer(path);
    RegistryBatch batch;
    batch.setValue(kApp, "Polling Interval", RegistryValue::fromDword(5000));
    batch.setValue(kApp, "ConnectedStation", RegistryValue::fromString("Home;6"));
    batch.setValue(kApp, "Blob", RegistryValue::fromBinary({1, 2, 3}));
    ASSERT_TRUE(writer.commit(batch));

    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner and
    // nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The file holds the number as eight hexadecimal digits: 5000 is 0x1388.
    EXPECT_NE(testsupport::readFile(path).find("\"Polling Interval\"=dword:00001388"),
              std::string::npos);

    RegistryStore reader(path);
    EXPECT_EQ(reader.readDword(kApp, "polling interval", 1), 5000u);
    EXPECT_EQ(reader.readString(kApp, "ConnectedStation", "none"), "Home;6");
    EXPECT_EQ(reader.readBinary(kApp, "Blob"), std::vector<uint8_t>({1, 2, 3}));
    // Absent or of another type: the default.
    EXPECT_EQ(reader.readDword(kApp, "Missing", 7), 7u);
    EXPECT_EQ(reader.readDword(kApp, "ConnectedStation", 7), 7u);
    EXPECT_EQ(reader.readString(kApp, "Polling Interval", "text"), "text");
    // There is no default argument here: a value of the wrong type gives a result that tests as
    // false.
    EXPECT_FALSE(reader.readBinary(kApp, "Polling Interval"));
}

TEST_F(RegistryStoreTest, TwoWritersWithStaleViewsBothKeepTheirValues) {
    RegistryStore first(path);
    RegistryStore second(path);
    EXPECT_EQ(second.readDword(kApp, "First", 0), 0u);  // second now holds a view without it
    ASSERT_TRUE(commitDword(first, kApp, "First", 1));
    // The second store's view lacks "First", so writing that view back would erase it. The commit
    // has to apply its batch to what the file holds now.
    ASSERT_TRUE(commitDword(second, kApp, "Second", 2));
    ASSERT_TRUE(commitDword(first, kApp, "First", 3));

    EXPECT_EQ(second.readDword(kApp, "First", 0), 3u);
    EXPECT_EQ(first.readDword(kApp, "Second", 0), 2u);
    // A store opened just now has no earlier view, so this shows that the value is in the file and
    // not just in memory.
    EXPECT_EQ(RegistryStore(path).readDword(kApp, "Second", 0), 2u);
}

TEST_F(RegistryStoreTest, ThreadsCommittingThroughOneOrTwoStoresKeepEveryValue) {
    constexpr uint32_t kCommitsPerThread = 40;
    // Two threads use this object and a third uses its own, so both the locking inside one store
    // and the locking between stores are under load. The names do not overlap, so all 3 * 40 = 120
    // values must survive.
    RegistryStore shared(path);
    RegistryStore own(path);
    auto writer = [&](RegistryStore& store, const std::string& prefix) {
        for (uint32_t i = 0; i < kCommitsPerThread; ++i) {
            EXPECT_TRUE(commitDword(store, kApp, prefix + std::to_string(i), i));
            // The result is ignored. The read is there to make the store refresh its view while
            // other threads commit.
            store.readDword(kApp, prefix + "0", 0);
        }
    };
    // std::thread copies its arguments unless they are wrapped, and std::ref is what makes the
    // threads work on the same store object.
    std::thread first(writer, std::ref(shared), "first ");
    std::thread second(writer, std::ref(shared), "second ");
    std::thread third(writer, std::ref(own), "third ");
    first.join();
    second.join();
    third.join();
    RegistryStore reader(path);
    for (const char* prefix : {"first ", "second ", "third "}) {
        for (uint32_t i = 0; i < kCommitsPerThread; ++i) {
            // ~0u is outside 0 to 39, so a missing value cannot look like a stored one.
            EXPECT_EQ(reader.readDword(kApp, prefix + std::to_string(i), ~0u), i) << prefix << i;
        }
    }
}

// Each store stands for one process: it hears of the other's commits once, never of its own,
// and its own commit does not hide a change of the other's that it had not heard of yet.
TEST_F(RegistryStoreTest, OutsideChangesAreSeenOnceAndOwnCommitsNever) {
    RegistryStore watcher(path);
    RegistryStore other(path);
    EXPECT_FALSE(watcher.takeOutsideChange());

    ASSERT_TRUE(commitDword(watcher, kApp, "Own", 1));
    EXPECT_FALSE(watcher.takeOutsideChange());

    ASSERT_TRUE(commitDword(other, kApp, "Theirs", 1));
    EXPECT_TRUE(watcher.takeOutsideChange());
    EXPECT_FALSE(watcher.takeOutsideChange());

    ASSERT_TRUE(commitDword(other, kApp, "Theirs", 2));
    // The watcher commits before it has asked about "Theirs". Its own commit brings its view up to
    // date, and must still leave the other store's change to be reported.
    ASSERT_TRUE(commitDword(watcher, kApp, "Own", 2));
    EXPECT_TRUE(watcher.takeOutsideChange());
    // Both of the watcher's commits are new to this store, yet they give one report: the call says
    // whether something changed, not how often.
    EXPECT_TRUE(other.takeOutsideChange());
    EXPECT_FALSE(other.takeOutsideChange());
}

// The holder of the update lock reads and commits through it (no wait on itself); another
// thread's commit waits for the lock and then lands on top of the holder's.
TEST_F(RegistryStoreTest, UpdateLockMakesReadChangeWriteOneStep) {
    RegistryStore store(path);
    RegistryStore other(path);
    ASSERT_TRUE(commitDword(store, kApp, "Count", 1));
    // Declared outside the block so that it can be joined after the lock is released.
    std::thread writer;
    {
        RegistryStore::UpdateLock lock(store);
        ASSERT_TRUE(lock.held());
        // Started once the lock is held, so its commit cannot land between the read and the write
        // below. Without the lock, the 10 could arrive after the read of 1 and then be overwritten
        // with 2.
        writer = std::thread([&] { EXPECT_TRUE(commitDword(other, kApp, "Count", 10)); });
        uint32_t count = store.readDword(kApp, "Count", 0);
        ASSERT_TRUE(commitDword(store, kApp, "Count", count + 1));
        EXPECT_EQ(store.readDword(kApp, "Count", 0), 2u) << "the other writer waited";
    }
    // Joining inside the block would hang: the thread waits for the lock, and the lock is released
    // only at the end of the block.
    writer.join();
    EXPECT_EQ(store.readDword(kApp, "Count", 0), 10u);
}

TEST_F(RegistryStoreTest, BatchDeletesKeyTreesAndListsSubkeys) {
    RegistryStore store(path);
    RegistryBatch setup;
    setup.setValue(std::string(kApp) + "\\Profile 0", "ProfName", RegistryValue::fromString("A"));
    setup.setValue(std::string(kApp) + "\\Import\\Deep\\Deeper", "X", RegistryValue::fromDword(1));
    setup.createKey(std::string(kApp) + "\\Empty");
    ASSERT_TRUE(store.commit(setup));
    // Only direct children are listed, including Import, which exists merely as a parent of Deep.
    // The order is by name, not by creation: Profile 0 was made first and comes last.
    EXPECT_EQ(store.subkeyNames(kApp), (std::vector<std::string>{"Empty", "Import", "Profile 0"}));

    RegistryBatch removal;
    // The lower-case spelling still finds Import, and the levels below it go as well. Its siblings
    // stay, even Empty, which holds no values.
    ASSERT_TRUE(removal.deleteKeyTree(std::string(kApp) + "\\import"));
    EXPECT_FALSE(removal.deleteKeyTree(""));
    ASSERT_TRUE(store.commit(removal));
    EXPECT_FALSE(store.keyExists(std::string(kApp) + "\\Import\\Deep\\Deeper"));
    EXPECT_EQ(store.subkeyNames(kApp), (std::vector<std::string>{"Empty", "Profile 0"}));
    EXPECT_TRUE(store.keyExists(std::string(kApp) + "\\Empty"));
}

TEST_F(RegistryStoreTest, ImportDropsTheBlocksOfAHandMadeFileIn) {
    RegistryStore store(path);
    ASSERT_TRUE(commitDword(store, kApp, "Active", 1));
    platform::RegParseError error;
    // An import is merged into the store: it sets one value and, with the minus sign, deletes
    // another. The read of "Active" below then gives its default of 9.
    ASSERT_TRUE(store.importText(kHeader + "[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo "
                                           "Utility]\n\"Scan-Band\"=dword:2\n\"Active\"=-\n",
                                 error));
    EXPECT_EQ(store.readDword(kApp, "Scan-Band", 0), 2u);
    EXPECT_EQ(store.readDword(kApp, "Active", 9), 9u);

    EXPECT_FALSE(
        store.importText(kHeader + "[HKEY_CURRENT_USER\\A]\n\"Scan-Band\"=dword:\n", error));
    EXPECT_EQ(error.line, 4u);
    EXPECT_FALSE(store.keyExists("A"));
}

// The parameter chooses which call meets the damage first: true for a commit, false for a read.
// Both ways must end in the same state.
class DamagedFile : public RegistryStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DamagedFile, IsKeptAsideAndReportedNeverEmptiedInPlace) {
    bool commitFirst = GetParam();
    std::string damaged = kHeader + "[HKEY_CURRENT_USER\\A]\n\"Kept\"=dword:1\n\"Torn\"=dword:0000";
    // The length is given because a plain literal would end at its first NUL and add nothing.
    damaged += std::string("\0\0\0", 3);
    writeFile(path, damaged);
    // Set up before the store so that output from its opening is captured too.
    DebugCapture debug;
    RegistryStore store(path);
    if (commitFirst) {
        EXPECT_TRUE(commitDword(store, "A", "New", 5));
    } else {
        // "Kept" stands on an intact line before the damage, yet nothing is salvaged from a file
        // that fails to parse, so the default comes back.
        EXPECT_EQ(store.readDword("A", "Kept", 42), 42u);
        EXPECT_TRUE(commitDword(store, "A", "New", 5));
    }

    std::vector<std::string> files = filesIn(dir.path());
    // Only the fixed start of the name is matched, as the rest is not known in advance.
    auto aside = std::find_if(files.begin(), files.end(), [](const std::string& name) {
        return name.rfind("registry.reg.damaged-", 0) == 0;
    });
    ASSERT_NE(aside, files.end());
    // Compared with the whole original, NULs included: the copy set aside must hold the same
    // bytes, not a cleaned-up text.
    EXPECT_EQ(testsupport::readFile(dir.file(*aside)), damaged);

    std::vector<std::string> reports = store.takeProblemReports();
    // One report, even when a read and a commit both followed the damage. Taking the reports also
    // empties the list, as the second call below shows.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("line 5"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(*aside), std::string::npos) << reports[0];
    EXPECT_NE(debug.text().find("damaged"), std::string::npos);
    EXPECT_TRUE(store.takeProblemReports().empty());

    // The new commit started a fresh file, so it holds "New" but not the old "Kept".
    EXPECT_EQ(store.readDword("A", "New", 0), 5u);
    EXPECT_EQ(store.readDword("A", "Kept", 42), 42u);
}

INSTANTIATE_TEST_SUITE_P(FirstAccess, DamagedFile, ::testing::Values(false, true),
                         [](const auto& testCase) { return testCase.param ? "Commit" : "Read"; });

struct PlantedPath {
    const char* name;
    // Plants something at the store's path or beside it, in `dir`.
    std::function<void(const std::string& dir)> plant;
    int error;           // what a commit reports
    const char* report;  // in the text shown to the user, or null when none is shown
};

void PrintTo(const PlantedPath& row, std::ostream* out) {
    *out << row.name;
}

class PlantedStorePath : public RegistryStoreTest,
                         public ::testing::WithParamInterface<PlantedPath> {};

// Reads give the defaults at once, a commit fails, and what was planted stays as it was.
TEST_P(PlantedStorePath, IsNeitherWaitedOnNorWrittenThrough) {
    // Planted before the store is constructed, so that opening has to cope with it as well.
    GetParam().plant(dir.path());
    RegistryStore store(path);
    // Listed after opening, because opening may itself create the lock file. The later comparison
    // then covers just the read and the failed commit.
    auto planted = filesIn(dir.path());
    EXPECT_EQ(store.readDword(kApp, "Active", 3), 3u);
    EXPECT_FALSE(commitDword(store, kApp, "Active", 1));
    // The text must be the system's message for this exact errno value, so the original cause has
    // to survive until the caller asks for it.
    EXPECT_EQ(store.lastErrorText(), std::system_category().message(GetParam().error));
    EXPECT_EQ(filesIn(dir.path()), planted);
    std::vector<std::string> reports = store.takeProblemReports();
    if (GetParam().report != nullptr) {
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(GetParam().report), std::string::npos) << reports[0];
    } else {
        EXPECT_TRUE(reports.empty());
    }
}

// Opening a FIFO normally blocks until the other end is opened, so a plain open would hang these
// tests instead of failing. The two lock rows expect no report: the store file is merely absent
// there, so reads have nothing to complain about and only the commit fails.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlantedStorePath,
    ::testing::Values(
        PlantedPath{"FolderAtTheStore",
                    [](const std::string& d) { fs::create_directory(d + "/registry.reg"); }, EISDIR,
                    "cannot be read"},
        PlantedPath{"FifoAtTheStore",
                    [](const std::string& d) { ::mkfifo((d + "/registry.reg").c_str(), 0600); },
                    EINVAL, "it is not a regular file"},
        // The lock is taken by every commit: a symlink must not create or lock a file elsewhere.
        PlantedPath{"SymlinkAtTheLock",
                    [](const std::string& d) {
                        // The link's target does not exist. Following it while creating the lock
                        // would make "elsewhere" appear in the folder, which the comparison of
                        // file lists would show.
                        fs::create_symlink(d + "/elsewhere", d + "/registry.reg.lock");
                    },
                    ELOOP, nullptr},
        PlantedPath{
            "FifoAtTheLock",
            [](const std::string& d) { ::mkfifo((d + "/registry.reg.lock").c_str(), 0600); },
            EINVAL, nullptr}),
    [](const auto& row) { return std::string(row.param.name); });

// Only temporaries carrying this store's own file name are removed. A temporary of another store
// and a damaged copy set aside earlier both stay, and the lock file in the list comes from the
// opening itself.
TEST_F(RegistryStoreTest, OpeningRemovesTemporariesOfKilledWritersOnly) {
    writeFile(dir.file("registry.reg.tmp-99999-a1b2c3"), "Windows Registry Editor");
    writeFile(dir.file("registry.reg.damaged-20260101-000000"), "old");
    writeFile(dir.file("other.reg.tmp-1-x"), "not ours");
    RegistryStore store(path);
    EXPECT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{"other.reg.tmp-1-x", "registry.reg.damaged-20260101-000000",
                                        "registry.reg.lock"}));
}
