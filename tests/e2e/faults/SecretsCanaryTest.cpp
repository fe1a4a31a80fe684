// A canary WEP key stored in profiles of every kind, with the debug output on: it shows up
// nowhere but in the protected store, in no encoding a leak would take (text, the key's bytes,
// one digit per byte as the driver takes it, UTF-16; each raw, in hexadecimal and in .reg hex),
// and no core file of a process holding a key is written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::ChildProcess;
using testsupport::SimProcess;
using testsupport::TempDir;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kProfileCanary = "C0FFEE5AFE0DDBA11C0DE0CAFE";  // 26 digits
constexpr const char* kQuaysideKey = "1A2B3C4D5E";  // the default scenario's WEP network

std::string hexByte(uint8_t byte, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    return {digits[byte >> 4], digits[byte & 15]};
}

int digitValue(char digit) {
    return std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0'
                                                           : std::toupper(digit) - 'A' + 10;
}

// Every form in which `key` (hexadecimal digits) could leak.
std::vector<std::string> leakForms(const std::string& key) {
    std::vector<std::vector<uint8_t>> byteForms(4);
    for (size_t i = 0; i < key.size(); ++i) {
        byteForms[0].push_back(static_cast<uint8_t>(key[i]));  // the text
        byteForms[1].push_back(static_cast<uint8_t>(key[i]));  // the text in UTF-16
        byteForms[1].push_back(0);
        byteForms[2].push_back(static_cast<uint8_t>(digitValue(key[i])));  // a digit per byte
        if (i % 2 == 1) {
            byteForms[3].push_back(
                static_cast<uint8_t>(digitValue(key[i - 1]) * 16 + digitValue(key[i])));
        }
    }
    std::vector<std::string> forms;
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    forms.push_back(key);
    forms.push_back(lower);
    for (const auto& bytes : byteForms) {
        forms.emplace_back(bytes.begin(), bytes.end());
        // Hexadecimal text may be cut by a line break: its first half (at least 8 bytes, so
        // chance matches in other hexadecimal text stay out) is enough.
        size_t headSize = std::min(bytes.size(), std::max<size_t>(bytes.size() / 2, 8));
        std::vector<uint8_t> head(bytes.begin(), bytes.begin() + headSize);
        for (bool upper : {false, true}) {
            for (const char* separator : {"", " ", ","}) {
                std::string text;
                for (uint8_t byte : head) {
                    text += (text.empty() ? "" : separator) + hexByte(byte, upper);
                }
                forms.push_back(text);
            }
        }
    }
    return forms;
}

class SecretsCanary : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(runtime.file("run"));
        sim = std::make_unique<SimProcess>(adapters.path(), std::vector<std::string>{},
                                           std::vector<std::string>{"TarveloSim0"});
        ASSERT_TRUE(sim->ready());
    }
    std::map<std::string, std::string> environment() const {
        return {{"W32N50_ADAPTERS", adapters.path()}, {"XDG_CONFIG_HOME", home.file("config")},
                {"XDG_DATA_HOME", home.file("data")}, {"XDG_RUNTIME_DIR", runtime.file("run")},
                {"TMPDIR", runtime.file("run")},      {"TARVELO_DEBUG", "1"}};
    }
    // Runs tarvelo with `key` on its standard input; keeps what it printed and the arguments
    // and environment the running process showed.
    void run(const std::vector<std::string>& args, const std::string& key) {
        std::string keyFile = input.file("key");
        std::ofstream(keyFile) << key << "\n";
        std::string command = "exec '" + testsupport::binDir() + "/tarvelo'";
        for (const auto& arg : args) {
            command += " '" + arg + "'";
        }
        command += " < '" + keyFile + "'";
        std::string tag = std::to_string(runs++);
        ChildProcess child("/bin/sh", {"-c", command}, environment(), output.file("out" + tag),
                           output.file("err" + tag));
        while (child.running()) {
            for (const char* part : {"cmdline", "environ"}) {
                std::string seen =
                    testsupport::readFile("/proc/" + std::to_string(child.pid()) + "/" + part);
                if (!seen.empty()) {
                    std::ofstream(output.file(std::string(part) + tag)) << seen;
                }
            }
            ::usleep(5000);
        }
        EXPECT_EQ(child.wait(), 0) << testsupport::readFile(output.file("err" + tag));
        fs::remove(keyFile);
    }
    // Files holding a leak form of `key`, with the form found.
    std::vector<std::string> leaksOf(const std::string& key) const {
        std::vector<std::string> found;
        for (const std::string& folder : {home.path(), runtime.path(), output.path()}) {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (!entry.is_regular_file()) {
                    continue;
                }
                std::string content = testsupport::readFile(entry.path());
                for (const std::string& form : leakForms(key)) {
                    if (content.find(form) != std::string::npos) {
                        found.push_back(entry.path().string() + ": " + form);
                    }
                }
            }
        }
        return found;
    }

    TempDir adapters;
    TempDir home;
    TempDir runtime;
    TempDir output;
    TempDir input;
    std::unique_ptr<SimProcess> sim;
    int runs = 0;
};

