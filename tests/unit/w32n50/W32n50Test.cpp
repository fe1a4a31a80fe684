/*
 * Exercises the W32N C interface against a temporary adapter folder, with fake drivers listening
 * on sockets in it. The fixture points the library at that folder through the environment, so each
 * test first fills the folder and then walks the registry or opens an adapter by its device name.
 * Requests go through the opened handle, and the tests check the result code, the caller's buffer
 * and how much the driver saw. The later tests cover folders and sockets that must be refused, and
 * the debug text that tells why.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DebugCapture.h"
#include "FakeDriver.h"
#include "ForeignListener.h"
#include "OtherUser.h"
#include "TestSupport.h"
#include "w32n50.h"
#include "wire/AdapterFolder.h"

using testsupport::FakeDriver;
using testsupport::FakeReply;

namespace {

class W32n50 : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so TearDown clears both variables again. The
    // short timeout keeps the test with a silent driver quick.
    void SetUp() override {
        ::setenv("W32N50_ADAPTERS", dir.path().c_str(), 1);
        ::setenv("W32N50_TIMEOUT_MS", "300", 1);
    }
    void TearDown() override {
        ::unsetenv("W32N50_ADAPTERS");
        ::unsetenv("W32N50_TIMEOUT_MS");
    }

    // Walks with one record, handed back unchanged to the next call. Any non-zero result ends the
    // loop, so an empty list may mean an empty folder or a refused one; tests that care also look
    // at the debug text.
    std::vector<W32N_ADAPTER_REGISTRY_INFO> walkRegistry() {
        std::vector<W32N_ADAPTER_REGISTRY_INFO> records;
        W32N_ADAPTER_REGISTRY_INFO record{};
        for (uint32_t result = W32N_GetFirstAdapterRegistryInfo(&record); result == 0;
             result = W32N_GetNextAdapterRegistryInfo(&record)) {
            records.push_back(record);
        }
        return records;
    }

    void writeFile(const std::string& name, const std::string& text) {
        std::ofstream(dir.file(name)) << text;
    }

    testsupport::TempDir dir;
};

}  // namespace

// Byte order puts capitals first: "Z" (0x5A) comes before "a" (0x61) and "b" (0x62). The drivers
// are created in another order so that the result can't come from creation order.
TEST_F(W32n50, RegistryWalkListsSocketsInByteOrderWithInfoFields) {
    FakeDriver b(dir.path(), "b", FakeReply::Normal);
    FakeDriver upper(dir.path(), "Z", FakeReply::Normal);
    FakeDriver a(dir.path(), "a", FakeReply::Normal);
    // The first line ends in CR LF and the second in LF alone; neither ending may show up in the
    // fields.
    writeFile("a.info", "First field\r\nSecond field\nignored third line\n");
    writeFile("Z.info", std::string(300, 'x'));
    writeFile("bad name.sock", "");  // not a valid adapter name: not listed
    // A socket makes an adapter, an info file only describes one, so "c" must not appear among the
    // three records.
    writeFile("c.info", "info without a socket");

    auto records = walkRegistry();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_STREQ(records[0].adapterName, "Z");
    EXPECT_STREQ(records[1].adapterName, "a");
    EXPECT_STREQ(records[2].adapterName, "b");
    EXPECT_EQ(std::string(records[0].field1), std::string(259, 'x')) << "cut to 259 bytes";
    EXPECT_STREQ(records[0].field2, "");
    EXPECT_STREQ(records[1].field1, "First field");
    EXPECT_STREQ(records[1].field2, "Second field");
    EXPECT_STREQ(records[2].field1, "") << "no info file: empty fields";
}

// An existing folder without sockets and a path that does not exist both fail on the first call,
// so a caller needs no special case for either.
TEST_F(W32n50, EmptyOrMissingDirectoryHasNoAdapters) {
    W32N_ADAPTER_REGISTRY_INFO record{};
    EXPECT_NE(W32N_GetFirstAdapterRegistryInfo(&record), 0u);
    ::setenv("W32N50_ADAPTERS", dir.file("missing").c_str(), 1);
    EXPECT_NE(W32N_GetFirstAdapterRegistryInfo(&record), 0u);
    EXPECT_EQ(W32N_IsWindows95(), 0);
}

TEST_F(W32n50, OpenNeedsTheDevicePrefixAValidNameAndAListener) {
    FakeDriver driver(dir.path(), "live", FakeReply::Normal);
    writeFile("dead.sock", "");  // listed, but nobody listens
    // Listing goes by the file name alone and does not try to connect, so "dead" counts here
    // although opening it fails below.
    EXPECT_EQ(walkRegistry().size(), 2u);

    W32N_HANDLE handle = W32N_OpenAdapterA("\\Device\\live");
    EXPECT_NE(handle, W32N_INVALID_HANDLE);
    W32N_CloseAdapter(handle);
    // In turn: no prefix, a socket file nobody listens on, an empty name, a name with a slash that
    // would lead out of the folder, and a prefix in the wrong case.
    for (const char* name :
         {"live", "\\Device\\dead", "\\Device\\", "\\Device\\../live", "\\device\\live"}) {
        EXPECT_EQ(W32N_OpenAdapterA(name), W32N_INVALID_HANDLE) << name;
    }
    EXPECT_EQ(W32N_OpenAdapterA(nullptr), W32N_INVALID_HANDLE);
}

TEST_F(W32n50, SuccessfulRequestOverwritesTheBufferWithTheReply) {
    FakeDriver driver(dir.path(), "live", FakeReply::Normal);
    W32N_HANDLE handle = W32N_OpenAdapterA("\\Device\\live");
    ASSERT_NE(handle, W32N_INVALID_HANDLE);
    std::vector<uint8_t> buffer(64, 0xAB);
    W32N_NDIS_REQUEST request{W32N_REQUEST_QUERY_INFORMATION, 0x1234, buffer.data(), 64, 0, 0};
    W32N_OVERLAPPED overlapped{};
    EXPECT_EQ(W32N_MakeNdisRequest(handle, &request, &overlapped, 1), 0u);
    EXPECT_EQ(request.bytesWritten, 64u);
    EXPECT_EQ(buffer, std::vector<uint8_t>(64, 0xAB));
    W32N_CloseAdapter(handle);
    // The request itself is the one that just succeeded, so the closed handle is the only reason
    // left for it to fail. The next call uses 0x5555, a value never handed out: it must be turned
    // down, not followed as a pointer.
    EXPECT_NE(W32N_MakeNdisRequest(handle, &request, &overlapped, 1), 0u) << "closed handle";
    EXPECT_NE(W32N_MakeNdisRequest(reinterpret_cast<W32N_HANDLE>(0x5555), &request, &overlapped, 1),
              0u);
}

class W32n50BadDriver : public W32n50, public ::testing::WithParamInterface<FakeReply> {};

// Runs once for each kind of bad reply. Opening still succeeds, because the fault shows only when
// a request is answered.
TEST_P(W32n50BadDriver, FailsInsteadOfHangingAndLeavesTheBufferUntouched) {
    FakeDriver driver(dir.path(), "bad", GetParam());
    W32N_HANDLE handle = W32N_OpenAdapterA("\\Device\\bad");
    ASSERT_NE(handle, W32N_INVALID_HANDLE);
    // The 0x5A pattern makes a partly copied reply visible: one changed byte among the 32 fails
    // the comparison below.
    std::vector<uint8_t> buffer(32, 0x5A);
    W32N_NDIS_REQUEST request{W32N_REQUEST_QUERY_INFORMATION, 0x1, buffer.data(), 32, 0, 0};
    testsupport::runWatched(
        [&] { EXPECT_NE(W32N_MakeNdisRequest(handle, &request, nullptr, 1), 0u); },
        "a request to a driver that answers badly");
    EXPECT_EQ(buffer, std::vector<uint8_t>(32, 0x5A));
    EXPECT_EQ(request.bytesWritten, 0u);
    W32N_CloseAdapter(handle);
}

INSTANTIATE_TEST_SUITE_P(Replies, W32n50BadDriver,
                         ::testing::Values(FakeReply::WrongMagic, FakeReply::Oversized,
                                           FakeReply::CloseConnection, FakeReply::ShortReply,
                                           FakeReply::Silence, FakeReply::FailureStatus));

TEST_F(W32n50, RequestAboveTheProtocolLimitIsRefusedWithoutSending) {
    FakeDriver driver(dir.path(), "live", FakeReply::Normal);
    W32N_HANDLE handle = W32N_OpenAdapterA("\\Device\\live");
    std::vector<uint8_t> buffer(65537);
    W32N_NDIS_REQUEST request{W32N_REQUEST_QUERY_INFORMATION, 0x1, buffer.data(), 65537, 0, 0};
    EXPECT_NE(W32N_MakeNdisRequest(handle, &request, nullptr, 1), 0u);
    // The driver is alive and would have answered, so a count of 0 shows that the length was
    // refused on the client's side.
    EXPECT_EQ(driver.requestsSeen(), 0);
    W32N_CloseAdapter(handle);
}

// Whoever may write the folder chooses the driver that receives the requests, keys included.
TEST_F(W32n50, AFolderItsGroupOrOthersMayWriteIsNeitherListedNorOpened) {
    FakeDriver driver(dir.path(), "live", FakeReply::Normal);
    // Each mode adds write access for just one party, 0770 for the group and 0707 for others, so
    // neither check can hide behind the other. The capture is made anew in the loop, so each mode
    // has to produce its own message.
    for (mode_t mode : {0770, 0707}) {
        ASSERT_EQ(::chmod(dir.path().c_str(), mode), 0);
        testsupport::DebugCapture debug;
        EXPECT_TRUE(walkRegistry().empty()) << std::oct << mode;
        EXPECT_EQ(W32N_OpenAdapterA("\\Device\\live"), W32N_INVALID_HANDLE) << std::oct << mode;
        EXPECT_NE(debug.text().find("the adapter folder " + dir.path() + " is not used"),
                  std::string::npos)
            << debug.text();
    }
    EXPECT_EQ(driver.requestsSeen(), 0);
    ::chmod(dir.path().c_str(), 0700);
}

TEST_F(W32n50, AFolderOfAnotherUserIsNeitherListedNorOpened) {
    // Needs a second user to give files to; where none is available the test is skipped, not
    // failed.
    auto nobody = testsupport::otherUser();
    if (!nobody) {
        GTEST_SKIP() << testsupport::kNoOtherUser;
    }
    std::string theirs = dir.file("theirs");
    ASSERT_TRUE(testsupport::makeFolderOf(*nobody, theirs));
    // The driver answers normally, which leaves the folder's owner as the reason for the refusal.
    FakeDriver driver(theirs, "live", FakeReply::Normal);
    ::setenv("W32N50_ADAPTERS", theirs.c_str(), 1);
    testsupport::DebugCapture debug;
    EXPECT_TRUE(walkRegistry().empty());
    EXPECT_EQ(W32N_OpenAdapterA("\\Device\\live"), W32N_INVALID_HANDLE);
    EXPECT_EQ(driver.requestsSeen(), 0);
    EXPECT_NE(debug.text().find(theirs + " is not used: it belongs to uid " +
                                std::to_string(nobody->uid)),
              std::string::npos)
        << debug.text();
}

// The socket of a private folder may still lead to another user's driver (a link, or a
// listener that dropped its privileges): the peer's credentials decide.
TEST_F(W32n50, ASocketServedByAnotherUserIsRefusedBeforeAnythingIsSent) {
    auto nobody = testsupport::otherUser();
    if (!nobody) {
        GTEST_SKIP() << testsupport::kNoOtherUser;
    }
    testsupport::ForeignListener foreign(dir.file("theirs.sock"), *nobody);
    ASSERT_TRUE(foreign.ready());
    testsupport::DebugCapture debug;
    ASSERT_EQ(walkRegistry().size(), 1u) << "listed: the folder is this user's";
    W32N_HANDLE handle = W32N_OpenAdapterA("\\Device\\theirs");
    EXPECT_EQ(handle, W32N_INVALID_HANDLE);
    // Entered only if the open wrongly succeeded, which the EXPECT above allows the test to
    // survive. A 13-byte set request is then sent, so that bytesReceived() shows whether data
    // would really reach the other user's listener.
    if (handle != W32N_INVALID_HANDLE) {
        std::vector<uint8_t> key(13, 0x42);
        W32N_NDIS_REQUEST request{W32N_REQUEST_SET_INFORMATION, 0x1, key.data(), 13, 0, 0};
        W32N_MakeNdisRequest(handle, &request, nullptr, 1);
        W32N_CloseAdapter(handle);
    }
    EXPECT_EQ(foreign.bytesReceived(), 0);
    EXPECT_NE(
        debug.text().find("the adapter socket " + dir.file("theirs.sock") +
                          " is not used: its driver runs as uid " + std::to_string(nobody->uid)),
        std::string::npos)
        << debug.text();
}

TEST_F(W32n50, AFolderOfStaleSocketsIsWalkedUpToItsBoundAndSaysSo) {
    // Twice the bound, so the listing is certain to be cut. Which entries come first is up to the
    // file system, and "." and ".." may take up places, so the test checks a range and not an
    // exact count.
    for (size_t i = 0; i < 2 * wire::kMaxFolderEntries; ++i) {
        writeFile("stale" + std::to_string(i) + ".sock", "");
    }
    testsupport::DebugCapture debug;
    size_t walked = walkRegistry().size();
    EXPECT_GT(walked, 0u);
    EXPECT_LE(walked, wire::kMaxFolderEntries);
    EXPECT_NE(debug.text().find("only the first " + std::to_string(wire::kMaxFolderEntries) +
                                " entries of the adapter folder " + dir.path()),
              std::string::npos)
        << debug.text().substr(0, 400);
}
