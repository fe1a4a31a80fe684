// tarvelo-trace as a user runs it: from any folder, against a scripted driver that serves
// trace words and is unplugged and plugged in again.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "ScriptedDriver.h"
#include "TestSupport.h"

namespace {

using testsupport::ScriptedDriver;

// Runs the trace tool as a child process and compares what it writes with exact expected lines.
// Trace words are built with firmware, awake and operator+, queued on a scripted driver in the
// adapters folder, and read by the tool, whose trace lines go to one file and whose link reports
// and errors go to another. The tests poll those files until the awaited line appears, then check
// the exit code or the full text. Files the tool loads at its start, such as a message table or
// Halvox.xml, have to be written before start is called.
std::vector<uint32_t> firmware(uint8_t module, uint16_t id, std::vector<uint32_t> parameters = {}) {
    // The header word holds the id in bits 0 to 15, the module in bits 16 to 23 and the parameter
    // count from bit 24 up, so firmware(1, 1, {42}) gives 0x01010001 followed by 42. More than 255
    // parameters would not fit the count.
    std::vector<uint32_t> words{id | (uint32_t{module} << 16) |
                                (uint32_t(parameters.size()) << 24)};
    words.insert(words.end(), parameters.begin(), parameters.end());
    return words;
}

std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 64 shipped "Awake" messages: they push the messages before them past the parser's
// look-ahead.
std::vector<uint32_t> awake(size_t count = 64) {
    std::vector<uint32_t> words;
    for (size_t i = 0; i < count; ++i) {
        // Without parameters a message is the single word 0x00050003, so count is also the number
        // of words added. Tests that pass 65 expect exactly one Awake line, because 64 words stay
        // behind in the look-ahead.
        words = words + firmware(5, 3);
    }
    return words;
}

// The newline that ends the text adds no empty line, and a last line still lacking its newline is
// returned like the others. Empty text gives an empty list.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class TraceTool : public ::testing::Test {
protected:
    // Runs tarvelo-trace from `folder` (the work folder by default).
    void start(const std::vector<std::string>& args, const std::string& folder = "") {
        // The exec replaces the shell with the tool, so a signal sent to the child reaches the
        // tool and the exit code is the tool's own. Folder and arguments are wrapped in single
        // quotes and must not contain one.
        std::string command = "cd '" + (folder.empty() ? work.path() : folder) + "' && exec '" +
                              testsupport::binDir() + "/tarvelo-trace'";
        for (const auto& arg : args) {
            command += " '" + arg + "'";
        }
        tool = std::make_unique<testsupport::ChildProcess>(
            "/bin/sh", std::vector<std::string>{"-c", command},
            std::map<std::string, std::string>{{"W32N50_ADAPTERS", adapters.path()},
                                               {"W32N50_TIMEOUT_MS", "2000"}},
            output(), errors());
    }
    std::string output() const { return work.file("stdout.txt"); }
    std::string errors() const { return work.file("stderr.txt"); }
    // Reads the file afresh on each call, which is what lets a waiting test see the output grow
    // while the tool runs.
    std::vector<std::string> outputLines() const {
        return linesOf(testsupport::readFile(output()));
    }
    std::vector<std::string> errorLines() const { return linesOf(testsupport::readFile(errors())); }
    bool outputHas(const std::string& line) const { return contains(outputLines(), line); }

    testsupport::TempDir adapters;
    testsupport::TempDir work;
    // Null until start is called, and declared after the folders so that the child process object
    // is destroyed before the folders it uses.
    std::unique_ptr<testsupport::ChildProcess> tool;
};

TEST_F(TraceTool, PrintsShippedMessagesWithModuleNamesAndFollowsTheLink) {
    auto driver = std::make_unique<ScriptedDriver>(adapters.path(), "adapter");
    driver->queueTrace(firmware(1, 1, {42}) + firmware(2, 1, {10, 20}) +
                       firmware(5, 0x10, {6, 0xFFFFFFC4}) + firmware(9, 0x77) + awake());
    start({"--period", "20"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return outputLines().size() >= 4; }));
    // The first parameter is printed with eight hex digits and the second with nine; one that was
    // not sent prints as zero, as after the 42 (0x2a) of the heartbeat. The text shows 0xFFFFFFC4
    // as signed, hence -60. Module 9 has a name but no text for id 0x77, so the line falls back to
    // module and id.
    const std::vector<std::string> expected{
        "[HAL] \"Heartbeat, uptime 42 s\" - (0000002a)(000000000)",
        "[MAC] \"Traffic rx 10 tx 20 bytes\" - (0000000a)(000000014)",
        "[PHY] \"Beacon on channel 6, RSSI -60 dBm\" - (00000006)(0ffffffc4)",
        "[MODEM] Unknown resource string 00090077 - (00000000)(000000000)",
    };
    auto lines = outputLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);
    EXPECT_EQ(errorLines(), std::vector<std::string>{"link up"});

    // Destroying the driver is the unplugging. The tool keeps running and has to find the new
    // driver of the same name by itself.
    driver.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return contains(errorLines(), "link down (50)"); }));
    driver = std::make_unique<ScriptedDriver>(adapters.path(), "adapter");
    // This message differs from those of the first batch, so its line can only come from the
    // driver plugged in again.
    driver->queueTrace(firmware(3, 0x200, {6, 0xFFFFFFC4}) + awake());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return outputHas(
            "[MLME] \"Associated on channel 6, RSSI -60 dBm\" - (00000006)(0ffffffc4)");
    }));
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(errorLines(), (std::vector<std::string>{"link up", "link down (50)", "link up"}));

    tool->signal(SIGINT);
    EXPECT_EQ(tool->wait(), 0);
}

