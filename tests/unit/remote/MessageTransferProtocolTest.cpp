// The framed message protocol against a raw peer: the bytes it writes, what it dispatches, the
// grant handshake, connection ends, and what a hostile peer can and cannot make it do.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include "ESocketException.h"
#include "LoopbackPeer.h"
#include "RecordingProtocol.h"
#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;
using loopback::frame;
using Received = RecordingProtocol::Received;

constexpr auto kPrompt = 5s;  // generous bound for what must happen at once
// Far longer than kPrompt, so a send that returns within five seconds cannot have been released by
// its grant time-out.
constexpr int kLongGrantMs = 60000;

ProtocolSettings withGrantTimeout(int grantTimeoutMs) {
    ProtocolSettings settings;
    settings.grantTimeoutMs = grantTimeoutMs;
    return settings;
}

// A message limit short enough for a test to see it pass.
ProtocolSettings withShortMessageLimit() {
    ProtocolSettings settings;
    settings.messageTimeoutMs = 300;
    return settings;
}

// The protocol as a client of a raw peer.
struct ClientEnd {
    explicit ClientEnd(const ProtocolSettings& settings = {}) : protocol(settings) {
        // The connection completes in the listener's queue before anyone accepts it, so one thread
        // can connect first and accept afterwards.
        protocol.connect("127.0.0.1", listener.port());
        peer = listener.accept();
    }
    // Declared before the protocol because members are built in order: the listener must have its
    // port before the constructor body connects to it. It is also destroyed last.
    loopback::Listener listener;
    RecordingProtocol protocol;
    std::unique_ptr<loopback::Connection> peer;
};

// The protocol as a server of raw peers.
struct ServerEnd {
    explicit ServerEnd(const ProtocolSettings& settings = {},
                       RecordingProtocol::Reaction reaction = {})
        : protocol(settings, std::move(reaction)) {
        // Port 0 lets the system pick a free port, so tests do not collide. Peers must therefore
        // ask listeningPort() for the real number.
        protocol.listen("127.0.0.1", 0);
    }
    std::unique_ptr<loopback::Connection> connect() {
        return loopback::connectTo(protocol.listeningPort());
    }
    RecordingProtocol protocol;
};

struct SendCase {
    const char* name;
    MessageKind kind;
    std::string expectedHeader;
};

class SentBytes : public ::testing::TestWithParam<SendCase> {};

// The caller's header holds a stale bodyLength of 999 and its keys are set out of order. The bytes
// on the wire must show the real length, the line belonging to the message kind, and the keys
// sorted.
TEST_P(SentBytes, AreHeaderLinesInKeyOrderThenTheBody) {
    ClientEnd end;
    ASSERT_TRUE(end.peer);
    MessageHeader header;
    header.set("zeta", "last");
    header.set("bodyLength", "999");
    header.set("command", "IOCTL");
    // The length is given explicitly because the body holds a NUL, at which a plain C string would
    // end. The bytes are a, NUL, CR, LF, CR, LF and b, seven in all.
    const std::string body("a\0\r\n\r\nb", 7);
    // The demanding kind blocks until its grant arrives, so the send runs on another thread while
    // this one plays the peer. The future is declared after the header and body it refers to and
    // is destroyed before them.
    auto sent = std::async(std::launch::async,
                           [&] { return end.protocol.sendMessage(header, body, GetParam().kind); });
    // The 4 is the blank-line terminator between the header lines and the body.
    auto bytes = end.peer->readExactly(GetParam().expectedHeader.size() + 4 + body.size());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, frame(GetParam().expectedHeader, body));
    if (GetParam().kind == MessageKind::DemandsReply) {
        end.peer->sendAll(frame("grantReply=true"));
    }
    EXPECT_TRUE(sent.get());
    EXPECT_EQ(header.get("bodyLength"), "7") << "the caller's header is updated in place";
}

