// The trace exports in this process against a scripted driver: callbacks and their order,
// the text as an automation string, frames per stream, stop and start, and the link
// notifications. The polls run on this thread while it pumps its messages. The trace buffers
// live as long as the process, so every test leaves only padding words pending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ScriptedDriver.h"
#include "TestSupport.h"
#include "platform/Bstr.h"
#include "platform/MessagePump.h"
#include "torvane.h"

namespace {

using testsupport::ScriptedDriver;

// Queues trace words in a scripted driver and checks which callbacks the trace exports call, in
// what order and with what values. Small builders make the words, and the callbacks, plain
// functions without a context argument, append to one global record. Polls run on the test's own
// thread while it pumps messages, so nothing arrives without pumping and the record needs no lock.
// A test queues words, registers callbacks, starts the trace with a frame buffer, and pumps until
// the record is long enough.
constexpr uint32_t kPeriodMs = 10;
// Marks filler messages, so that the callbacks can drop them and no expected list depends on how
// much filler was parsed.
constexpr uint8_t kPaddingModule = 0x3C;

struct Recorded {
    std::vector<std::string> calls;  // in the order they came
    std::vector<std::string> texts;
    std::vector<uint32_t> disconnects;
    int connects = 0;
    uint32_t bstrByteLength = 0;
};
Recorded g_recorded;

void onFirmware(uint8_t type, uint8_t count, uint16_t id, uint32_t p1, uint32_t p2) {
    if (type != kPaddingModule) {
        g_recorded.calls.push_back("fw " + std::to_string(type) + " " + std::to_string(count) +
                                   " " + std::to_string(id) + " " + std::to_string(p1) + " " +
                                   std::to_string(p2));
    }
}

void onText(mivo_bstr text) {
    std::string utf8 = platform::ansiFromBstr(text);
    // The text callback gets no module number, so filler is recognised by its word, 0x003CF111,
    // printed in the text.
    if (utf8.find("003cf111") != std::string::npos) {
        return;
    }
    // An automation string keeps its length in bytes, without the terminator, in the four bytes
    // before its first character.
    std::memcpy(&g_recorded.bstrByteLength, reinterpret_cast<const uint8_t*>(text) - 4, 4);
    g_recorded.calls.push_back("text");
    g_recorded.texts.push_back(utf8);
}

void onModemFrame(uint32_t frameId, uint32_t byteCount) {
    g_recorded.calls.push_back("frame " + std::to_string(frameId) + " " +
                               std::to_string(byteCount));
}

void onConnect() {
    ++g_recorded.connects;
}

void onDisconnect(uint32_t code) {
    g_recorded.disconnects.push_back(code);
}

// The header word holds the id in its low 16 bits, the module in the next 8 and the parameter
// count in the top 8; the parameters follow. Module 2, id 2 and two parameters give 0x02020002.
std::vector<uint32_t> firmware(uint8_t module, uint16_t id, std::vector<uint32_t> parameters = {}) {
    std::vector<uint32_t> words{id | (uint32_t{module} << 16) |
                                (uint32_t(parameters.size()) << 24)};
    words.insert(words.end(), parameters.begin(), parameters.end());
    return words;
}

// Every word is a whole message with a parameter count of 0, so filler left in the buffer cannot
// swallow the words a later test queues.
std::vector<uint32_t> padding(size_t count) {
    return std::vector<uint32_t>(count, 0xF111 | (uint32_t{kPaddingModule} << 16));
}

// Splits the words into blocks of at most 64, each behind a header with the count in its low half
// and 0x3F above it. Seventy words become 0x003F0040 with 64 words, then 0x003F0006 with 6.
std::vector<uint32_t> modem2(const std::vector<uint32_t>& words) {
    std::vector<uint32_t> out;
    for (size_t at = 0; at < words.size(); at += 64) {
        size_t count = std::min<size_t>(64, words.size() - at);
        out.push_back(static_cast<uint32_t>(count) | (0x3Fu << 16));
        out.insert(out.end(), words.begin() + static_cast<long>(at),
                   words.begin() + static_cast<long>(at + count));
    }
    return out;
}

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pumps this thread's messages until `condition` holds.
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return testsupport::waitUntil(
        [&] {
            // Pumping comes before the check because the polls run inside it; a plain sleep would
            // let the time pass without a single callback.
            platform::pumpMessages(kPeriodMs);
            return condition();
        },
        timeout);
}

