// The driver-link library against real simulator processes and scripted drivers.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "FakeDriver.h"
#include "TestSupport.h"
#include "contract/DriverVars.h"
#include "torvane.h"

using testsupport::FakeDriver;
using testsupport::FakeReply;
using testsupport::SimProcess;

namespace {

// Checks the link library's calls against simulator processes, scripted drivers and helper clients
// that meet in one temporary folder. The open adapter is state the library keeps between calls, so
// the fixture closes it before and after each test. Tests build a zeroed record here, connect by
// name or search or leave the link closed, and then compare the return code and the record. In the
// record, data[0] is the text length and the characters follow without a terminator, so a text may
// have at most 255 of them.
std::unique_ptr<OidRequest> makeRequest(uint32_t code, const std::string& text = "") {
    auto request = std::make_unique<OidRequest>();
    std::memset(request.get(), 0, sizeof(OidRequest));
    request->code = code;
    request->data[0] = static_cast<uint8_t>(text.size());
    std::memcpy(request->data + 1, text.data(), text.size());
    return request;
}

// Reads the layout makeRequest writes: a length byte of 7 followed by "Harbour" gives those seven
// characters and ignores the bytes behind them.
std::string ssidOf(const OidRequest& request) {
    return std::string(reinterpret_cast<const char*>(request.data + 1), request.data[0]);
}

class Torvane : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("W32N50_ADAPTERS", dir.path().c_str(), 1);
        ::setenv("W32N50_TIMEOUT_MS", "500", 1);
        // The link belongs to the process and not to the fixture object, so an adapter still open
        // from earlier would answer in place of the search a test wants to see.
        mivo_disconnect();
    }
    void TearDown() override { mivo_disconnect(); }

    testsupport::TempDir dir;
};

}  // namespace

TEST_F(Torvane, SearchSkipsTheAdapterThatDoesNotAnswerTheCheck) {
    SimProcess sim(dir.path(), {"--no-private", "A", "B"}, {"A", "B"});
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(mivo_connect("SEARCH"), MIVO_OK);
    auto request = makeRequest(0x10);
    ASSERT_EQ(mivo_exec_oid(request.get()), MIVO_OK) << "only B answers, so B is the one open";
    EXPECT_EQ(request->status, MIVO_STATUS_ACCEPTED);

    EXPECT_STREQ(mivo_get_connection(0), "A");
    EXPECT_STREQ(mivo_get_connection(1), "B");
    EXPECT_EQ(mivo_get_connection(2), nullptr);
    // Index 2 is one past the two adapters; the largest 32-bit value checks that the bound also
    // holds where a signed or incremented index would go wrong.
    EXPECT_EQ(mivo_get_connection(0xFFFFFFFFu), nullptr);
}

// A walk over the indexes reads one listing, taken at index 0: in a folder of many stale
// sockets a listing per index made every walk quadratic.
TEST_F(Torvane, AWalkOverTheIndexesReadsTheListingTakenAtIndexZero) {
    FakeDriver b(dir.path(), "B", FakeReply::Normal);
    FakeDriver c(dir.path(), "C", FakeReply::Normal);
    EXPECT_STREQ(mivo_get_connection(0), "B");
    // A sorts before B, so a fresh listing would be A, B, C and would give B at index 1. Getting C
    // there shows that the walk still reads B, C.
    FakeDriver a(dir.path(), "A", FakeReply::Normal);
    EXPECT_STREQ(mivo_get_connection(1), "C") << "the walk goes on in the listing it started";
    EXPECT_EQ(mivo_get_connection(2), nullptr);
    EXPECT_STREQ(mivo_get_connection(0), "A") << "a new walk lists afresh";
    EXPECT_STREQ(mivo_get_connection(2), "C") << "an index out of turn lists afresh";
}

