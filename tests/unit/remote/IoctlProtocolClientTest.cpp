// The IOCTL client against a scripted console: the command it sends, how the reply lands in the
// caller's record, and how a request ends when the console misbehaves.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>

#include "LoopbackPeer.h"
#include "TestSupport.h"
#include "ioctlprotocolclient.h"

namespace {

using namespace std::chrono_literals;
using loopback::frame;

constexpr size_t kRecordSize = sizeof(OidRequest);
// Bounds how long a test waits for a request to end. It is far below the default grant timeout of
// 60 seconds, so a request that ends only through that timeout fails the test.
constexpr auto kPrompt = 5s;

// Counts messages after the base class has dealt with them, so a test that sees the count rise
// knows the client is done with that message. The count is atomic because it is read on the test's
// thread.
class CountingClient : public CIoctlProtocolClient {
public:
    using CIoctlProtocolClient::CIoctlProtocolClient;
    // Stops the client while this class is still whole. Once this destructor has ended, the
    // counter is gone and onMessage no longer resolves to the override.
    ~CountingClient() override { stop(true, 5000); }
    std::atomic<int> messages{0};

protected:
    void onMessage(const MessageHeader& header, std::string_view body) override {
        CIoctlProtocolClient::onMessage(header, body);
        messages++;
    }
};

// The record inside a larger block, so that a write past its end shows.
struct GuardedRecord {
    OidRequest record;
    unsigned char guard[64];
};

// Fills the whole block with 0xEE before setting the fields, so the guard and any padding have
// known values and records can be compared byte by byte.
std::unique_ptr<GuardedRecord> makeRecord(uint8_t fill) {
    auto block = std::make_unique<GuardedRecord>();
    std::memset(block.get(), 0xEE, sizeof(GuardedRecord));
    block->record.code = 0x80;
    block->record.status = 0;
    std::memset(block->record.data, fill, sizeof block->record.data);
    return block;
}

std::string bytesOf(const OidRequest& record) {
    return std::string(reinterpret_cast<const char*>(&record), kRecordSize);
}

bool guardIntact(const GuardedRecord& block) {
    for (unsigned char byte : block.guard) {
        if (byte != 0xEE) {
            return false;
        }
    }
    return true;
}

// A connected pair: the client under test and the raw peer that plays the console. The listener is
// declared first because the client's connect needs its port; the connection then waits in the
// backlog until accept takes it.
struct Console {
    explicit Console(int grantTimeoutMs = 60000, std::string token = {})
        : client(settingsWith(grantTimeoutMs), std::move(token)) {
        client.connect("127.0.0.1", listener.port());
        peer = listener.accept();
    }
    static ProtocolSettings settingsWith(int grantTimeoutMs) {
        ProtocolSettings settings;
        settings.grantTimeoutMs = grantTimeoutMs;
        return settings;
    }
    // sendIoctlRequest blocks until the request ends, so it runs on its own thread while the test
    // plays the console. The record is captured by reference and must outlive the future. Tests
    // declare the future last: its destructor waits for the call, even when an ASSERT leaves the
    // test early.
    std::future<bool> request(OidRequest& record) {
        return std::async(std::launch::async, [&] { return client.sendIoctlRequest(&record); });
    }

