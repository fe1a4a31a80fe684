// libtorvane routed by a RemoteConsole line to tarvelo-console in another process, which serves
// the requests against the simulated adapter. Everything runs on 127.0.0.1 in private folders.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "LoopbackPeer.h"
#include "TestSupport.h"
#include "torvane.h"

namespace {

using testsupport::ChildProcess;
using testsupport::readFile;
using testsupport::SimProcess;
using testsupport::TempDir;

// Plays three processes against each other: a simulator that owns TarveloSim0, a console that
// serves requests against it, and a client program whose library is pointed at the console. The
// console has to be up first, because startConsole learns the port that writeHalvoxXml then puts
// into the client's folder before the client starts. Tests judge the client by the lines it prints
// and its exit code, and localSsid checks the simulated adapter from the test process itself, past
// the console.
constexpr char kToken[] = "s3cret";

struct RunResult {
    int exitCode;
    std::string output;
};

class RemoteConsole : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body, so no test runs without its
    // simulator.
    void SetUp() override {
        sim = std::make_unique<SimProcess>(adapters.path(), std::vector<std::string>{"TarveloSim0"},
                                           std::vector<std::string>{"TarveloSim0"});
        ASSERT_TRUE(sim->ready());
    }

    // Starts the console in consoleDir; its port, or -1 when it did not come up. Each start
    // writes files of its own, so that an earlier console's output is never taken for its own.
    int startConsole(std::vector<std::string> args, int port = 0) {
        args.insert(args.begin(), {"--listen", "127.0.0.1:" + std::to_string(port)});
        ++consoleStarts;
        consoleOut = consoleDir.file("out" + std::to_string(consoleStarts));
        consoleErr = consoleDir.file("err" + std::to_string(consoleStarts));
        console = std::make_unique<ChildProcess>(
            testsupport::binDir() + "/tarvelo-console", args,
            std::map<std::string, std::string>{{"W32N50_ADAPTERS", adapters.path()}}, consoleOut,
            consoleErr, consoleDir.path());
        const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
        int listeningPort = -1;
        testsupport::waitUntil([&] {
            std::string out = readFile(consoleOut);
            std::smatch match;
            if (std::regex_search(out, match, listening)) {
                listeningPort = std::stoi(match[1]);
            }
            // Also ends the wait when the console exits, so a start that is refused does not use
            // up the whole timeout.
            return listeningPort > 0 || !console->running();
        });
        // A console that printed its port and then exited counts as not started; one that runs but
        // printed no port gives -1 as well.
        return console->running() ? listeningPort : -1;
    }

    void writeHalvoxXml(const std::string& dir, int port, const std::string& token) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a client starts. A second call replaces the first file.
        std::ofstream(dir + "/Halvox.xml")
            << "<?xml version=\"1.0\"?>\n<Halvox>\n  <RemoteConsole host=\"127.0.0.1\" port=\""
            << port << "\" token=\"" << token << "\"/>\n</Halvox>\n";
    }

    // The client runs in clientDir with an adapter folder of its own that holds no adapter.
    std::unique_ptr<ChildProcess> startClient(const std::vector<std::string>& commands,
                                              const std::string& name) {
        // With no adapter in its own folder, a request that succeeds in this client must have gone
        // through the console.
        return std::make_unique<ChildProcess>(
            testsupport::binDir() + "/remote-request-client", commands,
            std::map<std::string, std::string>{{"W32N50_ADAPTERS", clientAdapters.path()}},
            clientDir.file(name), "", clientDir.path());
    }

    RunResult runClient(const std::vector<std::string>& commands) {
        auto client = startClient(commands, "client.out");
        int exitCode = client->wait(std::chrono::seconds(30));
        return {exitCode, readFile(clientDir.file("client.out"))};
    }

    // Returns the network name as the adapter holds it: data[0] is the length and the text
    // follows, so 7 and then Harbour gives "Harbour".
    std::string localSsid() {
        ::setenv("W32N50_ADAPTERS", adapters.path().c_str(), 1);
        mivo_disconnect();  // a link left open to an earlier test's simulator
        auto request = std::make_unique<OidRequest>();
        std::memset(request.get(), 0, sizeof(OidRequest));
        request->code = 0x70;
        EXPECT_EQ(mivo_exec_oid(request.get()), MIVO_OK);
        return std::string(reinterpret_cast<const char*>(request->data + 1), request->data[0]);
    }

    // Members are destroyed in reverse order, so the console goes first, then the simulator, and
    // the folders they use last.
    TempDir adapters, clientAdapters, clientDir, consoleDir;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<ChildProcess> console;
    int consoleStarts = 0;
    std::string consoleOut, consoleErr;
};

