// The registry walk reads the folder once per walk, through a lister that counts its readings.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>
#include <vector>

#include "RegistryWalk.h"
#include "TestSupport.h"

using w32n50::RegistryWalk;

namespace {

class Walk : public ::testing::Test {
protected:
    RegistryWalk walk{[this](const wire::AdapterFolder&) {
        ++listings;
        return wire::AdapterListing{names, false};
    }};
    std::vector<std::string> names = {"A", "B", "C", "D", "E"};
    int listings = 0;
    testsupport::TempDir dir;
    wire::AdapterFolder folder{dir.path()};
};

}  // namespace

TEST_F(Walk, AWholeWalkListsTheFolderOnce) {
    std::vector<std::string> seen;
    for (auto name = walk.first(folder); name; name = walk.after(folder, *name)) {
        seen.push_back(*name);
    }
    EXPECT_EQ(seen, names);
    EXPECT_EQ(listings, 1);
}

TEST_F(Walk, EachFirstListsAfreshSoANewAdapterIsSeen) {
    ASSERT_EQ(walk.first(folder), "A");
    names.insert(names.begin(), "0");
    EXPECT_EQ(walk.first(folder), "0");
    EXPECT_EQ(listings, 2);
}

TEST_F(Walk, APreviousNameNoLongerListedListsAgain) {
    ASSERT_EQ(walk.first(folder), "A");
    names = {"A", "Bb", "C"};
    // "Ba" was never in the kept listing: the walk reads the folder again and goes on from there.
    EXPECT_EQ(walk.after(folder, "Ba"), "Bb");
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(walk.after(folder, "Bb"), "C");
    EXPECT_EQ(walk.after(folder, "C"), std::nullopt);
    EXPECT_EQ(listings, 2);
}

TEST_F(Walk, AnotherFolderIsListedAgain) {
    ASSERT_EQ(walk.first(folder), "A");
    ASSERT_EQ(::mkdir(dir.file("other").c_str(), 0700), 0);
    wire::AdapterFolder other(dir.file("other"));
    EXPECT_EQ(walk.after(other, "A"), "B");
    EXPECT_EQ(listings, 2);
}
