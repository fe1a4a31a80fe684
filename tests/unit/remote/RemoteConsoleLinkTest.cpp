// The library's remote console link against an in-process console with a scripted adapter.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

#include "ConsoleServer.h"
#include "LoopbackPeer.h"
#include "RemoteConsoleLink.h"
#include "TestSupport.h"
#include "platform/IoctlFrame.h"

namespace {

using namespace std::chrono_literals;

constexpr uint32_t kSetCode = 0x80;
constexpr int kStopMs = 5000;
constexpr char kKnownAdapter[] = "Known";

// Stands in for the console machine's adapter.
class ScriptedAdapter {
public:
    int execute(OidRequest& request) {
        // The console calls in from its own thread while the test reads the lists, hence the lock
        // in each method.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_codes.push_back(request.code);
        // Fails after noting the code but before touching the record, so a test can see that the
        // request arrived and that its data stayed unchanged.
        if (failing) {
            return MIVO_ERR_EXCHANGE;
        }
        request.status = MIVO_STATUS_ACCEPTED;
        request.data[0] = 0xA5;
        return MIVO_OK;
    }
    // As the console's library: a search runs the adapter check, a name opens that adapter.
    int connect(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names.push_back(name);
        if (name.empty()) {
            m_codes.push_back(platform::ioctl::kAdapterCheckCode);
        }
        // Succeeds for the empty name, which means a search, and for the one known name. While
        // failing is set, both are refused as well.
        return !failing && (name.empty() || name == kKnownAdapter) ? MIVO_OK : MIVO_ERR_NO_ADAPTER;
    }
    std::vector<uint32_t> codes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_codes;
    }
    std::vector<std::string> names() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names;
    }
    std::atomic<bool> failing{false};

private:
    std::mutex m_mutex;
    std::vector<uint32_t> m_codes;
    std::vector<std::string> m_names;
};

class TestConsole {
public:
    // The callbacks keep a reference to the adapter, so it must outlive the console. No token
    // means a console that asks for none. A fixed port lets a test bring a console back where an
    // earlier one listened.
    TestConsole(ScriptedAdapter& adapter, std::optional<std::string> token, int port = 0)
        : m_server([&adapter](OidRequest& request) { return adapter.execute(request); },
                   [&adapter](const std::string& name) { return adapter.connect(name); },
                   token ? std::optional<TokenMatcher>(std::in_place, *token) : std::nullopt,
                   [](const std::string&) {}) {
        m_server.listen("127.0.0.1", port);
    }
    // Ends the server's worker before the adapter it calls can go away.
    ~TestConsole() { m_server.stop(true, kStopMs); }
    int port() const { return m_server.listeningPort(); }

private:
    ConsoleServer m_server;
};

std::unique_ptr<OidRequest> makeRequest() {
    auto request = std::make_unique<OidRequest>();
    // Clears the whole record, so later byte-for-byte comparisons do not depend on leftover
    // memory. The 0x42 in data[1] is a marker the adapter does not touch; it writes its own to
    // data[0].
    std::memset(request.get(), 0, sizeof(OidRequest));
    request->code = kSetCode;
    request->data[1] = 0x42;
    return request;
}

RemoteConsoleSettings consoleAt(int port, std::string token = "", int timeoutMs = 5000) {
    return {"127.0.0.1", port, std::move(token), timeoutMs};
}

TEST(RemoteConsoleLink, WithoutSettingsItIsInactiveAndRefusesRequests) {
    RemoteConsoleLink link;
    EXPECT_FALSE(link.isActive());
    auto request = makeRequest();
    EXPECT_FALSE(link.exchange(request.get()));
    EXPECT_FALSE(link.connect());
}

TEST(RemoteConsoleLink, CarriesRequestsToTheConsolesAdapterAndBack) {
    ScriptedAdapter adapter;
    TestConsole console(adapter, "token");
    RemoteConsoleLink link;
    link.configure(consoleAt(console.port(), "token"));
    EXPECT_TRUE(link.isActive());
    EXPECT_TRUE(link.connect());
    auto request = makeRequest();
    ASSERT_TRUE(link.exchange(request.get()));
    EXPECT_EQ(request->status, MIVO_STATUS_ACCEPTED);
    EXPECT_EQ(request->data[0], 0xA5);
    EXPECT_EQ(request->data[1], 0x42) << "the rest of the record made the round trip";
    // The first code comes from connect() without a name, which makes the console search and run
    // the check. The second is the request itself.
    EXPECT_EQ(adapter.codes(),
              (std::vector<uint32_t>{platform::ioctl::kAdapterCheckCode, kSetCode}));
}