TEST_F(RemoteConsole, AProgramReachesTheSimulatedAdapterThroughTheConsole) {
    int port = startConsole({"--token", kToken});
    ASSERT_GT(port, 0) << readFile(consoleErr);
    writeHalvoxXml(clientDir.path(), port, kToken);
    RunResult result = runClient({"routed", "connect", "set-ssid", "Harbour", "get-ssid"});
    EXPECT_EQ(result.exitCode, 0);
    // One line for each command: 1 for routed, 0 for connect, 0 for set-ssid, then the result and
    // the name read back.
    EXPECT_EQ(result.output, "1\n0\n0\n0 Harbour\n");
    EXPECT_EQ(localSsid(), "Harbour") << "the value reached the console's adapter";
    EXPECT_EQ(mivo_remote_console_active(), 0) << "this test program has no RemoteConsole line";
}

TEST_F(RemoteConsole, AConnectOpensTheNamedAdapterOnTheConsole) {
    int port = startConsole({});
    ASSERT_GT(port, 0);
    writeHalvoxXml(clientDir.path(), port, "");
    RunResult result = runClient({"connect-to", "Nope", "connect-to", "TarveloSim0", "connect-to",
                                  "SEARCH", "connect-to", ""});
    // The name that no adapter bears gives 50, and the connects after it in the same run still
    // give 0. The names are looked up on the console's side, since the client's folder is empty.
    EXPECT_EQ(result.output, "50\n0\n0\n0\n");
}

TEST_F(RemoteConsole, TwoThreadsOfARoutedProgramShareTheConsoleWithoutStallingIt) {
    // The console runs each request under the library lock that this program's threads take too.
    int port = startConsole({});
    ASSERT_GT(port, 0);
    writeHalvoxXml(clientDir.path(), port, "");
    // Two threads with 50 requests each make 100, so a single failed request changes the output.
    EXPECT_EQ(runClient({"parallel", "50"}).output, "100\n");
}

TEST_F(RemoteConsole, ServesSeveralProgramsAtOnceWhileOneOfThemStaysSilent) {
    int port = startConsole({});
    ASSERT_GT(port, 0);
    writeHalvoxXml(clientDir.path(), port, "");
    const std::string go = clientDir.file("go");
    auto silent = startClient({"silent", std::to_string(port), "wait-file", go}, "silent.out");
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return readFile(clientDir.file("silent.out")) == "connected\n"; }));
    // Each keeps its connection from its first request on, while the others make theirs.
    std::vector<std::unique_ptr<ChildProcess>> clients;
    for (const char* name : {"first.out", "second.out"}) {
        clients.push_back(startClient({"connect", "wait-file", go, "parallel", "20"}, name));
    }
    // Both clients have connected and now wait for the go file, so with the silent peer three
    // connections are open together before any parallel request is made.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return readFile(clientDir.file("first.out")) == "0\n" &&
               readFile(clientDir.file("second.out")) == "0\n";
    })) << readFile(clientDir.file("first.out"))
        << readFile(clientDir.file("second.out"));
    std::ofstream(go) << "go\n";
    for (auto& client : clients) {
        EXPECT_EQ(client->wait(std::chrono::seconds(30)), 0);
    }
    // The connect printed 0, the wait printed go, and two threads of 20 requests make 40.
    EXPECT_EQ(readFile(clientDir.file("first.out")), "0\ngo\n40\n");
    EXPECT_EQ(readFile(clientDir.file("second.out")), "0\ngo\n40\n");
    EXPECT_EQ(silent->wait(), 0);
}