// The kinds differ by one header line at most: DemandsReply adds demandsReply=true and GrantsReply
// adds grantReply=true, each at its sorted place. The value 7 adds neither and is sent exactly
// like Plain.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SentBytes,
    ::testing::Values(SendCase{"Plain", MessageKind::Plain,
                               "bodyLength=7\r\ncommand=IOCTL\r\nzeta=last"},
                      SendCase{"DemandsReply", MessageKind::DemandsReply,
                               "bodyLength=7\r\ncommand=IOCTL\r\ndemandsReply=true\r\nzeta=last"},
                      SendCase{"GrantsReply", MessageKind::GrantsReply,
                               "bodyLength=7\r\ncommand=IOCTL\r\ngrantReply=true\r\nzeta=last"},
                      SendCase{"OtherValueIsPlain", static_cast<MessageKind>(7),
                               "bodyLength=7\r\ncommand=IOCTL\r\nzeta=last"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MessageTransferProtocol, AnEmptyBodyIsSentAsLengthZero) {
    ClientEnd end;
    MessageHeader header;
    end.protocol.sendMessage(header, "", MessageKind::Plain);
    // The header line has 12 bytes and the terminator 4. The length is written even for an empty
    // body.
    EXPECT_EQ(end.peer->readExactly(16), std::optional<std::string>("bodyLength=0\r\n\r\n"));
}

TEST(MessageTransferProtocol, MessagesArrivingTogetherOrInPiecesAreDispatchedOnceEachInOrder) {
    ClientEnd end;
    // One write carries three messages: one with a body, one without a length line and one with
    // length zero. The last two must both end at their blank line, or the next header would be
    // taken for a body.
    ASSERT_TRUE(end.peer->sendAll(frame("bodyLength=2\r\nn=1", "ab") + frame("n=2") +
                                  frame("bodyLength=0\r\nn=3")));
    const std::string trickled = frame("bodyLength=3\r\nn=4", "xyz");
    // The loop stops one byte short, so the fourth message stays incomplete until its final 'z' is
    // sent below.
    for (size_t at = 0; at + 1 < trickled.size(); ++at) {
        ASSERT_TRUE(end.peer->sendAll(trickled.substr(at, 1)));
    }
    // Waiting for at least three, then checking for exactly three, makes a fourth message
    // dispatched too early show up as a clear failure.
    ASSERT_TRUE(testsupport::waitUntil([&] { return end.protocol.receivedCount() >= 3; }));
    EXPECT_EQ(end.protocol.receivedCount(), 3u) << "the trickled message lacks its last byte";
    ASSERT_TRUE(end.peer->sendAll(trickled.substr(trickled.size() - 1)));
    ASSERT_TRUE(testsupport::waitUntil([&] { return end.protocol.receivedCount() == 4; }));
    EXPECT_EQ(end.protocol.received(), (std::vector<Received>{{"bodyLength=2\r\nn=1", "ab"},
                                                              {"n=2", ""},
                                                              {"bodyLength=0\r\nn=3", ""},
                                                              {"bodyLength=3\r\nn=4", "xyz"}}));
}

TEST(MessageTransferProtocol, ADemandingSendReturnsOnlyAfterTheGrantWasHandled) {
    ClientEnd end(withGrantTimeout(kLongGrantMs));
    std::atomic<bool> returned{false};
    auto sent = std::async(std::launch::async, [&] {
        MessageHeader header;
        bool granted = end.protocol.sendMessage(header, "", MessageKind::DemandsReply);
        returned = true;
        return granted;
    });
    // Reading the demand first makes sure it is on the wire, so both answers arrive after the send
    // was made.
    ASSERT_TRUE(end.peer->readMessage());
    end.peer->sendAll(frame("reply=without grant"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return end.protocol.receivedCount() == 1; }));
    EXPECT_FALSE(returned) << "a reply without the grant releases nobody";
    end.peer->sendAll(frame("grantReply=true\r\nreply=granted"));
    ASSERT_EQ(sent.wait_for(kPrompt), std::future_status::ready);
    EXPECT_TRUE(sent.get());
    // The worker hands the granting message to onMessage() before it releases the sender. A caller
    // can therefore rely on the reply having been processed once sendMessage() returns true.
    EXPECT_EQ(end.protocol.receivedCount(), 2u)
        << "the granting message was handled before the return";
}

TEST(MessageTransferProtocol, AGrantThatArrivedEarlierReleasesTheNextDemandAtOnce) {
    ClientEnd end(withGrantTimeout(kLongGrantMs));
    // The grant comes before anything demanded it. It must be remembered: if it were dropped, the
    // demand below would wait out its 60 seconds and miss the five-second check.
    end.peer->sendAll(frame("grantReply=true"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return end.protocol.receivedCount() == 1; }));
    auto sent = std::async(std::launch::async, [&] {
        MessageHeader header;
        return end.protocol.sendMessage(header, "", MessageKind::DemandsReply);
    });
    ASSERT_EQ(sent.wait_for(kPrompt), std::future_status::ready);
    EXPECT_TRUE(sent.get());
}