TEST(RemoteConsoleLink, ConnectHasTheConsoleOpenTheNamedAdapter) {
    ScriptedAdapter adapter;
    TestConsole console(adapter, std::nullopt);
    RemoteConsoleLink link;
    link.configure(consoleAt(console.port()));
    struct Case {
        std::string name;
        bool opened;
        bool reachesConsole;
    } cases[] = {{"", true, true},
                 {kKnownAdapter, true, true},
                 {"Nope", false, true},
                 {std::string(255, 'n'), false, true},
                 {std::string(256, 'n'), false, false},
                 {"Known\r\ncommand=IOCTL", false, false},
                 {std::string("Kno\0wn", 6), false, false}};
    std::vector<std::string> expectedNames;
    for (const auto& c : cases) {
        EXPECT_EQ(link.connect(c.name), c.opened) << c.name;
        // A name refused by the link must leave no trace at the console, so only those that are
        // sent count as expected.
        if (c.reachesConsole) {
            expectedNames.push_back(c.name);
        }
    }
    EXPECT_EQ(adapter.names(), expectedNames);
    EXPECT_EQ(adapter.codes(), std::vector<uint32_t>{platform::ioctl::kAdapterCheckCode})
        << "nothing but the search's check ran";
}

TEST(RemoteConsoleLink, AConsoleWithoutNamesIsStillSearchedButRefusesAName) {
    loopback::Listener oldConsole;
    RemoteConsoleLink link;
    link.configure(consoleAt(oldConsole.port()));
    // connect() blocks until the console answers, so it runs on another thread while this one
    // plays the console by hand.
    auto searched = std::async(std::launch::async, [&] { return link.connect(""); });
    auto peer = oldConsole.accept();
    ASSERT_TRUE(peer);
    auto connect = peer->readMessage();
    ASSERT_TRUE(connect);
    EXPECT_NE(connect->headerText.find("command=CONNECT"), std::string::npos);
    // The console answers CONNECT with result 21. For a search the link then falls back to sending
    // the adapter check as an ordinary request; for a name it must give up.
    peer->sendAll(loopback::frame("bodyLength=0\r\ngrantReply=true\r\nresult=21"));
    auto check = peer->readMessage();
    ASSERT_TRUE(check);
    ASSERT_EQ(check->body.size(), sizeof(OidRequest));
    uint32_t code = 0;
    // The code is the first field of the record. It is copied out because bytes in a string need
    // not be aligned for a 32-bit read.
    std::memcpy(&code, check->body.data(), sizeof code);
    EXPECT_EQ(code, platform::ioctl::kAdapterCheckCode);
    peer->sendAll(loopback::frame(
        "bodyLength=15376\r\ngrantReply=true\r\nreply=IOCTL_REPLY\r\nresult=0", check->body));
    EXPECT_TRUE(searched.get());

    auto named = std::async(std::launch::async, [&] { return link.connect(kKnownAdapter); });
    ASSERT_TRUE(peer->readMessage());
    peer->sendAll(loopback::frame("bodyLength=0\r\ngrantReply=true\r\nresult=21"));
    EXPECT_FALSE(named.get());
    // Falling back here would report success for whatever adapter a search finds, although a
    // particular one was asked for.
    EXPECT_FALSE(peer->readMessage(std::chrono::milliseconds(200))) << "no check for a name";
}

TEST(RemoteConsoleLink, AFailureOfTheConsolesOwnAdapterFailsTheRequestButKeepsTheConnection) {
    ScriptedAdapter adapter;
    TestConsole console(adapter, std::nullopt);
    RemoteConsoleLink link;
    link.configure(consoleAt(console.port()));
    adapter.failing = true;
    EXPECT_FALSE(link.connect());
    auto request = makeRequest();
    const OidRequest before = *request;
    EXPECT_FALSE(link.exchange(request.get()));
    // A failed exchange must leave the caller's record as it was, byte for byte.
    EXPECT_EQ(std::memcmp(&before, request.get(), sizeof(OidRequest)), 0);
    EXPECT_TRUE(link.isConnected());
}