TEST_F(RemoteConsole, AWrongTokenIsRefusedAndTheConsoleServesOn) {
    int port = startConsole({"--token", kToken});
    ASSERT_GT(port, 0);
    writeHalvoxXml(clientDir.path(), port, "wrong");
    // With the wrong token the connect gives 50 and the request after it gives 21.
    EXPECT_EQ(runClient({"connect", "set-ssid", "Intruder"}).output, "50\n21\n");
    EXPECT_NE(readFile(consoleErr).find("refused"), std::string::npos);
    writeHalvoxXml(clientDir.path(), port, kToken);
    EXPECT_EQ(runClient({"set-ssid", "Rightful"}).output, "0\n");
    EXPECT_EQ(localSsid(), "Rightful");
}

TEST_F(RemoteConsole, WithoutTheElementRequestsStayLocal) {
    std::ofstream(clientDir.file("Halvox.xml")) << "<Halvox>\n  <Other/>\n</Halvox>\n";
    RunResult result = runClient({"routed", "set-ssid", "Local"});
    EXPECT_EQ(result.output, "0\n21\n") << "the client's own adapter folder is empty";
}

TEST_F(RemoteConsole, ALostConsoleIsReconnectedAtTheNextRequest) {
    int port = startConsole({});
    ASSERT_GT(port, 0);
    writeHalvoxXml(clientDir.path(), port, "");
    auto client = startClient(
        {"set-ssid", "Before", "wait-file", clientDir.file("go"), "set-ssid", "After", "get-ssid"},
        "lost.out");
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return readFile(clientDir.file("lost.out")) == "0\n"; }));
    // The client is still running and waiting for the go file, so it lives through the loss of the
    // console it has already used.
    console->signal(SIGTERM);
    // Waiting for the exit lets go of the port before the next console asks for the same one.
    ASSERT_EQ(console->wait(), 0);
    // The port has to be the old one, because the client's Halvox.xml still names it.
    ASSERT_EQ(startConsole({}, port), port);
    std::ofstream(clientDir.file("go")) << "go\n";
    ASSERT_EQ(client->wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(readFile(clientDir.file("lost.out")), "0\ngo\n0\n0 After\n");
}

TEST_F(RemoteConsole, HostilePeersDoNotHurtTheConsole) {
    int port = startConsole({});
    ASSERT_GT(port, 0);
    // In turn: a negative length, a header that announces 15376 bytes but is followed by a few,
    // and 70000 bytes without any header structure. Each peer is dropped at the end of its turn.
    for (const std::string& bytes :
         {loopback::frame("bodyLength=-1\r\ncommand=IOCTL"),
          loopback::frame("bodyLength=15376\r\ncommand=IOCTL", "partial"),
          std::string(70000, 'k')}) {
        auto peer = loopback::connectTo(port);
        ASSERT_TRUE(peer);
        peer->sendAll(bytes);
    }
    writeHalvoxXml(clientDir.path(), port, "");
    EXPECT_EQ(runClient({"set-ssid", "StillHere"}).output, "0\n");
    EXPECT_TRUE(console->running());
}

TEST_F(RemoteConsole, TheConsoleRefusesToServeARoutedLibrary) {
    // The file goes into the console's own working folder, so the console's library would itself
    // be routed to a console.
    writeHalvoxXml(consoleDir.path(), 5150, "");
    EXPECT_EQ(startConsole({}), -1);
    EXPECT_EQ(console->wait(), 1);
    EXPECT_NE(readFile(consoleErr).find("loop"), std::string::npos);
}

TEST_F(RemoteConsole, TheConsoleListensBeyondLoopbackOnlyWithAToken) {
    consoleOut = consoleDir.file("out");
    consoleErr = consoleDir.file("err");
    // Started by hand because startConsole puts a loopback address in front of the arguments.
    console = std::make_unique<ChildProcess>(testsupport::binDir() + "/tarvelo-console",
                                             std::vector<std::string>{"--listen", "0.0.0.0:0"},
                                             std::map<std::string, std::string>{}, consoleOut,
                                             consoleErr, consoleDir.path());
    EXPECT_EQ(console->wait(), 2);
    EXPECT_NE(readFile(consoleErr).find("without a token"), std::string::npos);
    EXPECT_EQ(readFile(consoleOut), "") << "it never listened";
}

}  // namespace
