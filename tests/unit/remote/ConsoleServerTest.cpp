// The console end: what it answers, whom it refuses, and its command line.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ConsoleOptions.h"
#include "ConsoleServer.h"
#include "LoopbackPeer.h"
#include "TestSupport.h"
#include "TokenMatcher.h"

namespace {

using loopback::frame;

// Runs a real ConsoleServer whose two callbacks record what reaches the adapter. The server is
// declared last, so the counters, mutex and list that its callbacks use are built before it and
// destroyed after it.
struct ConsoleFixture {
    explicit ConsoleFixture(std::optional<std::string> token = std::nullopt,
                            size_t maxPeers = ConsoleServer::kDefaultMaxPeers)
        : server(
              [this](OidRequest& request) {
                  // Two requests on the adapter at once would be a fault of the console.
                  EXPECT_EQ(running.fetch_add(1), 0);
                  // The count goes up before the reply can be sent, so a test that has read the
                  // reply may check it at once.
                  executed++;
                  request.status = MIVO_STATUS_ACCEPTED;
                  running--;
                  return MIVO_OK;
              },
              [this](const std::string& name) {
                  std::lock_guard<std::mutex> lock(namesMutex);
                  names.push_back(name);
                  // An empty name stands for a CONNECT that names no adapter, and it opens like
                  // "Known" does.
                  return name.empty() || name == "Known" ? MIVO_OK : MIVO_ERR_NO_ADAPTER;
              },
              token ? std::optional<TokenMatcher>(std::in_place, *token) : std::nullopt,
              [](const std::string&) {}, ProtocolSettings{}, maxPeers) {
        // Port 0 lets the system pick a free port, so test runs don't collide; connect() asks the
        // server which one it got.
        server.listen("127.0.0.1", 0);
    }
    ~ConsoleFixture() { server.stop(true, 5000); }
    std::unique_ptr<loopback::Connection> connect() {
        return loopback::connectTo(server.listeningPort());
    }

    std::atomic<int> executed{0};
    std::atomic<int> running{0};
    std::mutex namesMutex;
    std::vector<std::string> names;
    ConsoleServer server;
};

// Builds the body of an IOCTL message: a zeroed record with the code copied over its first bytes,
// which relies on code being the first field of OidRequest. The headers in these tests announce
// 15376 bytes, so that literal has to change together with the size of the record.
std::string record(uint32_t code) {
    std::string bytes(sizeof(OidRequest), '\0');
    std::memcpy(bytes.data(), &code, sizeof code);
    return bytes;
}

// Follows one request through the server and back: code 0x80 must return untouched, while the
// status must be the one the fixture's callback put into the record.
TEST(ConsoleServer, AnswersAnIoctlWithTheRecordTheResultAndTheGrant) {
    ConsoleFixture console;
    auto peer = console.connect();
    peer->sendAll(frame("bodyLength=15376\r\ncommand=IOCTL\r\ndemandsReply=true", record(0x80)));
    auto reply = peer->readMessage();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->headerText,
              "bodyLength=15376\r\ngrantReply=true\r\nreply=IOCTL_REPLY\r\nresult=0");
    OidRequest answered{};
    ASSERT_EQ(reply->body.size(), sizeof answered);
    std::memcpy(&answered, reply->body.data(), sizeof answered);
    EXPECT_EQ(answered.code, 0x80u);
    EXPECT_EQ(answered.status, MIVO_STATUS_ACCEPTED);
}

// All cases share one connection, so a refused CONNECT must leave the peer connected for the next.
// The last two names, one with a tab inside and one of 256 characters, are answered with the same
// error as "Nope" but without a call to the callback. That is why six messages leave four names.
TEST(ConsoleServer, OpensTheNamedAdapterForAConnect) {
    ConsoleFixture console;
    auto peer = console.connect();
    struct Case {
        std::string adapterLine;
        int result;
    } cases[] = {{"", MIVO_OK},
                 {"\r\nadapter=", MIVO_OK},
                 {"\r\nadapter=Known", MIVO_OK},
                 {"\r\nadapter=Nope", MIVO_ERR_NO_ADAPTER},
                 {"\r\nadapter=Kn\town", MIVO_ERR_NO_ADAPTER},
                 {"\r\nadapter=" + std::string(256, 'n'), MIVO_ERR_NO_ADAPTER}};
    for (const auto& c : cases) {
        peer->sendAll(frame("command=CONNECT\r\ndemandsReply=true" + c.adapterLine));
        auto reply = peer->readMessage();
        ASSERT_TRUE(reply) << c.adapterLine;
        EXPECT_EQ(reply->headerText,
                  "bodyLength=0\r\ngrantReply=true\r\nreply=CONNECT_REPLY\r\nresult=" +
                      std::to_string(c.result))
            << c.adapterLine;
    }
    // The callback fills the list under this mutex, so the test takes it to read.
    std::lock_guard<std::mutex> lock(console.namesMutex);
    EXPECT_EQ(console.names, (std::vector<std::string>{"", "", "Known", "Nope"}))
        << "an unusable name never reaches the adapter";
}