class TraceExports : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("W32N50_ADAPTERS", dir.path().c_str(), 1);
        ::setenv("W32N50_TIMEOUT_MS", "2000", 1);
        g_recorded = Recorded{};
        // The keys are header words in hex, so 02020002 matches a message from module 2 with id 2
        // and two parameters, and 00050003 one from module 5 with id 3 and none.
        std::ofstream(dir.file("messages.ini")) << "[PHY]\n02020002=\"RSSI %d dBm, noise %d dBm\"\n"
                                                   "[PWR]\n00050003=\"Awake\"\n";
        mivo_trace_set_fw_string_resource_table(dir.file("messages.ini").c_str());
        mivo_register_notify_connect_cb(&onConnect);
        mivo_register_notify_disconnect_cb(&onDisconnect);
    }
    void TearDown() override {
        // The trace stops first, so no poll runs while the callbacks are being cleared or after
        // the frame buffer is gone.
        mivo_trace_stop();
        mivo_trace_register_firmware_debug_cb(nullptr);
        mivo_trace_register_firmware_str_debug_cb(nullptr);
        mivo_trace_register_modem_1_cb(nullptr);
        mivo_trace_register_modem_2_cb(nullptr);
        mivo_register_notify_connect_cb(nullptr);
        mivo_register_notify_disconnect_cb(nullptr);
        mivo_disconnect();
    }

    testsupport::TempDir dir;
    // The library gets this buffer's address at start and puts finished frames in it, so it must
    // live until the trace has stopped.
    std::vector<uint8_t> frames = std::vector<uint8_t>(MIVO_TRACE_BUFFER_SIZE);
};

TEST_F(TraceExports, FirmwareMessageReachesBothCallbacksInTurn) {
    ScriptedDriver driver(dir.path(), "adapter");
    // The end of the queued data can stay pending in the trace buffer, so filler goes last and
    // both real messages get through.
    driver.queueTrace(firmware(2, 2, {0xFFFFFFC4, 0xFFFFFFA1}) + firmware(5, 3) + padding(64));
    mivo_trace_register_firmware_debug_cb(&onFirmware);
    mivo_trace_register_firmware_str_debug_cb(&onText);
    mivo_trace_start(frames.data(), kPeriodMs);
    ASSERT_TRUE(pumpUntil([] { return g_recorded.texts.size() >= 2; }));
    // The firmware callback sees raw unsigned values: 0xFFFFFFC4 is 4294967236 here and -60 in the
    // text, where %d reads it as signed. Parameters a message lacks arrive as 0.
    EXPECT_EQ(g_recorded.calls, (std::vector<std::string>{"fw 2 2 2 4294967236 4294967201", "text",
                                                          "fw 5 0 3 0 0", "text"}));
    // The module names come from the Halvox.xml of the folder this test runs in, if any.
    const std::string first = g_recorded.texts[0];
    EXPECT_EQ(first.substr(first.find("] ") + 2),
              "\"RSSI -60 dBm, noise -95 dBm\" - (ffffffc4)(0ffffffa1)");
    // The recorded length is that of the latest text, hence index 1, and each of its characters
    // takes two bytes.
    EXPECT_EQ(g_recorded.bstrByteLength, 2 * g_recorded.texts[1].size());
}

