// tarvelo-modem against a scripted driver: what it prints and writes, and its exit status.
#include <gtest/gtest.h>

#include <fstream>

#include "ScriptedDriver.h"
#include "TestSupport.h"
#include "platform/LittleEndian.h"

namespace {

using testsupport::ScriptedDriver;

// Runs the command-line tool as a child process against a scripted driver living in the test
// process. The tests look at the printed or written output, the request bytes that reached the
// driver, and the exit status: 0 for success, 1 when the exchange, the driver or the output fails,
// 2 for bad arguments. Adapters and captured files have separate folders, and each run replaces
// the captured output, so it must be read before the next run. Requests are taken apart by offset:
// code at 0, status at 4, payload from kData.
constexpr size_t kData = 8;

class ModemTool : public ::testing::Test {
protected:
    // Returns only when the tool has exited, so the captured files and the driver's list of
    // requests are complete for the checks that follow.
    int run(const std::vector<std::string>& args) {
        testsupport::ChildProcess tool(
            testsupport::binDir() + "/tarvelo-modem", args,
            {{"W32N50_ADAPTERS", adapters.path()}, {"W32N50_TIMEOUT_MS", "2000"}},
            work.file("stdout.txt"), work.file("stderr.txt"));
        return tool.wait();
    }
    std::string output() const { return testsupport::readFile(work.file("stdout.txt")); }
    std::string errors() const { return testsupport::readFile(work.file("stderr.txt")); }
    // Requests with code 16 are left out, so a run that sent nothing else still counts as 0.
    size_t modemRequests(const ScriptedDriver& driver) const {
        size_t count = 0;
        for (const auto& request : driver.requests()) {
            count += platform::loadLe32(request.data()) != 16 ? 1 : 0;
        }
        return count;
    }

