// What the programs print when no adapter is found: where they looked and why the library
// refused what it found there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ForeignListener.h"
#include "OtherUser.h"
#include "TestSupport.h"
#include "cmdline/Programs.h"
#include "wire/AdapterFolder.h"

namespace {

// Ends the messages in which the folder itself was not refused but gave no adapter. A refused
// folder gets other advice: remove it or point the variable elsewhere.
constexpr char kAdvice[] =
    "start the simulated adapter with 'tarvelo-adapter-sim &' or set W32N50_ADAPTERS";

class NoAdapterText : public ::testing::Test {
protected:
    // Control bytes in the folder's name, shown escaped.
    void SetUp() override {
        // Mode 0700 lets neither group nor others write, so the folder passes the permission check
        // and each test adds just the defect it is about.
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ::setenv("W32N50_ADAPTERS", folder.c_str(), 1);
    }
    // The environment belongs to the whole process, so a value left behind would reach the tests
    // that run later.
    void TearDown() override { ::unsetenv("W32N50_ADAPTERS"); }

    // Must stay declared before folder and shown, whose initialisers call dir.file; members are
    // built in declaration order.
    testsupport::TempDir dir;
    std::string folder = dir.file("adapters\x1b[2J");
    // The doubled backslash yields the four printable characters \x1b where folder holds a single
    // escape byte.
    std::string shown = dir.file("adapters\\x1b[2J");
};

}  // namespace

TEST_F(NoAdapterText, AnEmptyOrMissingFolderIsNamedWithTheWayToGetAnAdapter) {
    EXPECT_EQ(cmdline::noAdapterText(), "no adapter found in " + shown + "; " + kAdvice);
    ::setenv("W32N50_ADAPTERS", dir.file("missing").c_str(), 1);
    EXPECT_EQ(cmdline::noAdapterText(),
              "no adapter found in " + dir.file("missing") + "; " + kAdvice);
}

TEST_F(NoAdapterText, AFolderOthersMayWriteIsRefusedSayingSo) {
    // chmod ignores the umask, which could strip the write bits if 0777 were passed to mkdir
    // instead.
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    EXPECT_EQ(cmdline::noAdapterText(),
              "no adapter: the adapter folder " + shown +
                  " is not used: its group or others may write to it (mode 0777); remove it or "
                  "set W32N50_ADAPTERS to a folder of your own");
}

TEST_F(NoAdapterText, AListingStoppedAtItsBoundIsTold) {
    // These are regular files despite their suffix, so none is an adapter. Exactly
    // kMaxFolderEntries of them already brings the note about the bound.
    for (size_t i = 0; i < wire::kMaxFolderEntries; ++i) {
        std::ofstream{folder + "/stale" + std::to_string(i) + ".sock"};
    }
    EXPECT_EQ(cmdline::noAdapterText(), "no adapter found in " + shown + "; only the first " +
                                            std::to_string(wire::kMaxFolderEntries) +
                                            " entries of the adapter folder " + shown +
                                            " were looked at; " + kAdvice);
}

TEST_F(NoAdapterText, AFolderOfAnotherUserIsRefusedNamingItsOwner) {
    auto nobody = testsupport::otherUser();
    if (!nobody) {
        GTEST_SKIP() << testsupport::kNoOtherUser;
    }
    // The mode stays 0700, so the owner is the one thing left to refuse.
    ASSERT_EQ(::chown(folder.c_str(), nobody->uid, nobody->gid), 0);
    EXPECT_EQ(cmdline::noAdapterText(),
              "no adapter: the adapter folder " + shown + " is not used: it belongs to uid " +
                  std::to_string(nobody->uid) +
                  " (nobody), not to you or root; remove it or set W32N50_ADAPTERS to a folder "
                  "of your own");
}

TEST_F(NoAdapterText, ASocketOfAnotherUsersDriverIsNamedAndSentNothing) {
    auto nobody = testsupport::otherUser();
    if (!nobody) {
        GTEST_SKIP() << testsupport::kNoOtherUser;
    }
    // A plain file that nobody listens on. It is not counted in the message: "1 more like it"
    // covers just the second of the two listeners.
    std::ofstream{folder + "/stale.sock"};
    testsupport::ForeignListener first(folder + "/theirs.sock", *nobody);
    testsupport::ForeignListener second(folder + "/other.sock", *nobody);
    ASSERT_TRUE(first.ready() && second.ready());
    // The message names other.sock although theirs.sock was created first, so creation order does
    // not decide; other sorts before theirs.
    EXPECT_EQ(cmdline::noAdapterText(),
              "no adapter found in " + shown + ": the adapter socket " + shown +
                  "/other.sock is not used: its driver runs as uid " + std::to_string(nobody->uid) +
                  " (nobody), not as you or root (and 1 more like it); " + kAdvice);
    // Zero bytes on both sockets shows that the owner is judged before any request is written to
    // the driver.
    EXPECT_EQ(first.bytesReceived(), 0);
    EXPECT_EQ(second.bytesReceived(), 0);
}
