// The simulator as a real process: registration, the control channel, faults, unplugging and
// scenarios as the library sees them, and a scan and join through the library.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "SimFixture.h"
#include "TestSupport.h"
#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"
#include "torvane.h"
#include "w32n50.h"

using testsupport::SimProcess;
using namespace std::chrono_literals;
using namespace simtest;

// Starts the simulator as a child process in a private folder and drives it from two sides:
// library calls carry records to the adapter, while control lines to its .ctl socket unplug it or
// plant faults. Most checks go through exchange(), where 2 is the status of a request that was
// carried out and -1 stands for an exchange that failed. A test waits for ready() before its first
// request, since the sockets appear only once the process is up. Broken scenario files are the
// exception: there the process has to exit with a message and leave no socket.
TEST_F(Sim, WithoutArgumentsItRegistersTheDefaultAdapterAndRemovesItsSocketsOnSigterm) {
    SimProcess sim(dir.path(), {}, {"TarveloSim0"});
    ASSERT_TRUE(sim.ready());
    EXPECT_TRUE(std::filesystem::exists(dir.file("TarveloSim0.ctl")));
    EXPECT_NE(testsupport::readFile(dir.file("TarveloSim0.info")).find("(simulated)"),
              std::string::npos);
    auto versions = request(VAR_VERSIONS);
    ASSERT_EQ(exchange(*versions), 2);
    EXPECT_EQ(platform::loadLe32(versions->data + 8), 3u)
        << "the default scenario's driver version 3.2.7.14";
    EXPECT_EQ(platform::loadLe32(versions->data + 20), 14u);

    EXPECT_EQ(sim.stop(), 0);
    for (const char* leftover : {"TarveloSim0.sock", "TarveloSim0.ctl", "TarveloSim0.info"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(leftover))) << leftover;
    }
}