    loopback::Listener listener;
    CountingClient client;
    std::unique_ptr<loopback::Connection> peer;
};

TEST(IoctlProtocolClient, SendsTheWholeRecordAsAnIoctlCommandAndTakesTheReply) {
    // With an empty token the command must have no token line at all, not an empty one.
    for (std::string token : {"", "s3cret"}) {
        Console console(60000, token);
        auto block = makeRecord(0x11);
        // Copied before the request starts, because the reply overwrites the record.
        const std::string sent = bytesOf(block->record);
        auto done = console.request(block->record);
        auto command = console.peer->readMessage();
        ASSERT_TRUE(command);
        EXPECT_EQ(command->headerText, "bodyLength=15376\r\ncommand=IOCTL\r\ndemandsReply=true" +
                                           (token.empty() ? "" : "\r\ntoken=" + token));
        EXPECT_EQ(command->body, sent);
        // The fill 0x22 differs from the 0x11 that was sent, so an unchanged record can't pass for
        // a received reply.
        auto answer = makeRecord(0x22);
        answer->record.status = MIVO_STATUS_ACCEPTED;
        console.peer->sendAll(
            frame("bodyLength=15376\r\ngrantReply=true\r\nreply=IOCTL_REPLY\r\nresult=0",
                  bytesOf(answer->record)));
        ASSERT_EQ(done.wait_for(kPrompt), std::future_status::ready);
        EXPECT_TRUE(done.get());
        EXPECT_EQ(bytesOf(block->record), bytesOf(answer->record));
        EXPECT_EQ(console.client.lastReplyHeader().get("result"), "0");
    }
}

// The value of overwritten is the smaller of the reply's size and the record's size.
struct ReplySizeCase {
    const char* name;
    size_t replyBytes;
    size_t overwritten;
};

class ReplySize : public ::testing::TestWithParam<ReplySizeCase> {};

// Checks the record in two parts around overwritten: reply bytes before it, old bytes from there
// on. In the "Shorter" case bytes 0 to 99 change and the rest stay. In "Longer" the 500 surplus
// bytes must not land anywhere, and the guard behind the record would show it if they did.
TEST_P(ReplySize, OverwritesFromTheStartAndNeverPastTheRecord) {
    Console console;
    auto block = makeRecord(0x11);
    const std::string before = bytesOf(block->record);
    auto done = console.request(block->record);
    ASSERT_TRUE(console.peer->readMessage());
    const std::string reply(GetParam().replyBytes, '\x5A');
    console.peer->sendAll(frame(
        "bodyLength=" + std::to_string(reply.size()) + "\r\ngrantReply=true\r\nreply=IOCTL_REPLY",
        reply));
    ASSERT_EQ(done.wait_for(kPrompt), std::future_status::ready);
    EXPECT_TRUE(done.get());
    const std::string after = bytesOf(block->record);
    EXPECT_EQ(after.substr(0, GetParam().overwritten), std::string(GetParam().overwritten, '\x5A'));
    EXPECT_EQ(after.substr(GetParam().overwritten), before.substr(GetParam().overwritten));
    EXPECT_TRUE(guardIntact(*block));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplySize,
                         ::testing::Values(ReplySizeCase{"Shorter", 100, 100},
                                           ReplySizeCase{"Exact", kRecordSize, kRecordSize},
                                           ReplySizeCase{"Longer", kRecordSize + 500, kRecordSize},
                                           ReplySizeCase{"Empty", 0, 0}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(IoctlProtocolClient, AReplyWithoutGrantCountsOnceALaterMessageGrants) {
    Console console;
    auto block = makeRecord(0x11);
    auto done = console.request(block->record);
    ASSERT_TRUE(console.peer->readMessage());
    console.peer->sendAll(frame("bodyLength=4\r\nreply=IOCTL_REPLY", "RPLY"));
    // Waiting for the count first makes the next check mean something: the client has handled the
    // reply and the request is still open.
    ASSERT_TRUE(testsupport::waitUntil([&] { return console.client.messages == 1; }));
    EXPECT_NE(done.wait_for(0s), std::future_status::ready);
    // This message has neither a reply nor a body; the grant alone ends the request, and the body
    // received earlier counts.
    console.peer->sendAll(frame("grantReply=true"));
    ASSERT_EQ(done.wait_for(kPrompt), std::future_status::ready);
    EXPECT_TRUE(done.get());
    EXPECT_EQ(bytesOf(block->record).substr(0, 4), "RPLY");
}

// True from sendIoctlRequest means that the console granted, not that the record was filled. Here
// the reply has another name, so its four bytes must not reach the record.
TEST(IoctlProtocolClient, AGrantWithoutReplyEndsTheRequestWithTheRecordUnchanged) {
    Console console;
    auto block = makeRecord(0x11);
    const std::string before = bytesOf(block->record);
    auto done = console.request(block->record);
    ASSERT_TRUE(console.peer->readMessage());
    console.peer->sendAll(frame("bodyLength=4\r\ngrantReply=true\r\nreply=SOMETHING_ELSE", "XXXX"));
    ASSERT_EQ(done.wait_for(kPrompt), std::future_status::ready);
    EXPECT_TRUE(done.get());
    EXPECT_EQ(bytesOf(block->record), before);
}

// The function is what the console does once it has read the command.
struct FailureCase {
    const char* name;
    std::function<void(loopback::Connection&)> console;
};

class FailedRequest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedRequest, ReportsFalseAndLeavesTheRecordAlone) {
    // The silent console is noticed through this 300 ms grant timeout, well inside the five
    // seconds the test waits.
    Console console(300);
    auto block = makeRecord(0x11);
    const std::string before = bytesOf(block->record);
    auto done = console.request(block->record);
    ASSERT_TRUE(console.peer->readMessage());
    GetParam().console(*console.peer);
    ASSERT_EQ(done.wait_for(kPrompt), std::future_status::ready);
    EXPECT_FALSE(done.get());
    EXPECT_EQ(bytesOf(block->record), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRequest,
    ::testing::Values(FailureCase{"ConsoleSilent", [](loopback::Connection&) {}},
                      FailureCase{"ConsoleCloses",
                                  [](loopback::Connection& peer) { peer.close(); }},
                      FailureCase{"ConsoleSendsAHugeBody",
                                  [](loopback::Connection& peer) {
                                      // Announces 900,000,000 bytes and sends none of them. The
                                      // request must fail whether the client rejects the number or
                                      // runs into its timeout.
                                      peer.sendAll(
                                          frame("bodyLength=900000000\r\nreply=IOCTL_REPLY"));
                                  }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(IoctlProtocolClient, AReplyArrivingAfterTheRequestGaveUpTouchesNothing) {
    Console console(200);
    auto block = makeRecord(0x11);
    const std::string before = bytesOf(block->record);
    // Called on the test's own thread, as nobody answers and the call returns after the 200 ms
    // timeout. The command is still waiting in the socket and is read afterwards.
    EXPECT_FALSE(console.client.sendIoctlRequest(&block->record));
    ASSERT_TRUE(console.peer->readMessage());
    console.peer->sendAll(frame("bodyLength=15376\r\ngrantReply=true\r\nreply=IOCTL_REPLY",
                                std::string(kRecordSize, 'L')));
    // The record is compared only after the client has handled the late reply; an earlier look
    // would prove nothing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return console.client.messages == 1; }));
    EXPECT_EQ(bytesOf(block->record), before);
    EXPECT_TRUE(console.client.lastReplyHeader().empty());
}

}  // namespace