TEST_F(SecretsCanary, KeysOfEveryKindOfProfileStayInTheProtectedStore) {
    run({"profiles", "add", "--name", "Infra", "--ssid", "Canary", "--security", "wep",
         "--key-index", "1", "--wep-key-file", "-"},
        kProfileCanary);
    run({"profiles", "add", "--name", "Cell", "--ssid", "Canary cell", "--mode", "ad-hoc",
         "--channel", "6", "--security", "wep", "--key-index", "3", "--wep-key-file", "-"},
        kProfileCanary);
    run({"profiles", "edit", "Infra", "--key-index", "4", "--wep-key-file", "-"}, kProfileCanary);
    run({"profiles", "show", "Infra"}, "");
    run({"profiles", "--json"}, "");
    run({"connect", "--ssid", "Quayside", "--key-index", "1", "--wep-key-file", "-"}, kQuaysideKey);
    run({"status", "--json"}, "");

    // The keys did reach the store: shown on request.
    run({"profiles", "show", "Infra", "--show-keys"}, "");
    std::string shown = testsupport::readFile(output.file("out" + std::to_string(runs - 1)));
    ASSERT_NE(shown.find(kProfileCanary), std::string::npos) << shown;
    fs::remove(output.file("out" + std::to_string(runs - 1)));
    ASSERT_FALSE(testsupport::readFile(home.file("config") + "/Tarvelo/registry.reg").empty());

    for (const char* key : {kProfileCanary, kQuaysideKey}) {
        std::vector<std::string> leaks = leaksOf(key);
        EXPECT_TRUE(leaks.empty()) << leaks.size() << " leaks, first " << leaks.front();
    }
}

// A core of tarvelo once held the WEP key it was given in clear. Here it waits for a network
// to accept its key and is made to dump core (SIGABRT, core files allowed): it writes none.
TEST_F(SecretsCanary, AProcessHoldingAKeyWritesNoCore) {
    std::string pattern = testsupport::readFile("/proc/sys/kernel/core_pattern");
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    if (pattern.empty() || pattern[0] == '|' || pattern.find('/') != std::string::npos ||
        core.rlim_max == 0) {
        GTEST_SKIP() << "no core would land in the working folder: pattern " << pattern;
    }
    std::string keyFile = input.file("key");
    std::ofstream(keyFile) << kProfileCanary << "\n";
    TempDir cwd;
    ChildProcess child("/bin/sh",
                       {"-c", "ulimit -S -c \"$(ulimit -H -c)\" && exec '" + testsupport::binDir() +
                                  "/tarvelo' connect --ssid Quayside --key-index 1 "
                                  "--wep-key-file '" +
                                  keyFile + "' --timeout 60"},
                       environment(), output.file("core-out"), output.file("core-err"), cwd.path());
    // Joining with the wrong key: tarvelo holds it until the time-out.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        std::string state = testsupport::sendControlLine(adapters.file("TarveloSim0.ctl"), "state");
        return state.find("\"joining\":true") != std::string::npos &&
               state.find("\"ssid\":\"Quayside\"") != std::string::npos;
    })) << testsupport::readFile(output.file("core-err"));

    child.signal(SIGABRT);
    EXPECT_EQ(child.wait(), 128 + SIGABRT);
    std::vector<std::string> cores;
    for (const auto& entry : fs::directory_iterator(cwd.path())) {
        std::string content = testsupport::readFile(entry.path());
        cores.push_back(
            entry.path().filename().string() +
            (content.find(kProfileCanary) != std::string::npos ? " (holds the key)" : ""));
    }
    EXPECT_TRUE(cores.empty()) << cores.front();
}

}  // namespace