TEST(MessageTransferProtocol, OnlyTheExactValueTrueGrants) {
    ClientEnd end(withGrantTimeout(200));
    // The value is compared with case and blanks intact, as the header parser keeps them. Both
    // near misses are dispatched as ordinary messages, but the demand that follows still runs into
    // its 200 ms time-out.
    end.peer->sendAll(frame("grantReply=TRUE") + frame("grantReply= true"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return end.protocol.receivedCount() == 2; }));
    MessageHeader header;
    EXPECT_FALSE(end.protocol.sendMessage(header, "", MessageKind::DemandsReply));
}

TEST(MessageTransferProtocol, AGrantThatNeverComesEndsTheWaitAfterTheTimeOut) {
    ClientEnd end(withGrantTimeout(200));
    MessageHeader header;
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(end.protocol.sendMessage(header, "", MessageKind::DemandsReply));
    // Only the lower limit is checked, since a busy machine may return later than 200 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
}

TEST(MessageTransferProtocol, TheEndOfTheConnectionEndsAGrantWaitAtOnce) {
    ClientEnd end(withGrantTimeout(kLongGrantMs));
    auto sent = std::async(std::launch::async, [&] {
        MessageHeader header;
        return end.protocol.sendMessage(header, "", MessageKind::DemandsReply);
    });
    ASSERT_TRUE(end.peer->readMessage());
    end.peer->close();
    ASSERT_EQ(sent.wait_for(kPrompt), std::future_status::ready);
    EXPECT_FALSE(sent.get());
    // The sender may be released a moment before the worker reports the disconnect, so the count
    // is awaited and not read at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return end.protocol.disconnects == 1; }));
    EXPECT_FALSE(end.protocol.isConnected());
    MessageHeader header;
    // Starts as true so that the test passes only if the send returns false or raises. Which of
    // the two happens depends on whether the lost connection is noticed while writing or while
    // waiting for the grant.
    bool granted = true;
    try {
        granted = end.protocol.sendMessage(header, "", MessageKind::DemandsReply);
    } catch (const ESocketException&) {
        granted = false;  // the send itself may already fail
    }
    EXPECT_FALSE(granted) << "later demands fail at once too";
}

TEST(MessageTransferProtocol, AClientReportsTheDisconnectOnceAndItsWorkerEnds) {
    ClientEnd end;
    // Checked without waiting, so onConnect() must have run by the time the client end is set up.
    EXPECT_EQ(end.protocol.connects, 1);
    EXPECT_TRUE(end.protocol.isConnected());
    end.peer->close();
    ASSERT_TRUE(end.protocol.wait(5000));
    EXPECT_EQ(end.protocol.disconnects, 1);
    EXPECT_FALSE(end.protocol.isConnected());
}

TEST(MessageTransferProtocol, HangUpEndsTheConnectionForBothEnds) {
    ClientEnd end;
    // Closing from this side is reported through onDisconnect() just like a close by the peer. A
    // stop() is not, as the stop test below checks.
    end.protocol.hangUp();
    EXPECT_TRUE(end.peer->seesClose());
    ASSERT_TRUE(end.protocol.wait(5000));
    EXPECT_EQ(end.protocol.disconnects, 1);
}

TEST(MessageTransferProtocol, SendingBeforeAnyConnectionRaises) {
    RecordingProtocol protocol;
    MessageHeader header;
    try {
        protocol.sendMessage(header, "", MessageKind::Plain);
        FAIL() << "no exception";
    } catch (const ESocketException& error) {
        // ENOTCONN is taken by name because its number differs between platforms. The text must
        // also name the failed operation, "send".
        EXPECT_EQ(std::string(error.what()),
                  "Socket error " + std::to_string(ENOTCONN) + "\nFrom send");
    }
    protocol.stop(true, 0);  // never started: end its waiting worker now
}

