/*
 * Checks how RegistryAppProfile groups writes and reports trouble. Inside a ProfileStoreBatch,
 * writes are held back and visible only through the same object until the outermost batch commits.
 * A second RegistryStore on the same path shows what has really reached the file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ProfileStoreBatch.h"
#include "ProfileTestWorld.h"

class RegistryAppProfileTest : public ProfileTestWorld {};

TEST_F(RegistryAppProfileTest, ABatchCommitsOnceAtItsOutermostEndAndReadsSeeItsWrites) {
    CommitCounter counter(dir.path());
    {
        ProfileStoreBatch outer(appProfile);
        appProfile.writeInt("", "Active", 1);
        {
            ProfileStoreBatch inner(appProfile);
            appProfile.writeString("Profile 0", "ProfName", "A");
            // The inner commit reports success but writes nothing yet; its value joins the outer
            // batch.
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_EQ(counter.commits(), 0);
        EXPECT_FALSE(platform::RegistryStore(store.filePath()).keyExists(sectionPath("Profile 0")));
        EXPECT_EQ(appProfile.getInt("", "Active", 0), 1u);
        EXPECT_TRUE(appProfile.sectionExists("Profile 0"));
        EXPECT_TRUE(outer.commit());
    }
    // Counted after the outer batch is gone, so its destructor is shown to add no second commit.
    EXPECT_EQ(counter.commits(), 1);
    EXPECT_EQ(appProfile.getString("Profile 0", "ProfName", ""), "A");
}

TEST_F(RegistryAppProfileTest, AnotherThreadsWritesDuringABatchCommitAtOnce) {
    ProfileStoreBatch batch(appProfile);
    appProfile.writeInt("", "Mine", 1);
    // A batch belongs to the thread that opened it, so this write goes straight to the file while
    // "Mine" still waits.
    std::thread poller([this] { EXPECT_TRUE(appProfile.writeInt("", "Theirs", 2)); });
    poller.join();
    platform::RegistryStore other(store.filePath());
    EXPECT_EQ(other.readDword(kApp, "Theirs", 0), 2u);
    EXPECT_EQ(other.readDword(kApp, "Mine", 0), 0u);
    EXPECT_TRUE(batch.commit());
    EXPECT_EQ(other.readDword(kApp, "Mine", 0), 1u);
}

TEST_F(RegistryAppProfileTest, ADamagedStoreIsShownToTheUserOnce) {
    std::ofstream(store.filePath()) << "not a registry file\n";
    EXPECT_EQ(appProfile.getInt("", "Polling Interval", 10000), 10000u);
    EXPECT_EQ(appProfile.getInt("", "Polling Interval", 10000), 10000u);
    // Two failed reads, one message; both reads still returned the caller's default.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0].find("damaged"), std::string::npos) << messages.texts[0];
    // A write to the damaged store succeeds and later reads use it.
    EXPECT_TRUE(appProfile.writeInt("", "Polling Interval", 5000));
    EXPECT_EQ(appProfile.getInt("", "Polling Interval", 10000), 5000u);
}

TEST_F(RegistryAppProfileTest, DeletingAMissingKeyFailsWithTheSystemsText) {
    EXPECT_FALSE(appProfile.deleteKeyTree(sectionPath("Import")));
    EXPECT_EQ(appProfile.lastErrorText(), std::system_category().message(ENOENT));
    // A line break in a section name is refused.
    EXPECT_FALSE(appProfile.writeInt("Bad\nSection", "X", 1));
}

TEST_F(RegistryAppProfileTest, ReadsInsideABatchSeeOneVersionOfTheStore) {
    appProfile.writeInt("", "Active", 1);
    // Plays the part of another process, with its own view of the file.
    platform::RegistryStore otherProcess(store.filePath());
    {
        ProfileStoreBatch batch(appProfile);
        EXPECT_EQ(appProfile.getInt("", "Active", 0), 1u);
        platform::RegistryBatch change;
        change.setValue(kApp, "Active", platform::RegistryValue::fromDword(2));
        ASSERT_TRUE(otherProcess.commit(change));
        // The batch keeps answering from the version it first read, so the 2 already on disk shows
        // only after the batch ends.
        EXPECT_EQ(appProfile.getInt("", "Active", 0), 1u);
    }
    EXPECT_EQ(appProfile.getInt("", "Active", 0), 2u);
}