TEST(RemoteConsoleLink, AWrongTokenIsRefusedByTheConsole) {
    ScriptedAdapter adapter;
    TestConsole console(adapter, "right");
    for (std::string token : {"wrong", ""}) {
        RemoteConsoleLink link;
        link.configure(consoleAt(console.port(), token));
        EXPECT_FALSE(link.connect()) << token;
        auto request = makeRequest();
        EXPECT_FALSE(link.exchange(request.get())) << token;
    }
    // The refusal comes before the adapter is asked, for the wrong token and for the empty one.
    EXPECT_TRUE(adapter.codes().empty());
}

TEST(RemoteConsoleLink, ALostConsoleIsReconnectedAtTheNextRequest) {
    ScriptedAdapter adapter;
    RemoteConsoleLink link;
    auto request = makeRequest();
    auto console = std::make_unique<TestConsole>(adapter, std::nullopt);
    const int port = console->port();
    link.configure(consoleAt(port));
    ASSERT_TRUE(link.exchange(request.get()));
    console.reset();
    // The link learns of the loss on its own worker, so the test waits for it before sending the
    // next request.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !link.isConnected(); }));
    EXPECT_FALSE(link.exchange(request.get())) << "nobody listens";
    // The new console takes the old port because the link's settings are not changed; the next
    // request has to reconnect by itself.
    console = std::make_unique<TestConsole>(adapter, std::nullopt, port);
    EXPECT_TRUE(link.exchange(request.get()));
    // The first and the last request reached the adapter. The one sent while nobody listened was
    // not kept for later delivery.
    EXPECT_EQ(adapter.codes().size(), 2u);
}

TEST(RemoteConsoleLink, AConsoleThatDoesNotAnswerCostsOneTimeOutAndTheConnection) {
    loopback::Listener silent;
    RemoteConsoleLink link;
    link.configure(consoleAt(silent.port(), "", 200));
    auto request = makeRequest();
    const OidRequest before = *request;
    // The listener's queue completes the connect although nobody has accepted it, so the link
    // sends its request and then waits out its 200 ms.
    EXPECT_FALSE(link.exchange(request.get()));
    EXPECT_EQ(std::memcmp(&before, request.get(), sizeof(OidRequest)), 0);
    auto first = silent.accept();
    ASSERT_TRUE(first);
    // Dropping the connection keeps a late answer to the first request from being taken for the
    // answer to the next.
    EXPECT_TRUE(first->seesClose()) << "the link dropped the connection";
    EXPECT_FALSE(link.exchange(request.get()));
    EXPECT_TRUE(silent.accept()) << "and connected afresh for the next request";
}

TEST(RemoteConsoleLink, ARequestInProgressDoesNotHoldUpTheRoutingQuestion) {
    loopback::Listener silent;
    RemoteConsoleLink link;
    link.configure(consoleAt(silent.port(), "", 60000));
    auto request = makeRequest();
    auto pending = std::async(std::launch::async, [&] { return link.exchange(request.get()); });
    auto console = silent.accept();
    ASSERT_TRUE(console);
    ASSERT_TRUE(console->readMessage()) << "the request is with the console";
    // isActive() must not wait for whatever the pending exchange holds. That exchange may last 60
    // seconds, so an answer within five shows that the two do not block each other.
    auto asked = std::async(std::launch::async, [&] { return link.isActive(); });
    ASSERT_EQ(asked.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(asked.get());
    // Closing the connection ends the pending exchange with a failure; otherwise the test would
    // sit out the full time-out.
    console->close();
    EXPECT_FALSE(pending.get());
}

// With a time-out far beyond the watchdog's, only a refused connect that fails at once returns
// in time.
TEST(RemoteConsoleLink, AnUnreachableConsoleFailsAtOnce) {
    // The temporary listener is destroyed at the end of this statement, which leaves a port number
    // where nobody listens any more.
    int port = loopback::Listener().port();
    RemoteConsoleLink link;
    link.configure(consoleAt(port, "", 3600000));
    auto request = makeRequest();
    testsupport::runWatched(
        [&] {
            EXPECT_FALSE(link.exchange(request.get()));
            EXPECT_FALSE(link.connect());
        },
        "a request to an unreachable console");
}

}  // namespace