TEST(MessageTransferProtocol, AServerServesPeersOneAfterAnotherAndReportsEachEnd) {
    // The reaction answers from the worker itself. It uses GrantsReply, which does not wait for a
    // grant; a demanding send here would hold up the thread that has to read that grant.
    ServerEnd server(ProtocolSettings{},
                     [](RecordingProtocol& self, const MessageHeader& header, const std::string&) {
                         MessageHeader answer;
                         answer.set("echo", header.get("n"));
                         self.sendMessage(answer, "", MessageKind::GrantsReply);
                     });
    // getPort() keeps the port that was asked for, while listeningPort() tells the one the system
    // assigned.
    EXPECT_EQ(server.protocol.getPort(), 0);
    EXPECT_NE(server.protocol.listeningPort(), 0);
    for (int peerNumber = 1; peerNumber <= 2; ++peerNumber) {
        auto peer = server.connect();
        ASSERT_TRUE(peer);
        peer->sendAll(frame("n=" + std::to_string(peerNumber)));
        auto answer = peer->readMessage();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->headerText,
                  "bodyLength=0\r\necho=" + std::to_string(peerNumber) + "\r\ngrantReply=true");
        peer->close();
        // The server takes one peer at a time, so the end of this one is awaited before the next
        // connects. The counter must equal the peer's number, which also shows that each end is
        // reported once.
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return server.protocol.disconnects == peerNumber; }));
    }
    EXPECT_EQ(server.protocol.connects, 2);
}

TEST(MessageTransferProtocol, StopIsNoticedWithinThePollPeriodAndTheWorkerEndsItself) {
    ServerEnd server;
    auto peer = server.connect();
    // Waiting for the connect puts the worker in the middle of serving a peer, so the stop has to
    // interrupt a live connection and not just an idle listener.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.protocol.connects == 1; }));
    server.protocol.stop(true, 4 * MessageTransferProtocol::kPollPeriodMs);
    // A wait of 0 ms succeeds only if the worker had already ended when stop() returned, within
    // four poll periods.
    EXPECT_TRUE(server.protocol.wait(0));
    auto exits = server.protocol.exitThreads();
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_NE(exits[0], std::this_thread::get_id()) << "ended by itself, not terminated";
    EXPECT_TRUE(peer->seesClose()) << "the served connection is closed";
    EXPECT_EQ(server.protocol.disconnects, 0) << "a stop is not the peer's close";
}

// Hostile peers against a server: each costs one closed connection, and the next peer is served.
struct HostileCase {
    const char* name;
    std::function<void(loopback::Connection&)> behave;
    bool serverCloses;  // false: the peer itself goes away
};

// Gives up at the first failed send, which is how the peer learns that the server has closed the
// connection.
void sendSlowly(loopback::Connection& peer, const std::string& bytes,
                std::chrono::milliseconds pause) {
    for (char c : bytes) {
        if (!peer.sendAll(std::string(1, c))) {
            return;
        }
        std::this_thread::sleep_for(pause);  // the hostile pace itself, not a wait for a condition
    }
}

class HostilePeer : public ::testing::TestWithParam<HostileCase> {};