TEST_F(Torvane, NamedConnectSendsNoCheckAndAFailedRequestReopensBySearch) {
    SimProcess sim(dir.path(), {"--no-private", "A", "B"}, {"A", "B"});
    ASSERT_TRUE(sim.ready());
    EXPECT_EQ(mivo_connect("A"), MIVO_OK) << "opened by name without the check A would refuse";

    auto request = makeRequest(VAR_SET_SSID, "unchanged");
    // The copy covers the whole record, so the comparison catches a change to the code or status
    // as well as to the text.
    OidRequest before = *request;
    EXPECT_EQ(mivo_exec_oid(request.get()), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(std::memcmp(&before, request.get(), sizeof(OidRequest)), 0)
        << "record left byte for byte";

    // The search passes over A, which refuses the check, and opens B, so the same record that just
    // failed now succeeds.
    EXPECT_EQ(mivo_exec_oid(request.get()), MIVO_OK) << "the link closed, so this request searched";
}

TEST_F(Torvane, RequestMadeWhileClosedSearchesThenSendsTheCallersRecord) {
    SimProcess sim(dir.path(), {"only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    auto set = makeRequest(VAR_SET_SSID, "Harbour");
    ASSERT_EQ(mivo_exec_oid(set.get()), MIVO_OK);
    // Closing the link makes the query search for itself. The check sent during that search must
    // not end up in the caller's record, which still has to return the stored name.
    mivo_disconnect();
    auto query = makeRequest(VAR_GET_SSID);
    ASSERT_EQ(mivo_exec_oid(query.get()), MIVO_OK);
    EXPECT_EQ(ssidOf(*query), "Harbour");
    EXPECT_EQ(query->status, MIVO_STATUS_ACCEPTED);
}

// Names are matched exactly: "SEARCH" and the empty string start a search, while lower-case
// "search" is looked up as an adapter name and not found. Null is refused and does not count as
// empty.
TEST_F(Torvane, ConnectNamesAreTakenAsTheyStand) {
    SimProcess sim(dir.path(), {"only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    struct Case {
        const char* name;
        int expected;
    } cases[] = {{"SEARCH", MIVO_OK},
                 {"", MIVO_OK},
                 {"only", MIVO_OK},
                 {"search", MIVO_ERR_NO_ADAPTER},
                 {"missing", MIVO_ERR_NO_ADAPTER},
                 {nullptr, MIVO_ERR_NO_ADAPTER}};
    for (const auto& c : cases) {
        // Closing between cases keeps an adapter opened by one name from deciding the result of
        // the next.
        mivo_disconnect();
        EXPECT_EQ(mivo_connect(c.name), c.expected) << (c.name ? c.name : "(null)");
    }
}

TEST_F(Torvane, AConnectToAnotherNameSwitchesAdapters) {
    // A refuses the driver requests that B carries out, so a request shows which one is open.
    SimProcess sim(dir.path(), {"--no-private", "A", "B"}, {"A", "B"});
    ASSERT_TRUE(sim.ready());
    // The field connected is the result of the second connect, and request that of a query sent
    // after it. Naming another adapter moves the link, so B then A leaves a link that refuses the
    // query. SEARCH keeps what is open, even A, which a fresh search would skip. After B then Nope
    // the query still gets its answer from B, the one adapter able to give it.
    struct Case {
        const char* first;
        const char* second;
        int connected;
        int request;
    } cases[] = {{"B", "A", MIVO_OK, MIVO_ERR_EXCHANGE},
                 {"A", "B", MIVO_OK, MIVO_OK},
                 {"B", "B", MIVO_OK, MIVO_OK},
                 {"A", "SEARCH", MIVO_OK, MIVO_ERR_EXCHANGE},
                 {"B", "", MIVO_OK, MIVO_OK},
                 {"B", "Nope", MIVO_ERR_NO_ADAPTER, MIVO_OK}};
    for (const auto& c : cases) {
        mivo_disconnect();
        ASSERT_EQ(mivo_connect(c.first), MIVO_OK) << c.first;
        EXPECT_EQ(mivo_connect(c.second), c.connected) << c.first << " then " << c.second;
        auto request = makeRequest(VAR_GET_SSID);
        EXPECT_EQ(mivo_exec_oid(request.get()), c.request) << c.first << " then " << c.second;
    }
}

TEST_F(Torvane, WithoutAdaptersEveryCallFailsCleanly) {
    EXPECT_EQ(mivo_connect("SEARCH"), MIVO_ERR_NO_ADAPTER);
    EXPECT_EQ(mivo_get_connection(0), nullptr);
    auto request = makeRequest(VAR_SET_SSID, "kept");
    OidRequest before = *request;
    EXPECT_EQ(mivo_exec_oid(request.get()), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(std::memcmp(&before, request.get(), sizeof(OidRequest)), 0);
    // A null record gives the same failure as a missing adapter, and closing a link that was never
    // opened still counts as success.
    EXPECT_EQ(mivo_exec_oid(nullptr), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(mivo_disconnect(), MIVO_OK);
}

TEST_F(Torvane, UnpluggedAdapterFailsThenComesBackBySearch) {
    auto sim = std::make_unique<SimProcess>(dir.path(), std::vector<std::string>{"only"},
                                            std::vector<std::string>{"only"});
    ASSERT_TRUE(sim->ready());
    auto request = makeRequest(0x10);
    ASSERT_EQ(mivo_exec_oid(request.get()), MIVO_OK);
    // The adapter goes away while the link is open. The first request fails on that link and the
    // second on a search that finds nothing; neither may keep the later search from finding the
    // new process.
    sim.reset();
    EXPECT_EQ(mivo_exec_oid(request.get()), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(mivo_exec_oid(request.get()), MIVO_ERR_EXCHANGE);
    sim = std::make_unique<SimProcess>(dir.path(), std::vector<std::string>{"only"},
                                       std::vector<std::string>{"only"});
    ASSERT_TRUE(sim->ready());
    EXPECT_EQ(mivo_exec_oid(request.get()), MIVO_OK);
}

TEST_F(Torvane, ConnectingWhileOpenKeepsTheOpenAdapterAndLeaksNothing) {
    SimProcess sim(dir.path(), {"only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    // Listing the folder takes a descriptor of its own, but it does so in both counts and cancels
    // out.
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    ASSERT_EQ(mivo_connect("SEARCH"), MIVO_OK);
    // Counted after the first connect, so that the one link meant to stay open is part of the
    // baseline.
    auto before = openDescriptors();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(mivo_connect(i % 2 ? "SEARCH" : "only"), MIVO_OK);
    }
    EXPECT_EQ(openDescriptors(), before);
    auto request = makeRequest(0x10);
    EXPECT_EQ(mivo_exec_oid(request.get()), MIVO_OK);
}

// Runs the test body once per bad reply, with the environment and clean-up of the plain fixture.
class TorvaneGarbage : public Torvane, public ::testing::WithParamInterface<FakeReply> {};

TEST_P(TorvaneGarbage, DriverAnsweringGarbageGivesExchangeFailure) {
    FakeDriver driver(dir.path(), "garbage", GetParam());
    // A connect by name sends no check, so it succeeds even here, and the bad reply first shows in
    // the request.
    ASSERT_EQ(mivo_connect("garbage"), MIVO_OK);
    auto request = makeRequest(VAR_SET_SSID, "intact");
    OidRequest before = *request;
    EXPECT_EQ(mivo_exec_oid(request.get()), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(std::memcmp(&before, request.get(), sizeof(OidRequest)), 0);
    EXPECT_EQ(mivo_connect("SEARCH"), MIVO_ERR_NO_ADAPTER) << "the check fails the same way";
}

// A silent driver gives nothing to reject, so that case can end only through a timeout, which
// SetUp keeps short.
INSTANTIATE_TEST_SUITE_P(Replies, TorvaneGarbage,
                         ::testing::Values(FakeReply::WrongMagic, FakeReply::Oversized,
                                           FakeReply::CloseConnection, FakeReply::ShortReply,
                                           FakeReply::Silence));

TEST_F(Torvane, TwoProcessesNeverInterleaveTheirRequests) {
    // The slow replies give the two clients time to overlap if nothing kept them apart.
    FakeDriver driver(dir.path(), "slow", FakeReply::Normal, std::chrono::milliseconds(3));
    std::map<std::string, std::string> env{{"W32N50_ADAPTERS", dir.path()}};
    testsupport::ChildProcess first(testsupport::binDir() + "/torvane-test-client", {"exec", "40"},
                                    env);
    testsupport::ChildProcess second(testsupport::binDir() + "/torvane-test-client", {"exec", "40"},
                                     env);
    EXPECT_EQ(first.wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(second.wait(std::chrono::seconds(30)), 0);
    // Two clients with 40 requests each make 80; the bound is a minimum because checks sent while
    // searching may add to it.
    EXPECT_GE(driver.requestsSeen(), 80);
    EXPECT_EQ(driver.maxConcurrent(), 1);
}

TEST_F(Torvane, ALockHolderKilledMidCallDoesNotBlockTheNextCaller) {
    SimProcess sim(dir.path(), {"only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    testsupport::ChildProcess holder(testsupport::binDir() + "/torvane-test-client", {"hold-lock"},
                                     {}, dir.file("holder.out"));
    // The call below must not start before the helper reports the lock, or it could finish first
    // and prove nothing.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return testsupport::readFile(dir.file("holder.out")) == "locked\n"; }));

    // The call blocks, so it runs on its own thread and leaves this one free to kill the holder.
    auto call = std::async(std::launch::async, [] {
        auto request = makeRequest(0x10);
        return mivo_exec_oid(request.get());
    });
    EXPECT_EQ(call.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the other process holds the library lock";
    // SIGKILL cannot be caught, so the holder runs no unlocking code and its death alone has to
    // free the lock.
    holder.signal(SIGKILL);
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(call.get(), MIVO_OK);
}