TEST(ConsoleServer, GrantsWhatItCannotRunSoThatNoSenderIsLeftWaiting) {
    ConsoleFixture console;
    auto peer = console.connect();
    // The body has the three bytes the header announces, so the framing is sound and it is the
    // record that is too short to run.
    peer->sendAll(frame("bodyLength=3\r\ncommand=IOCTL\r\ndemandsReply=true", "abc"));
    auto shortRecord = peer->readMessage();
    ASSERT_TRUE(shortRecord);
    EXPECT_EQ(shortRecord->headerText, "bodyLength=0\r\ngrantReply=true\r\nresult=21");
    // An unknown command that demands a reply gets the same bare grant as the short record: no
    // reply line and no body.
    peer->sendAll(frame("command=PING") + frame("command=PING\r\ndemandsReply=true"));
    auto unknown = peer->readMessage();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->headerText, "bodyLength=0\r\ngrantReply=true\r\nresult=21")
        << "one answer: the plain message got none";
    EXPECT_EQ(console.executed, 0);
}

// The three refused headers carry a wrong token, none at all, and the right one with a character
// added, which a comparison by prefix would let through.
TEST(ConsoleServer, DisconnectsAPeerWithoutTheRightTokenAndServesTheNext) {
    ConsoleFixture console("s3cret");
    for (std::string header :
         {"command=IOCTL\r\ntoken=wrong", "command=IOCTL", "command=IOCTL\r\ntoken=s3cret2"}) {
        auto peer = console.connect();
        // Both messages go out together, so the good one may already have arrived when the server
        // refuses the first. It must still not run.
        peer->sendAll(frame("bodyLength=15376\r\n" + header, record(0x80)) +
                      frame("bodyLength=15376\r\ncommand=IOCTL\r\ntoken=s3cret", record(0x80)));
        EXPECT_TRUE(peer->seesClose()) << header;
    }
    EXPECT_EQ(console.executed, 0)
        << "nothing a refused peer sent ran, not even a later good message";
    auto good = console.connect();
    // This header has no demandsReply line, yet the test waits for the reply: once that is here
    // the callback has run and the count can be compared.
    good->sendAll(frame("bodyLength=15376\r\ncommand=IOCTL\r\ntoken=s3cret", record(0x80)));
    ASSERT_TRUE(good->readMessage());
    EXPECT_EQ(console.executed, 1);
}

// Has no token line, so it suits the fixtures built without a token.
const std::string kIoctl =
    frame("bodyLength=15376\r\ncommand=IOCTL\r\ndemandsReply=true", record(0x80));

TEST(ConsoleServer, ServesPeersAtOnceWhileOthersStallOrHammer) {
    ConsoleFixture console;
    // Held open all along: one that never sends, one stopped inside a message.
    auto silent = console.connect();
    auto stalled = console.connect();
    // The header promises 15376 bytes and seven follow, which leaves the server inside the body of
    // this message for the rest of the test.
    ASSERT_TRUE(stalled->sendAll("bodyLength=15376\r\ncommand=IOCTL\r\n\r\npartial"));
    std::vector<std::unique_ptr<loopback::Connection>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(console.connect());
    }
    constexpr int kRounds = 20;
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    for (auto& peer : peers) {
        // Each thread gets its own copy of the pointer, while the vector keeps the connections
        // alive until after the joins. A thread whose exchange fails just returns, and the missing
        // answers then show in the total of 3 * 20 = 60.
        threads.emplace_back([&, connection = peer.get()] {
            for (int round = 0; round < kRounds; ++round) {
                if (!connection->sendAll(kIoctl) || !connection->readMessage()) {
                    return;
                }
                answered++;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(answered, 3 * kRounds);
    EXPECT_EQ(console.executed, 3 * kRounds);
    // A wait of zero looks just once at what has already arrived, so the check costs no time when
    // the connection is still open.
    EXPECT_FALSE(silent->seesClose(std::chrono::milliseconds(0))) << "still served";
}

// Sets the bound to two peers, fills both places, and checks that a third is closed and that a
// place is given out again once its peer leaves.
TEST(ConsoleServer, ClosesAPeerBeyondItsBoundAtOnceAndTakesOneWhenASlotFrees) {
    ConsoleFixture console(std::nullopt, 2);
    auto first = console.connect();
    auto second = console.connect();
    // A full exchange shows that the server has taken the peer in. A successful connect alone
    // doesn't, since the system completes it before the server accepts.
    ASSERT_TRUE(first->sendAll(kIoctl) && first->readMessage());
    ASSERT_TRUE(second->sendAll(kIoctl) && second->readMessage());
    // For the same reason the third connect itself succeeds, and the refusal shows as a close
    // afterwards.
    auto third = console.connect();
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->seesClose(std::chrono::milliseconds(2000)));
    first->close();
    std::unique_ptr<loopback::Connection> fourth;
    // The place frees only when the server notices that the first peer has gone, so an early try
    // may still be turned away. Each try opens a new connection and drops the one before.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        fourth = console.connect();
        return fourth->sendAll(kIoctl) && fourth->readMessage(std::chrono::milliseconds(1000));
    }));
    // The peer in the other place must have come through all this undisturbed.
    EXPECT_TRUE(second->sendAll(kIoctl) && second->readMessage());
}