// The hostile end lives in an inner scope and is gone before the disconnect is awaited. The server
// must then have counted one disconnect and dispatched nothing, and must serve a well-behaved peer
// on the same listener.
TEST_P(HostilePeer, CostsOneConnectionAndNothingElse) {
    ServerEnd server(withShortMessageLimit());
    {
        auto hostile = server.connect();
        ASSERT_TRUE(hostile);
        GetParam().behave(*hostile);
        if (GetParam().serverCloses) {
            EXPECT_TRUE(hostile->seesClose(10s));
        }
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.protocol.disconnects == 1; }));
    EXPECT_EQ(server.protocol.receivedCount(), 0u);
    auto good = server.connect();
    ASSERT_TRUE(good);
    good->sendAll(frame("bodyLength=2\r\nok=1", "hi"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.protocol.receivedCount() == 1; }));
    EXPECT_EQ(server.protocol.received()[0], (Received{"bodyLength=2\r\nok=1", "hi"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostilePeer,
    ::testing::Values(
        // It held the only serving slot for as long as it liked.
        HostileCase{"SendsNothing", [](auto&) {}, true},
        HostileCase{"HugeBodyLength",
                    [](auto& peer) { peer.sendAll(frame("bodyLength=2000000000")); }, true},
        HostileCase{"NegativeBodyLength", [](auto& peer) { peer.sendAll(frame("bodyLength=-5")); },
                    true},
        HostileCase{"HeaderThatNeverEnds",
                    [](auto& peer) {
                        // The server closes long before 10000 lines are through, and the failing
                        // send then ends the loop.
                        for (int i = 0;
                             i < 10000 && peer.sendAll("k" + std::to_string(i) + "=v\r\n"); ++i) {
                        }
                    },
                    true},
        HostileCase{"LineThatNeverEnds", [](auto& peer) { peer.sendAll(std::string(20000, 'x')); },
                    true},
        HostileCase{"AByteAtATime",
                    [](auto& peer) {
                        // 13 header bytes, 4 of terminator and 64 of body make 81 bytes, about
                        // four seconds at 50 ms each. Each gap is well below the 300 ms limit, so
                        // the limit has to cover the whole message and not the pause between
                        // bytes.
                        sendSlowly(peer, frame("bodyLength=64", std::string(64, 'b')), 50ms);
                    },
                    true},
        HostileCase{"VanishesMidBody",
                    [](auto& peer) {
                        // Ten of the thousand announced body bytes arrive. The unfinished message
                        // must be discarded, not dispatched with a short body.
                        peer.sendAll(frame("bodyLength=1000", std::string(10, 'b')));
                        peer.close();
                    },
                    false},
        HostileCase{"ResetsTheConnection",
                    [](auto& peer) {
                        peer.sendAll(frame("bodyLength=1000", std::string(10, 'b')));
                        // A reset makes the server's read fail instead of ending normally, yet it
                        // must count as one disconnect like any other end.
                        peer.resetConnection();
                    },
                    false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// An over-long header line closes the connection when it arrives, not when the message limit
// runs out (here far beyond the wait), whether its line has ended and however.
TEST(MessageTransferProtocol, AnOverlongHeaderLineIsClosedAtOnceWhateverEndsIt) {
    ProtocolSettings settings;
    settings.messageTimeoutMs = 600000;
    ServerEnd server(settings);
    const std::string longLine = "k=" + std::string(9000, 'v');
    // The four endings are no line end, CR LF, a lone LF, and CR LF followed by another line. Each
    // peer must be closed before the server can turn to the next, so one connection left open
    // would also fail the later rounds.
    for (const char* ending : {"", "\r\n", "\n", "\r\nnext=1\r\n"}) {
        auto peer = server.connect();
        ASSERT_TRUE(peer);
        peer->sendAll(longLine + ending);
        EXPECT_TRUE(peer->seesClose(kPrompt)) << "ending " << testing::PrintToString(ending);
    }
    EXPECT_EQ(server.protocol.receivedCount(), 0u);
}

// The server's limit counts from the acceptance and from each completed message: a peer that
// keeps completing messages stays, and is closed once it falls silent. A client is never
// closed for its server's silence.
TEST(MessageTransferProtocol, APeerMustCompleteAMessageWithinTheLimitOfItsLastOne) {
    ServerEnd server(withShortMessageLimit());
    auto peer = server.connect();
    ASSERT_TRUE(peer);
    // Eight messages at 100 ms take about 800 ms, more than twice the 300 ms limit. The connection
    // survives only if each completed message restarts the clock.
    for (int n = 0; n < 8; ++n) {
        ASSERT_TRUE(peer->sendAll(frame("n=" + std::to_string(n))));
        std::this_thread::sleep_for(100ms);  // the peer's pace, well within the limit
    }
    EXPECT_EQ(server.protocol.receivedCount(), 8u);
    EXPECT_EQ(server.protocol.disconnects, 0) << "closed while it kept sending";
    EXPECT_TRUE(peer->seesClose(kPrompt));
    EXPECT_EQ(server.protocol.receivedCount(), 8u);
}

TEST(MessageTransferProtocol, AClientIsNotClosedForItsServersSilence) {
    ClientEnd client(withShortMessageLimit());
    ASSERT_TRUE(client.peer);
    // The wait is expected to run out: 1500 ms is five times the message limit, and the client
    // must still be connected at the end.
    EXPECT_FALSE(testsupport::waitUntil([&] { return !client.protocol.isConnected(); }, 1500ms));
    EXPECT_EQ(client.protocol.disconnects, 0);
}

}  // namespace