TEST_F(TraceExports, FrameEndCallsOnlyItsStreamsCallbackOnce) {
    ScriptedDriver driver(dir.path(), "adapter");
    // A 0xBABE word closes the frame before it and the call carries the closing word's number. 0xA
    // and 0xB make 8 bytes reported with 2, and 0xC makes 4 bytes reported with 3. The first
    // marker has nothing to close, and the 0x7777 words after the last one are never closed, so
    // neither causes a call.
    std::vector<uint32_t> stream{0xBABE0001, 0xA, 0xB, 0xBABE0002, 0xC, 0xBABE0003};
    stream.resize(stream.size() + 64, 0x7777);
    driver.queueTrace(modem2(stream) + padding(64));
    // One function for both streams: a frame of stream 2 must still call it once.
    mivo_trace_register_modem_1_cb(&onModemFrame);
    mivo_trace_register_modem_2_cb(&onModemFrame);
    mivo_trace_start(frames.data(), kPeriodMs);
    ASSERT_TRUE(pumpUntil([] { return g_recorded.calls.size() >= 2; }));
    // Further reads give a wrong extra call time to show up before the exact comparison.
    ASSERT_TRUE(pumpUntil([&] { return driver.traceReads() >= 3; }));
    EXPECT_EQ(g_recorded.calls, (std::vector<std::string>{"frame 2 8", "frame 3 4"}));
    EXPECT_EQ(frames[0], 0xC) << "the caller buffer holds the last frame";
}

TEST_F(TraceExports, PendingBytesAreParsedFirstAfterStopAndStart) {
    ScriptedDriver driver(dir.path(), "adapter");
    mivo_trace_register_firmware_debug_cb(&onFirmware);
    driver.queueTrace(firmware(1, 100) + firmware(1, 101) + padding(64));
    mivo_trace_start(frames.data(), kPeriodMs);
    ASSERT_TRUE(pumpUntil([] { return g_recorded.calls.size() >= 2; }));
    // The driver must have handed over the filler before the stop, or part of it would still be
    // queued there and not pending in the buffer.
    ASSERT_TRUE(pumpUntil([&] { return driver.queuedTraceWords() == 0; }));
    mivo_trace_stop();
    // The 64 padding words wait in the buffer; these come after them.
    driver.queueTrace(firmware(1, 102) + firmware(1, 103) + padding(64));
    mivo_trace_start(frames.data(), kPeriodMs);
    ASSERT_TRUE(pumpUntil([] { return g_recorded.calls.size() >= 4; }));
    // Messages 100 and 101 appear once each, so the restart goes on from the pending words and
    // does not parse old ones again.
    EXPECT_EQ(g_recorded.calls, (std::vector<std::string>{"fw 1 0 100 0 0", "fw 1 0 101 0 0",
                                                          "fw 1 0 102 0 0", "fw 1 0 103 0 0"}));
}

TEST_F(TraceExports, UnplugReports50AndReplugReconnectsAndAnnouncesIt) {
    auto driver = std::make_unique<ScriptedDriver>(dir.path(), "adapter");
    mivo_trace_start(frames.data(), kPeriodMs);
    ASSERT_TRUE(pumpUntil([&] { return driver->traceReads() > 0; }));
    // The link state outlives a test run in the same process; count from here.
    const int connectsBefore = g_recorded.connects;
    g_recorded.disconnects.clear();
    driver.reset();
    ASSERT_TRUE(pumpUntil([] { return g_recorded.disconnects.size() >= 2; }));
    EXPECT_EQ(g_recorded.disconnects, (std::vector<uint32_t>{50, 50})) << "once per failing poll";
    driver = std::make_unique<ScriptedDriver>(dir.path(), "adapter");
    ASSERT_TRUE(pumpUntil([&] { return g_recorded.connects == connectsBefore + 1; }));
    // Counted once the link is back: two good reads later the number must be the same, since only
    // failing polls report a disconnect.
    const size_t downPolls = g_recorded.disconnects.size();
    ASSERT_TRUE(pumpUntil([&] { return driver->traceReads() >= 2; }));
    EXPECT_EQ(g_recorded.disconnects.size(), downPolls);
}

TEST_F(TraceExports, EmptyNotificationSlotsAreSkipped) {
    // Empties the slots SetUp filled. Continued trace reads then show that connecting with no one
    // to notify does not stop the polls.
    mivo_register_notify_connect_cb(nullptr);
    mivo_register_notify_disconnect_cb(nullptr);
    ScriptedDriver driver(dir.path(), "adapter");
    mivo_trace_start(frames.data(), kPeriodMs);
    ASSERT_TRUE(pumpUntil([&] { return driver.traceReads() >= 2; }));
    EXPECT_EQ(g_recorded.connects, 0);
}

}  // namespace