    testsupport::TempDir adapters;
    testsupport::TempDir work;
};

TEST_F(ModemTool, PeeksPokesAndMovesEepromBytes) {
    // The handler answers by editing the request in place. For code 2416 it stores the address
    // plus one, so a peek at 0x1F has to print 0x20, which proves both that the address arrived
    // and that the reply was read.
    ScriptedDriver driver(adapters.path(), "adapter", [](std::vector<uint8_t>& request) {
        uint32_t code = platform::loadLe32(request.data());
        if (code == 2416) {
            platform::storeLe32(request.data() + kData + 8,
                                platform::loadLe32(request.data() + kData + 4) + 1);
        } else if (code == 2418) {
            // Counting up from 0xF0 passes 0xFF after sixteen bytes and wraps to 0x00, which is
            // why the dump's second row reads 00 01.
            for (int i = 0; i < 20; ++i) {
                request[kData + i] = static_cast<uint8_t>(0xF0 + i);
            }
        }
        return true;
    });
    EXPECT_EQ(run({"peek9", "0x1F"}), 0);
    EXPECT_EQ(output(), "0x00000020\n");
    EXPECT_EQ(run({"poke7", "16", "0xFFFFFFFF"}), 0);
    auto last = driver.requests().back();
    // The digit in the command name travels as the first payload byte. The value sits eight bytes
    // in, and the largest 32-bit number must arrive whole.
    EXPECT_EQ(last[kData], 7);
    EXPECT_EQ(platform::loadLe32(last.data() + kData + 8), 0xFFFFFFFFu);

    EXPECT_EQ(run({"eeprom-read", "0x100", "18"}), 0);
    // A row holds sixteen bytes and starts with its address, so 18 bytes from 0x100 leave two for
    // a row at 0x110.
    EXPECT_EQ(output(),
              "00000100: f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff\n"
              "00000110: 00 01\n");
    EXPECT_EQ(run({"eeprom-read", "0", "3", "--out", work.file("eeprom.bin")}), 0);
    EXPECT_EQ(testsupport::readFile(work.file("eeprom.bin")), "\xF0\xF1\xF2");

    std::ofstream(work.file("in.bin"), std::ios::binary) << "abc";
    EXPECT_EQ(run({"eeprom-write", "7", work.file("in.bin")}), 0);
    last = driver.requests().back();
    EXPECT_EQ(std::string(last.begin() + kData, last.begin() + kData + 3), "abc");
    // The data area fills the first 10240 payload bytes whatever the file's size, so address and
    // length follow at fixed offsets. A message works the same way with 512 bytes.
    EXPECT_EQ(platform::loadLe32(last.data() + kData + 10240), 7u);
    EXPECT_EQ(platform::loadLe32(last.data() + kData + 10244), 3u);
    EXPECT_EQ(run({"message", work.file("in.bin")}), 0);
    EXPECT_EQ(platform::loadLe32(driver.requests().back().data() + kData + 512), 3u);
}

// Past a file size limit the dump fails with its reason instead of killing the tool.
TEST_F(ModemTool, AnOutputPastTheFileSizeLimitIsAnError) {
    ScriptedDriver driver(adapters.path(), "adapter");
    // The limit is set by a shell that then starts the tool, because setting it here would also
    // bind the test process.
    testsupport::ChildProcess tool(
        "/bin/sh",
        testsupport::shellWithFileSizeLimit(
            2, testsupport::binDir() + "/tarvelo-modem",
            {"eeprom-read", "0", "4096", "--out", work.file("eeprom.bin")}),
        {{"W32N50_ADAPTERS", adapters.path()}, {"W32N50_TIMEOUT_MS", "2000"}},
        work.file("stdout.txt"), work.file("stderr.txt"));
    // Writing past the limit raises SIGXFSZ, which ends a process by default, so a normal exit
    // with status 1 shows that the tool lived on to report the error.
    EXPECT_EQ(tool.wait(), 1) << errors();
    EXPECT_NE(errors().find("cannot write '" + work.file("eeprom.bin") + "': File too large"),
              std::string::npos)
        << errors();
}

// Each length is one above its limit, 10241 and 513. Both are bad arguments, hence status 2, and
// the driver must see no request apart from code 16.
TEST_F(ModemTool, RefusesLengthsAboveTheAreasWithoutSending) {
    ScriptedDriver driver(adapters.path(), "adapter");
    EXPECT_EQ(run({"eeprom-read", "0", "10241"}), 2);
    EXPECT_NE(errors().find("above the EEPROM area of 10240 bytes"), std::string::npos);
    std::ofstream(work.file("big.bin"), std::ios::binary) << std::string(513, 'x');
    EXPECT_EQ(run({"message", work.file("big.bin")}), 2);
    EXPECT_NE(errors().find("more than 512 bytes"), std::string::npos);
    EXPECT_EQ(modemRequests(driver), 0u);
}

TEST_F(ModemTool, ARequestTheDriverRefusesFailsAndPrintsNoValue) {
    constexpr uint32_t kInvalidValue = 3;
    ScriptedDriver driver(adapters.path(), "adapter", [](std::vector<uint8_t>& request) {
        // Offset 4 is the status field. The exchange itself succeeds, so the tool can tell a
        // refusal from an answer only by reading this field.
        platform::storeLe32(request.data() + 4, kInvalidValue);
        return true;
    });
    std::ofstream(work.file("in.bin"), std::ios::binary) << "abc";
    const std::vector<std::vector<std::string>> commands{{"peek9", "0x10000"},
                                                         {"poke7", "1", "2"},
                                                         {"eeprom-read", "0xFFF0", "32"},
                                                         {"eeprom-write", "0", work.file("in.bin")},
                                                         {"message", work.file("in.bin")}};
    for (const auto& args : commands) {
        EXPECT_EQ(run(args), 1) << args[0];
        // The refused reply still carries payload bytes, and printing them would pass them off as
        // a value that was read.
        EXPECT_EQ(output(), "") << args[0];
        EXPECT_NE(errors().find("the driver refused the request (status 3)"), std::string::npos)
            << args[0] << ": " << errors();
    }
}

TEST_F(ModemTool, ExitStatusSaysWhatWentWrong) {
    // No driver exists in this test, so a well-formed command gets as far as the exchange and
    // fails with 1; the malformed ones below give 2.
    EXPECT_EQ(run({"peek7", "0"}), 1) << "no adapter";
    EXPECT_NE(errors().find("exchange with the driver failed"), std::string::npos);
    // 4294967296 is one more than 32 bits can hold, and "0x" is a prefix without digits. An input
    // file that cannot be read counts as a bad argument too.
    const std::vector<std::vector<std::string>> bad{{},
                                                    {"peek7"},
                                                    {"peek7", "-1"},
                                                    {"peek7", "0x"},
                                                    {"peek7", "4294967296"},
                                                    {"poke9", "1"},
                                                    {"eeprom-read", "0"},
                                                    {"eeprom-write", "0", work.file("absent")},
                                                    {"frobnicate"}};
    for (const auto& args : bad) {
        EXPECT_EQ(run(args), 2) << (args.empty() ? "" : args[0]);
    }
}

TEST_F(ModemTool, LibraryLoadsWithoutItsFilesAndOnlyTheConfigurationLoaderComplains) {
    testsupport::TempDir empty;
    struct Case {
        const char* halvoxXml;  // null: no file
        std::string expectedDebugOutput;
    };
    // The case without a file has to come first, because the folder is shared and a Halvox.xml
    // written by one case stays there for the next.
    const Case cases[] = {
        {nullptr, "\n\n\n[halvox_cfg::refresh] Error: Can not load configuration file\n\n\n"},
        {"<!-- a comment first -->\n<cfg>\n<ModulesList "
         "name=\"Elements\">\n</ModulesList>\n</cfg>\n",
         "\n\n\n[halvox_cfg::refresh] Error: Can not load configuration file section: "
         "HalvoxConfiguration\n\n\n"},
    };
    std::ofstream(empty.file("ModemStructs.xml")) << "<!-- nothing here -->\n";
    for (const auto& c : cases) {
        if (c.halvoxXml != nullptr) {
            std::ofstream(empty.file("Halvox.xml")) << c.halvoxXml;
        }
        // The shell enters the empty folder first, so files in the folder the tests run from are
        // not picked up. With exec the tool replaces the shell, and the status waited for is its
        // own.
        testsupport::ChildProcess tool(
            "/bin/sh",
            {"-c", "cd '" + empty.path() + "' && exec '" + testsupport::binDir() +
                       "/tarvelo-modem' peek7 0"},
            {{"W32N50_ADAPTERS", adapters.path()},
             {"TARVELO_WINDIR", empty.path()},
             {"TARVELO_DEBUG", "1"}},
            work.file("stdout.txt"), work.file("stderr.txt"));
        EXPECT_EQ(tool.wait(), 1) << "no adapter, but the export answers";
        const std::string debug = errors();
        // Cuts the error text at the tool's own message about the adapter, leaving what the
        // library printed before it.
        EXPECT_EQ(debug.substr(0, debug.find("tarvelo-modem:")), c.expectedDebugOutput);
    }
}

}  // namespace
