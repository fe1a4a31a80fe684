// The socket wrappers: readiness waits, name look-up rules, connect, bind, accept and the texts
// of their failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <memory>

#include "ClientSocket.h"
#include "ESocketException.h"
#include "LoopbackPeer.h"
#include "ScriptedResolver.h"
#include "ServerSocket.h"

namespace {

// Turns the outcome into text so that a test can compare code and step in one go. Only
// ESocketException is caught; another exception type passes through and fails the test.
std::string failureText(const std::function<void()>& action) {
    try {
        action();
    } catch (const ESocketException& error) {
        return error.what();
    }
    return "(no exception)";
}

int freePort() {
    loopback::Listener listener;
    return listener.port();  // closed again at once: nobody listens there
}

// Both ends of one loopback connection, made on a single thread. That works because the system
// completes a connect against a listening socket and queues it, so accept can follow afterwards.
struct ConnectedPair {
    loopback::Listener listener;
    ClientSocket client;
    std::unique_ptr<loopback::Connection> peer;

    ConnectedPair() {
        client.connect("127.0.0.1", listener.port());
        peer = listener.accept();
    }
};

// The time-outs tried here are -2, which is refused, 0, which polls, -1, which waits without
// limit, and a positive limit in milliseconds.
TEST(Socket, WaitForDataFollowsItsTimeOutRules) {
    ConnectedPair pair;
    ASSERT_TRUE(pair.peer);
    EXPECT_EQ(failureText([&] { pair.client.waitForData(-2); }),
              "Socket error " + std::to_string(EINVAL) + "\nFrom waitForData - invalid argument");
    EXPECT_FALSE(pair.client.waitForData(0)) << "nothing pending: a poll returns at once";
    // The unlimited wait runs on its own thread because it would otherwise block the sendAll that
    // ends it. The result is the same whether the byte arrives before or after the wait begins.
    auto blocked = std::async(std::launch::async, [&] { return pair.client.waitForData(-1); });
    ASSERT_TRUE(pair.peer->sendAll("x"));
    EXPECT_TRUE(blocked.get());
    char byte = 0;
    // Takes the pending byte away; if it stayed, the wait after the close would succeed because of
    // it and prove nothing about the close.
    EXPECT_EQ(pair.client.recv(&byte, 1), 1u);
    pair.peer->close();
    EXPECT_TRUE(pair.client.waitForData(5000)) << "the peer's close makes it readable";
    // Zero bytes is how a stream socket reports that the peer has closed in an orderly way.
    EXPECT_EQ(pair.client.recv(&byte, 1), 0u);
}

// The whole text is compared, so adding the host or port to the message would break this test.
TEST(Socket, AFailedConnectCarriesTheCodeAndTheStepAndNothingElse) {
    ClientSocket client;
    EXPECT_EQ(failureText([&] { client.connect("127.0.0.1", freePort()); }),
              "Socket error " + std::to_string(ECONNREFUSED) + "\nFrom connect() failed");
}

// `expectedQuestion` is the one entry the resolver must have recorded, and `expectedHost` is what
// the client reports afterwards, also when the connect fails.
struct ResolutionCase {
    const char* name;
    std::string host;
    std::string expectedQuestion;
    std::string expectedHost;
    bool connects;
};

class HostResolution : public ::testing::TestWithParam<ResolutionCase> {};

// A host that begins with a digit is treated as an address and looked up in reverse; other hosts
// are looked up by name. Comparing with a list of one element also shows that no second kind of
// look-up is tried as a fallback.
TEST_P(HostResolution, FollowsTheFirstCharacterRule) {
    auto resolver = std::make_shared<ScriptedResolver>();
    // The entry's own name differs from the name asked for, which shows that host() reports the
    // resolver's answer and not the caller's text.
    resolver->names["consolehost"] = {"console.example", ScriptedResolver::dotted("127.0.0.1")};
    resolver->addresses[ScriptedResolver::dotted("127.0.0.1")] = {
        "loopback.example", ScriptedResolver::dotted("127.0.0.1")};
    loopback::Listener listener;
    ClientSocket client(resolver);
    std::string failure = failureText([&] { client.connect(GetParam().host, listener.port()); });
    EXPECT_EQ(resolver->questions(), std::vector<std::string>{GetParam().expectedQuestion});
    EXPECT_EQ(client.host(), GetParam().expectedHost);
    if (GetParam().connects) {
        EXPECT_EQ(failure, "(no exception)");
        EXPECT_NE(listener.accept(), nullptr);
        EXPECT_NE(client.port(), listener.port()) << "the local port is read back";
    } else {
        EXPECT_EQ(failure,
                  "Socket error " + std::to_string(EADDRNOTAVAIL) + "\nFrom connect() failed");
    }
}

// "1consolehost" starts with a digit but is no address, so the conversion gives the all-ones value
// that prints as 255.255.255.255. In the last case the 11 characters of "consolehost" plus 40 make
// 51; cut to 31, they leave 20 of the x's.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostResolution,
    ::testing::Values(ResolutionCase{"NameIsLookedUp", "consolehost", "name:consolehost",
                                     "console.example", true},
                      ResolutionCase{"DottedAddressNeedsItsReverseEntry", "127.0.0.1",
                                     "address:127.0.0.1", "loopback.example", true},
                      ResolutionCase{"DottedAddressWithoutReverseEntry", "127.0.0.2",
                                     "address:127.0.0.2", "UNKNOWN", false},
                      ResolutionCase{"UnknownName", "nohost", "name:nohost", "UNKNOWN", false},
                      ResolutionCase{"DigitFirstIsNeverANameLookUp", "1consolehost",
                                     "address:255.255.255.255", "UNKNOWN", false},
                      ResolutionCase{"HostIsCutTo31Characters",
                                     "consolehost" + std::string(40, 'x'),
                                     "name:consolehost" + std::string(20, 'x'), "UNKNOWN", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Socket, TheSystemResolverFindsTheLoopbackNameBothWays) {
    loopback::Listener listener;
    ClientSocket byName;
    byName.connect("localhost", listener.port());
    EXPECT_NE(listener.accept(), nullptr);
    ClientSocket byAddress;
    byAddress.connect("127.0.0.1", listener.port());
    EXPECT_NE(byAddress.host(), "UNKNOWN");
    EXPECT_NE(listener.accept(), nullptr);
}

TEST(ServerSocket, AcceptsIntoAClientSocketNamedAfterThePeer) {
    auto resolver = std::make_shared<ScriptedResolver>();
    resolver->addresses[ScriptedResolver::dotted("127.0.0.1")] = {
        "peer.example", ScriptedResolver::dotted("127.0.0.1")};
    ServerSocket server;
    // Port 0 lets the system choose a free port, which is why the port must be read back before a
    // peer can connect.
    server.bind("127.0.0.1", 0);
    server.listen(1);
    EXPECT_EQ(server.backlog(), 1);
    ASSERT_NE(server.port(), 0) << "the bound port is read back";
    auto peer = loopback::connectTo(server.port());
    ASSERT_TRUE(peer);
    // accept does not block, so the connection must be known to be pending first; otherwise the
    // call could fail with EAGAIN.
    ASSERT_TRUE(server.waitForData(5000));
    // Starts without a descriptor of its own because accept supplies one. The resolver given here
    // is the one asked for the peer's name.
    ClientSocket accepted(ClientSocket::WithoutSocket{}, resolver);
    server.accept(accepted);
    EXPECT_EQ(accepted.host(), "peer.example");
    EXPECT_EQ(resolver->questions(), std::vector<std::string>{"address:127.0.0.1"});
    EXPECT_EQ(accepted.port(), server.port()) << "the accepted socket's local name";
    accepted.send(std::string("hello"));
    EXPECT_EQ(peer->readExactly(5), std::optional<std::string>("hello"));
}

TEST(ServerSocket, FailuresNameTheirStep) {
    ServerSocket first;
    first.bind("127.0.0.1", 0);
    first.listen(1);
    ServerSocket second;
    // The first server is still listening on that port, so the system refuses a second bind to it.
    EXPECT_EQ(failureText([&] { second.bind("127.0.0.1", first.port()); }),
              "Socket error " + std::to_string(EADDRINUSE) + "\nFrom Binding socket failed");
    EXPECT_EQ(failureText([&] { second.bind("not an address", 0); }),
              "Socket error " + std::to_string(EINVAL) + "\nFrom Binding socket failed");
    ClientSocket notConnected(ClientSocket::WithoutSocket{});
    EXPECT_EQ(failureText([&] { first.accept(notConnected); }),
              "Socket error " + std::to_string(EAGAIN) + "\nFrom accept() error")
        << "nothing pending: accept does not block";
}

// Writing to a closed connection raises SIGPIPE by default, which would end the whole test
// program, so the failure has to arrive as an exception.
TEST(Socket, SendingToAVanishedPeerRaisesInsteadOfKillingTheProcess) {
    ConnectedPair pair;
    pair.peer->close();
    std::string failure;
    // The first sends may still succeed, because the system accepts the data before it learns that
    // the peer is gone. The loop repeats until one fails. The error code can vary with timing, so
    // only the step is checked.
    for (int attempt = 0; attempt < 100 && failure.empty(); ++attempt) {
        try {
            pair.client.send(std::string(4096, 's'));
        } catch (const ESocketException& error) {
            failure = error.what();
        }
    }
    EXPECT_NE(failure.find("\nFrom send"), std::string::npos) << failure;
}

}  // namespace
