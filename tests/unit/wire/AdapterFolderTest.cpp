// The adapter folder a client trusts with its requests, and one listing of it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <string>

#include "OtherUser.h"
#include "TestSupport.h"
#include "wire/AdapterFolder.h"

using wire::AdapterFolder;
using wire::FolderState;

namespace {

// Control bytes in the folder's name: every text shows them escaped.
constexpr char kFolderName[] = "w32n50\x1b]0;x\x07";
// The same name as the texts must print it: the ESC byte, for one, becomes the four characters
// \x1b.
constexpr char kShownName[] = "w32n50\\x1b]0;x\\x07";

// Creates an empty file; the unnamed stream closes it at the end of the statement. A listing goes
// by names, so a plain file can stand in for a socket.
void touch(const std::string& path) {
    std::ofstream{path};
}

// One folder mode with the state it must lead to and a part of the text that must explain it.
struct ModeCase {
    mode_t mode;
    FolderState state;
    const char* told;  // in the refusal text, empty when trusted
};

class AdapterFolderModes : public ::testing::TestWithParam<ModeCase> {};

}  // namespace

TEST_P(AdapterFolderModes, TrustsAFolderOfThisUserThatOnlyItMayWrite) {
    const ModeCase& c = GetParam();
    testsupport::TempDir dir;
    std::string path = dir.file(kFolderName);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    // mkdir() masks its mode with the umask, which commonly turns 0770 into 0750; chmod() sets the
    // exact bits the case asks for.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    touch(path + "/a.sock");

    AdapterFolder folder(path);
    EXPECT_EQ(folder.state(), c.state);
    std::string text = folder.refusalText();
    // A trusted folder has nothing to explain and its socket is listed. The checks after this
    // branch hold for refused folders only.
    if (c.state == FolderState::Trusted) {
        EXPECT_EQ(text, "");
        EXPECT_EQ(folder.list().names, std::vector<std::string>{"a"});
        return;
    }
    EXPECT_NE(text.find(c.told), std::string::npos) << text;
    EXPECT_NE(text.find(kShownName), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << "control bytes escaped";
    EXPECT_TRUE(folder.list().names.empty()) << "a refused folder is not read";
    // a.sock does exist, so the negative result comes from the refusal and not from a missing
    // file.
    EXPECT_LT(folder.openFile("a.sock"), 0);
}

// Reading by others is fine (0755), while a write bit for group or others is not. The sticky bit
// makes no exception: 01777, the usual mode of /tmp, is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Modes, AdapterFolderModes,
    ::testing::Values(ModeCase{0700, FolderState::Trusted, ""},
                      ModeCase{0755, FolderState::Trusted, ""},
                      ModeCase{0770, FolderState::OthersMayWrite, "may write to it (mode 0770)"},
                      ModeCase{0702, FolderState::OthersMayWrite, "may write to it (mode 0702)"},
                      ModeCase{01777, FolderState::OthersMayWrite, "may write to it (mode 1777)"}));

// A missing folder has a state of its own and an empty refusal text, so a caller that reports
// refusals stays quiet when no adapters are set up.
TEST(AdapterFolder, AMissingFolderIsNoAdapterNotARefusal) {
    testsupport::TempDir dir;
    AdapterFolder folder(dir.file("missing"));
    EXPECT_EQ(folder.state(), FolderState::Missing);
    EXPECT_EQ(folder.refusalText(), "");
    EXPECT_TRUE(folder.list().names.empty());
}

TEST(AdapterFolder, ALinkOrAFileInItsPlaceIsRefused) {
    testsupport::TempDir dir;
    // The link's target is a private folder with a socket in it, one that would be trusted under
    // its own path. Being reached through a link is thus the only ground for refusing it.
    ASSERT_EQ(::mkdir(dir.file("private").c_str(), 0700), 0);
    touch(dir.file("private/a.sock"));
    ASSERT_EQ(::symlink(dir.file("private").c_str(), dir.file("link").c_str()), 0);
    touch(dir.file("file"));
    for (const char* name : {"link", "file"}) {
        AdapterFolder folder(dir.file(name));
        EXPECT_EQ(folder.state(), FolderState::Unusable) << name;
        EXPECT_NE(folder.refusalText().find("symbolic link or not a folder"), std::string::npos)
            << folder.refusalText();
        EXPECT_TRUE(folder.list().names.empty()) << name;
    }
}

TEST(AdapterFolder, AFolderOfAnotherUserIsRefusedNamingItsOwner) {
    auto nobody = testsupport::otherUser();
    if (!nobody) {
        GTEST_SKIP() << testsupport::kNoOtherUser;
    }
    testsupport::TempDir dir;
    std::string path = dir.file("theirs");
    ASSERT_TRUE(testsupport::makeFolderOf(*nobody, path));
    touch(path + "/a.sock");
    AdapterFolder folder(path);
    EXPECT_EQ(folder.state(), FolderState::ForeignOwner);
    // The text gives both the uid and the account name. The name is written out here, so the test
    // holds only while otherUser() picks the account called nobody.
    EXPECT_NE(folder.refusalText().find("belongs to uid " + std::to_string(nobody->uid) +
                                        " (nobody), not to you or root"),
              std::string::npos)
        << folder.refusalText();
    EXPECT_TRUE(folder.list().names.empty());
}

TEST(AdapterFolder, AListingKeepsValidSocketNamesInByteOrder) {
    testsupport::TempDir dir;
    // Three names survive. "bad name" has a space, ".sock" leaves an empty name, and the rest do
    // not end in .sock, "c.sock.new" among them.
    for (const char* file : {"b.sock", "Z.sock", "a.sock", "a.info", "bad name.sock", ".sock",
                             "c.sock.new", "d.ctl"}) {
        touch(dir.file(file));
    }
    wire::AdapterListing listing = AdapterFolder(dir.path()).list();
    EXPECT_EQ(listing.names, (std::vector<std::string>{"Z", "a", "b"}));
    EXPECT_FALSE(listing.cut);
}

TEST(AdapterFolder, AListingLooksAtNoMoreEntriesThanItsBound) {
    testsupport::TempDir dir;
    // With "." and "..", exactly the bound: nothing is left out.
    for (size_t i = 0; i + 2 < wire::kMaxFolderEntries; ++i) {
        touch(dir.file("stale" + std::to_string(i) + ".sock"));
    }
    AdapterFolder atTheBound(dir.path());
    wire::AdapterListing whole = atTheBound.list();
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.names.size(), wire::kMaxFolderEntries - 2);

    // Now there are twice as many entries as the bound, counting "." and "..", so the listing has
    // to stop early.
    for (size_t i = 0; i < wire::kMaxFolderEntries; ++i) {
        touch(dir.file("more" + std::to_string(i) + ".sock"));
    }
    AdapterFolder overTheBound(dir.path());
    wire::AdapterListing cut = overTheBound.list();
    EXPECT_TRUE(cut.cut);
    // Not an exact count, because "." and ".." use up places when they are among the entries
    // looked at.
    EXPECT_LE(cut.names.size(), wire::kMaxFolderEntries);
    // The order must hold for a cut listing too, whatever order the file system gave the entries
    // in.
    EXPECT_TRUE(std::is_sorted(cut.names.begin(), cut.names.end()));
    EXPECT_EQ(overTheBound.cutText(), "only the first " + std::to_string(wire::kMaxFolderEntries) +
                                          " entries of the adapter folder " + dir.path() +
                                          " were looked at");
}