TEST_F(Sim, AnUnpluggedAdapterFailsAndIsFoundBySearchOnceReplugged) {
    SimProcess sim(dir.path(), {"only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    auto record = request(VAR_VERSIONS);
    ASSERT_EQ(mivo_exec_oid(record.get()), MIVO_OK);

    ASSERT_EQ(control("only", "unplug"), "ok");
    EXPECT_FALSE(std::filesystem::exists(dir.file("only.sock")));
    // This request still starts from the link opened before the unplugging; the next one starts
    // after that link has failed.
    EXPECT_EQ(mivo_exec_oid(record.get()), MIVO_ERR_EXCHANGE);
    EXPECT_EQ(mivo_exec_oid(record.get()), MIVO_ERR_EXCHANGE) << "the search finds nothing";
    EXPECT_EQ(mivo_connect("SEARCH"), MIVO_ERR_NO_ADAPTER);

    ASSERT_EQ(control("only", "replug"), "ok");
    // No mivo_connect comes between, so the request itself has to find the adapter again.
    EXPECT_EQ(mivo_exec_oid(record.get()), MIVO_OK);
    EXPECT_EQ(record->status, 2u);
}

TEST_F(Sim, AScenarioUnplugsTheAdapterAndBringsItBack) {
    SimProcess sim(dir.path(), {"--scenario", "unplug", "only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    auto record = request(VAR_VERSIONS);
    // The failure is awaited first. Waiting for a success alone would pass at once, before the
    // scenario has unplugged anything.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return mivo_exec_oid(record.get()) == MIVO_ERR_EXCHANGE; }, 8s));
    EXPECT_TRUE(testsupport::waitUntil([&] { return mivo_exec_oid(record.get()) == MIVO_OK; }, 8s));
}

TEST_F(Sim, FaultsReachTheLibraryAndClearAgain) {
    SimProcess sim(dir.path(), {"only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    // The first rows break the exchange itself and give -1. The last lets the exchange succeed and
    // changes only the status, which reaches the caller as 9.
    struct Case {
        const char* fault;
        int64_t expected;  // the status the library sees, -1 for a failed exchange
    } cases[] = {
        {"refuse 0x70", -1},
        {"refuse any", -1},
        {"malformed 0x70 magic", -1},
        {"malformed 0x70 oversize", -1},
        {"malformed 0x70 short", -1},
        {"malformed 0x70 close", -1},
        {"stall 1.5", -1},
        {"status 0x70 9", 9},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(control("only", c.fault), "ok") << c.fault;
        auto record = request(VAR_GET_SSID);
        EXPECT_EQ(exchange(*record), c.expected) << c.fault;
        // Each fault is cleared before the next row, and the request that follows shows that the
        // library recovers from the failure without an explicit reconnect.
        ASSERT_EQ(control("only", "clear"), "ok");
        auto again = request(VAR_GET_SSID);
        EXPECT_EQ(exchange(*again), 2) << "after " << c.fault;
    }
}

// One scenario file that must be refused, with the message expected for it. The message starts
// with the line number, because the test looks for the path, a colon and then this text.
struct BadScenario {
    const char* name;
    std::string text;
    const char* told;  // after "FILE:"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BadScenario's
// namespace. It names a row by its short name instead of printing the whole value, which in one
// row holds 400000 brackets.
void PrintTo(const BadScenario& row, std::ostream* out) {
    *out << row.name;
}

class SimBadScenario : public Sim, public ::testing::WithParamInterface<BadScenario> {};

TEST_P(SimBadScenario, IsRefusedWithItsFileLineAndReason) {
    std::string path = dir.file("bad.json");
    std::ofstream(path) << GetParam().text;
    // A plain child process is enough, since no adapter is expected to come up; its standard error
    // goes to a file for the check below.
    testsupport::ChildProcess sim(testsupport::binDir() + "/tarvelo-adapter-sim",
                                  {"--scenario", path}, {{"W32N50_ADAPTERS", dir.path()}}, "",
                                  dir.file("stderr"));
    // The exit is awaited before the file is read, so the message is complete by then.
    EXPECT_EQ(sim.wait(), 2);
    std::string error = testsupport::readFile(dir.file("stderr"));
    EXPECT_NE(error.find(path + ":" + GetParam().told), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("TarveloSim0.sock")));
}

// The line numbers can be counted in the texts: the bad channel stands after two line breaks,
// hence 3, and the brackets start after one, hence 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, SimBadScenario,
    ::testing::Values(
        BadScenario{"ChannelOutOfRange",
                    "{\n  \"cells\": [\n    {\"ssid\": \"x\", \"bssid\": \"00:11:22:33:44:55\", "
                    "\"channel\": 99, \"signalDbm\": -50}\n  ]\n}\n",
                    "3: 99 is not an 802.11 channel"},
        // It once took the simulator 22 GB and four minutes before the system killed it.
        BadScenario{"Nested200000LevelsDeep",
                    "{\"cells\":\n" + std::string(200000, '[') + std::string(200000, ']') + "}\n",
                    "2: nested deeper than 16 levels"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Sim, ScanAndJoinThroughTheLibrary) {
    SimProcess sim(dir.path(), {"--scenario", "single-ap", "only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    auto start = request(VAR_START_SCAN);
    ASSERT_EQ(exchange(*start), 2);
    auto table = request(VAR_SCAN_LIST);
    ASSERT_EQ(exchange(*table), 2);
    // Asked straight after the start, the table must still say 1. The wait below repeats the same
    // request until that byte changes.
    EXPECT_EQ(table->data[0], 1) << "scanning";
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return exchange(*table) == 2 && table->data[0] != 1; }, 5s));
    EXPECT_EQ(table->data[1], 2) << "both access points heard";

    // The join is a series of settings sent in this order, each answered with 2 before the next
    // one goes out.
    std::vector<std::unique_ptr<OidRequest>> sequence;
    sequence.push_back(setU32(VAR_SET_NETWORK_MODE, 1));
    sequence.push_back(setU32(VAR_SET_CONNECT_OPTION, 2));
    auto ssid = request(VAR_SET_SSID);
    // The name is stored as a length byte and then its characters: 6, then the six letters of
    // Locked.
    ssid->data[0] = 6;
    std::memcpy(ssid->data + 1, "Locked", 6);
    sequence.push_back(std::move(ssid));
    sequence.push_back(setU32(VAR_SET_SECURITY, 1));
    auto key = request(VAR_WEP_KEY);
    // Gives the length of the key, whose 5 bytes start at data + 8.
    key->data[1] = 5;
    key->data[4] = 1;
    const uint8_t keyBytes[5] = {0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(key->data + 8, keyBytes, 5);
    sequence.push_back(std::move(key));
    for (auto& record : sequence) {
        ASSERT_EQ(exchange(*record), 2) << std::hex << record->code;
    }
    auto link = request(VAR_LINK_STATE);
    // The settings are answered before the join is known to be done, so the link state is polled
    // until its first byte is no longer 0. The access point's address is read only after that.
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return exchange(*link) == 2 && link->data[0] != 0; }, 5s));
    auto bssid = request(VAR_GET_BSSID);
    ASSERT_EQ(exchange(*bssid), 2);
    const uint8_t expected[6] = {0x00, 0x1B, 0x2C, 0x11, 0x00, 0x0B};
    EXPECT_EQ(std::memcmp(bssid->data, expected, 6), 0);
}

TEST_F(Sim, TheTraceRequestReturnsTheScriptedWords) {
    SimProcess sim(dir.path(), {"--scenario", "trace-script", "only"}, {"only"});
    ASSERT_TRUE(sim.ready());
    W32N_HANDLE handle = W32N_OpenAdapterA("\\Device\\only");
    ASSERT_NE(handle, W32N_INVALID_HANDLE);
    // 2048 words of 4 bytes make the 8192 bytes that the request below gives as its buffer size.
    std::vector<uint32_t> words(2048);
    words[0] = 0;
    words[1] = 3;
    W32N_NDIS_REQUEST ndis{
        W32N_REQUEST_QUERY_INFORMATION, platform::ioctl::kOidTraceRead, words.data(), 8192, 0, 0};
    W32N_OVERLAPPED overlapped{};
    ASSERT_EQ(W32N_MakeNdisRequest(handle, &ndis, &overlapped, 1), 0u);
    ASSERT_EQ(ndis.bytesWritten, 36u);
    // 36 bytes written are 9 words; cutting the vector to that length lets the comparison cover
    // just the reply.
    words.resize(9);
    EXPECT_EQ(words, (std::vector<uint32_t>{0x02030200, 6, 0xFFFFFFC1, 0x00030203, 0x003E0004,
                                            0xBABE0000, 0x11112222, 0x33334444, 0xBABE0007}));
    ASSERT_EQ(W32N_MakeNdisRequest(handle, &ndis, &overlapped, 1), 0u);
    EXPECT_EQ(ndis.bytesWritten, 0u) << "nothing more";
    W32N_CloseAdapter(handle);
}