TEST_F(TraceTool, PrintsOneLinePerModemFrame) {
    ScriptedDriver driver(adapters.path(), "adapter");
    std::vector<uint32_t> stream{0xBABE0001, 0xA, 0xB, 0xBABE0005};
    stream.resize(stream.size() + 64, 0x1111);
    // The stream of 4 + 64 = 68 words travels in two blocks, of 64 and of 4 words. Each block
    // starts with a word holding its length in the low half and 0x3E above it, and the tool has to
    // join the blocks again.
    std::vector<uint32_t> words{static_cast<uint32_t>(64) | (0x3Eu << 16)};
    words.insert(words.end(), stream.begin(), stream.begin() + 64);
    words.push_back(static_cast<uint32_t>(stream.size() - 64) | (0x3Eu << 16));
    words.insert(words.end(), stream.begin() + 64, stream.end());
    driver.queueTrace(words + awake());
    start({"--period", "20", "--duration", "30"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return outputHas("modem1 frame 5 8"); }));
    tool->signal(SIGTERM);
    EXPECT_EQ(tool->wait(), 0);
}

TEST_F(TraceTool, MessageTableFromTheCurrentFolderReplacesTheShippedOne) {
    ScriptedDriver driver(adapters.path(), "adapter");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool starts. Its key 00010001 is module 1, id 1, the message queued below.
    std::ofstream(work.file("mine.ini")) << "[Mine]\n00010001=\"my own text\"\n";
    driver.queueTrace(firmware(1, 1) + awake(65));
    start({"--period", "20", "--ini", "mine.ini"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return outputLines().size() >= 2; }));
    EXPECT_EQ(outputLines(),
              (std::vector<std::string>{"[HAL] \"my own text\" - (00000000)(000000000)",
                                        "[PHY] Unknown resource string 00050003 - "
                                        "(00000000)(000000000)"}))
        << "the shipped table is gone";
}

TEST_F(TraceTool, ConfigurationInTheCurrentFolderWinsOverTheInstalledOne) {
    ScriptedDriver driver(adapters.path(), "adapter");
    std::ofstream(work.file("Halvox.xml"))
        << "<cfg>\n<ModulesList name=\"Elements\">\n<M name=\"LOCAL\" tag=\"1\"/>\n"
           "</ModulesList>\n</cfg>\n";
    driver.queueTrace(firmware(1, 1) + awake(65));
    start({"--period", "20"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return outputLines().size() >= 2; }));
    // The local file names only module 1, so module 5 turns Unknown, and the text shipped for
    // 00010001 is not found either: nothing is merged in from the installed configuration.
    EXPECT_EQ(outputLines(),
              (std::vector<std::string>{
                  "[LOCAL] Unknown resource string 00010001 - (00000000)(000000000)",
                  "[Unknown] Unknown resource string 00050003 - (00000000)(000000000)"}));
}

TEST_F(TraceTool, ARemoteConsoleLineLeavesTheTraceOnTheLocalAdapter) {
    // Port 1 has no console behind it: a reconnect carried to the console would fail each time.
    ScriptedDriver driver(adapters.path(), "adapter");
    std::ofstream(work.file("Halvox.xml"))
        << "<cfg>\n<RemoteConsole host=\"127.0.0.1\" port=\"1\" timeout=\"500\"/>\n"
           "<ModulesList name=\"Elements\">\n<M name=\"LOCAL\" tag=\"1\"/>\n"
           "</ModulesList>\n</cfg>\n";
    driver.queueTrace(firmware(1, 1) + awake(65));
    start({"--period", "20"});
    const std::string first = "[LOCAL] Unknown resource string 00010001 - (00000000)(000000000)";
    ASSERT_TRUE(testsupport::waitUntil([&] { return outputHas(first); }))
        << testsupport::readFile(errors());
    // Past two reopen periods, a second batch still arrives over the same link.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    driver.queueTrace(firmware(1, 2) + awake(65));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return outputHas("[LOCAL] Unknown resource string 00010002 - (00000000)(000000000)");
    }));
    // A single report shows that the link was neither lost nor reopened between the two batches.
    EXPECT_EQ(errorLines(), std::vector<std::string>{"link up"});
    tool->signal(SIGINT);
    EXPECT_EQ(tool->wait(), 0);
}

TEST_F(TraceTool, StopsAfterItsDurationAndRefusesBadArguments) {
    start({"--period", "20", "--duration", "0"});
    EXPECT_EQ(tool->wait(), 0);
    // A missing value, zero, a negative number, a word in place of a number and an unknown option
    // all end with code 2. A well-formed command whose file cannot be read ends with 1 instead.
    const std::vector<std::vector<std::string>> bad{
        {"--period"}, {"--period", "0"}, {"--period", "-5"}, {"--duration", "x"}, {"--bogus"}};
    for (const auto& args : bad) {
        start(args);
        // Waiting here also makes sure one run has ended before the next start replaces it.
        EXPECT_EQ(tool->wait(), 2) << args[0];
    }
    start({"--ini", "absent.ini"});
    EXPECT_EQ(tool->wait(), 1);
    EXPECT_NE(testsupport::readFile(errors()).find("cannot read 'absent.ini'"), std::string::npos);
}

}  // namespace