TEST(TokenMatcher, MatchesOnlyTheSameBytes) {
    TokenMatcher matcher("s3cret");
    EXPECT_TRUE(matcher.matches("s3cret"));
    for (const char* other : {"", "s3cre", "s3cret ", "S3cret"}) {
        EXPECT_FALSE(matcher.matches(other)) << other;
    }
    // The length of 7 keeps the zero byte in the string. A comparison that stopped at the first
    // zero would wrongly match here.
    EXPECT_FALSE(matcher.matches(std::string("s3cret\0", 7)));
}

// One command line and what must come of it. Address, port and token are compared for valid cases
// only, so the refused ones carry fillers there.
struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool valid;
    std::string address;
    int port;
    std::optional<std::string> token;
};

class ConsoleCommandLine : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ConsoleCommandLine, IsReadOrRefused) {
    auto result = parseConsoleOptions(GetParam().arguments);
    // Stops the test on a mismatch, so the options below are not dereferenced when there are none.
    ASSERT_EQ(result.options.has_value(), GetParam().valid) << result.error;
    if (GetParam().valid) {
        EXPECT_EQ(result.options->listenAddress, GetParam().address);
        EXPECT_EQ(result.options->listenPort, GetParam().port);
        EXPECT_EQ(result.options->token, GetParam().token);
    } else {
        EXPECT_FALSE(result.error.empty());
    }
}

// The edges of the port are covered from both sides: 0 is accepted and 65536, one above the
// largest 16-bit number, is refused. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleCommandLine,
    ::testing::Values(
        OptionsCase{"Defaults", {}, true, "127.0.0.1", 5150, std::nullopt},
        OptionsCase{"ListenAndToken",
                    {"--listen", "10.1.2.3:7000", "--token", "t"},
                    true,
                    "10.1.2.3",
                    7000,
                    "t"},
        OptionsCase{"PortZero", {"--listen", "127.0.0.1:0"}, true, "127.0.0.1", 0, std::nullopt},
        OptionsCase{"NoPort", {"--listen", "127.0.0.1"}, false, "", 0, std::nullopt},
        OptionsCase{"PortTooLarge", {"--listen", "127.0.0.1:65536"}, false, "", 0, std::nullopt},
        OptionsCase{
            "NameInsteadOfAddress", {"--listen", "localhost:5150"}, false, "", 0, std::nullopt},
        OptionsCase{"MissingValue", {"--token"}, false, "", 0, std::nullopt},
        OptionsCase{"EmptyToken", {"--token", ""}, false, "", 0, std::nullopt},
        OptionsCase{
            "BothTokenForms", {"--token", "a", "--token-file", "f"}, false, "", 0, std::nullopt},
        OptionsCase{"Unknown", {"--verbose"}, false, "", 0, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ConsoleOptions, LoopbackIsTheWhole127Network) {
    EXPECT_TRUE(isLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(isLoopbackAddress("127.255.0.9"));
    EXPECT_FALSE(isLoopbackAddress("0.0.0.0"));
    EXPECT_FALSE(isLoopbackAddress("128.0.0.1"));
    EXPECT_FALSE(isLoopbackAddress("junk"));
}

TEST(ConsoleOptions, TheTokenFileGivesItsFirstLine) {
    testsupport::TempDir dir;
    // Mode "wb" empties the file first, so each content replaces the last, and it writes the line
    // ends byte for byte.
    auto write = [&](const std::string& content) {
        FILE* file = std::fopen(dir.file("token").c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    };
    std::string error;
    // The carriage return belongs to the line end and must not become part of the token.
    write("abc\r\nignored\n");
    EXPECT_EQ(readTokenFile(dir.file("token"), error), std::optional<std::string>("abc"));
    // An empty first line is an error; the reader must not go on to the second.
    write("\nsecond line only\n");
    EXPECT_EQ(readTokenFile(dir.file("token"), error), std::nullopt);
    EXPECT_FALSE(error.empty());
    // A first line of 5000 characters is refused as a whole, not cut to a shorter token.
    write(std::string(5000, 'x'));
    EXPECT_EQ(readTokenFile(dir.file("token"), error), std::nullopt);
    EXPECT_EQ(readTokenFile(dir.file("missing"), error), std::nullopt);
}

}  // namespace
