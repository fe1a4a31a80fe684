// WPA2 and WPA3 Personal and hidden networks through `tarvelo` on the default scenario: each
// security kind against each kind of network, right and wrong passphrases, passphrases of the
// wrong length, hidden networks, and a canary passphrase that must show up nowhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TarveloCli.h"

using clitest::CliRun;
using clitest::TarveloCli;
using nlohmann::json;

namespace {

// The default scenario's WPA networks and their passphrases.
constexpr const char* kWpa2Net = "Chandlery";
constexpr const char* kWpa2Pass = "rope-and-tackle-42";
constexpr const char* kWpa3Net = "Marina";
constexpr const char* kWpa3Pass = "tide tables at noon";
constexpr const char* kMixedNet = "Customs House";
constexpr const char* kMixedPass = "bonded-warehouse";
constexpr const char* kHiddenNet = "Harbourmaster";
constexpr const char* kHiddenPass = "keep-the-light-on";

enum class Via { Profile, Ssid, Hidden };

struct WpaRow {
    const char* name;
    Via via;
    const char* security;  // the profile's --security
    std::string ssid;
    std::string passphrase;  // written to a file given with --passphrase-file; empty: none
    int status;
    const char* says;  // in the output (status 0) or the errors
};

void PrintTo(const WpaRow& row, std::ostream* out) {
    *out << row.name;
}

const std::string kTooLong(64, 'z');  // 64 characters must be hexadecimal digits

class WpaConnect : public TarveloCli, public ::testing::WithParamInterface<WpaRow> {
protected:
    std::string passphraseFile(const std::string& text) {
        std::string path = work.file("passphrase");
        std::ofstream(path) << text << "\n";
        return path;
    }
    // Adds the row's profile and connects with it, or connects by name; the last command's run.
    CliRun connect(const WpaRow& row) {
        std::vector<std::string> secret;
        if (!row.passphrase.empty()) {
            secret = {"--passphrase-file", passphraseFile(row.passphrase)};
        }
        std::vector<std::string> args;
        if (row.via == Via::Profile) {
            args = {"profiles", "add",    "--name",         "P",          "--ssid",
                    row.ssid,   "--mode", "infrastructure", "--security", row.security};
            args.insert(args.end(), secret.begin(), secret.end());
            CliRun added = run(args);
            if (added.status != 0) {
                return added;
            }
            return run({"connect", "--profile", "P", "--timeout", "3"});
        }
        args = {"connect", "--ssid", row.ssid, "--timeout", "3"};
        if (row.via == Via::Hidden) {
            args.push_back("--hidden");
        }
        args.insert(args.end(), secret.begin(), secret.end());
        return run(args);
    }
};

TEST_P(WpaConnect, EndsAsTheNetworkTakesItsKindAndPassphrase) {
    const WpaRow& row = GetParam();
    CliRun result = connect(row);
    EXPECT_EQ(result.status, row.status) << result.out << result.err;
    const std::string& said = row.status == 0 ? result.out : result.err;
    EXPECT_NE(said.find(row.says), std::string::npos) << said;
    json status = runJson({"status", "--json"});
    EXPECT_EQ(status["associated"], row.status == 0);
    if (row.status == 0) {
        EXPECT_EQ(status["ssid"], row.ssid);
    }
}

const std::string kWrongPassphrase = "not-the-passphrase";
const char* const kRefused = "refused the security asked for";

INSTANTIATE_TEST_SUITE_P(
    Kinds, WpaConnect,
    ::testing::Values(
        // Each kind against each kind of network, with the right passphrase.
        WpaRow{"Wpa2OnWpa2", Via::Profile, "wpa2", kWpa2Net, kWpa2Pass, 0,
               "Connected to Chandlery"},
        WpaRow{"Wpa2OnWpa3", Via::Profile, "wpa2", kWpa3Net, kWpa3Pass, 1, kRefused},
        WpaRow{"Wpa2OnMixed", Via::Profile, "wpa2", kMixedNet, kMixedPass, 0, "Connected to"},
        WpaRow{"Wpa3OnWpa2", Via::Profile, "wpa3", kWpa2Net, kWpa2Pass, 1, kRefused},
        WpaRow{"Wpa3OnWpa3", Via::Profile, "wpa3", kWpa3Net, kWpa3Pass, 0, "Connected to Marina"},
        WpaRow{"Wpa3OnMixed", Via::Profile, "wpa3", kMixedNet, kMixedPass, 0, "Connected to"},
        WpaRow{"BothOnWpa2", Via::Profile, "wpa2/wpa3", kWpa2Net, kWpa2Pass, 0, "Connected to"},
        WpaRow{"BothOnWpa3", Via::Profile, "wpa2/wpa3", kWpa3Net, kWpa3Pass, 0, "Connected to"},
        WpaRow{"BothOnMixed", Via::Profile, "wpa2/wpa3", kMixedNet, kMixedPass, 0, "Connected to"},
        WpaRow{"Wpa2OnOpen", Via::Profile, "wpa2", "Harbour", kWpa2Pass, 1, kRefused},
        WpaRow{"NoneOnWpa2", Via::Profile, "none", kWpa2Net, "", 1,
               "did not associate with Chandlery"},
        // Wrong passphrases say so by name.
        WpaRow{"Wpa2Wrong", Via::Profile, "wpa2", kWpa2Net, kWrongPassphrase, 1,
               "tarvelo: The passphrase for Chandlery was not accepted"},
        WpaRow{"Wpa3Wrong", Via::Profile, "wpa3", kWpa3Net, kWrongPassphrase, 1,
               "The passphrase for Marina was not accepted"},
        WpaRow{"BothWrongOnMixed", Via::Profile, "wpa2/wpa3", kMixedNet, kWrongPassphrase, 1,
               "The passphrase for Customs House was not accepted"},
        // Passphrases that are no passphrase never reach a profile or the adapter.
        WpaRow{"TooShort", Via::Profile, "wpa2", kWpa2Net, "1234567", 2,
               "8 to 63 printable ASCII characters"},
        WpaRow{"TooLong", Via::Profile, "wpa2", kWpa2Net, kTooLong + "z", 2,
               "8 to 63 printable ASCII characters"},
        WpaRow{"SixtyFourNotHex", Via::Ssid, "", kWpa2Net, kTooLong, 2,
               "8 to 63 printable ASCII characters"},
        WpaRow{"NoPassphraseForAWpaProfile", Via::Profile, "wpa3", kWpa3Net, "", 2,
               "--passphrase-file"},
        // Connects by name, from the scan.
        WpaRow{"ScannedWpa3", Via::Ssid, "", kWpa3Net, kWpa3Pass, 0, "Connected to Marina"},
        WpaRow{"ScannedMixedWrong", Via::Ssid, "", kMixedNet, kWrongPassphrase, 1,
               "The passphrase for Customs House was not accepted"},
        WpaRow{"ScannedWithoutPassphrase", Via::Ssid, "", kWpa2Net, "", 2, "--passphrase-file"},
        WpaRow{"PassphraseForAnOpenNetwork", Via::Ssid, "", "Harbour", kWpa2Pass, 2,
               "no passphrase is needed"},
        // Hidden: listed by no scan, joined by name.
        WpaRow{"HiddenByName", Via::Hidden, "", kHiddenNet, kHiddenPass, 0,
               "Connected to Harbourmaster"},
        WpaRow{"HiddenWrong", Via::Hidden, "", kHiddenNet, kWrongPassphrase, 1,
               "The passphrase for Harbourmaster was not accepted"},
        WpaRow{"HiddenProfile", Via::Profile, "wpa2", kHiddenNet, kHiddenPass, 0,
               "Connected to Harbourmaster"},
        WpaRow{"HiddenNotInTheScan", Via::Ssid, "", kHiddenNet, kHiddenPass, 1,
               "no network named Harbourmaster was found"},
        WpaRow{"NotHeardAtAll", Via::Hidden, "", "Nowhere", kHiddenPass, 1,
               "No network named Nowhere was heard"}),
    [](const auto& row) { return std::string(row.param.name); });

// Every file under a folder, read whole.
std::vector<std::pair<std::string, std::string>> filesUnder(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
        if (entry.is_regular_file()) {
            files.emplace_back(entry.path().string(), testsupport::readFile(entry.path().string()));
        }
    }
    return files;
}

// Every process's arguments and environment that this user may read.
std::string everyCommandLineAndEnvironment() {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        for (const char* part : {"/cmdline", "/environ"}) {
            std::ifstream file(entry.path().string() + part, std::ios::binary);
            all.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return all;
}

}  // namespace

// A passphrase given on standard input, saved in a profile, shown, and used to connect appears
// in no file of the user's folders, no process's arguments or environment, and no debug output
// of tarvelo or the simulated adapter; only --show-keys shows it.
TEST_F(TarveloCli, ACanaryPassphraseIsFoundNowhere) {
    const std::string canary = "canary-7e1f-passphrase";
    std::string file = work.file("canary");
    std::ofstream(file) << canary << "\n";
    std::string debugOn = "TARVELO_DEBUG=1 ";
    CliRun added =
        runProgram("/bin/sh", {"-c", debugOn + testsupport::binDir() +
                                         "/tarvelo profiles add --name Chand --ssid "
                                         "Chandlery --mode infrastructure --security wpa2 "
                                         "--passphrase-file - < " +
                                         file});
    ASSERT_EQ(added.status, 0) << added.err;
    std::filesystem::remove(file);

    testsupport::ChildProcess waiting(
        testsupport::binDir() + "/tarvelo", {"connect", "--profile", "Chand", "--timeout", "10"},
        [&] {
            auto env = environment();
            env["TARVELO_DEBUG"] = "1";
            return env;
        }(),
        work.file("connect.out"), work.file("connect.err"));
    // While it waits for the association, nobody's arguments or environment hold it.
    EXPECT_EQ(everyCommandLineAndEnvironment().find(canary), std::string::npos);
    EXPECT_EQ(waiting.wait(std::chrono::seconds(30)), 1)
        << "the canary is not Chandlery's passphrase";
    std::string connectErr = testsupport::readFile(work.file("connect.err"));
    EXPECT_NE(connectErr.find("The passphrase for Chandlery was not accepted"), std::string::npos)
        << connectErr;

    CliRun hidden = run({"profiles", "show", "Chand"});
    CliRun hiddenJson = run({"profiles", "show", "Chand", "--json"});
    EXPECT_NE(hidden.out.find("Passphrase: **********"), std::string::npos) << hidden.out;
    EXPECT_EQ(json::parse(hiddenJson.out)["passphraseSet"], true);
    EXPECT_FALSE(json::parse(hiddenJson.out).contains("passphrase"));
    json shown = runJson({"profiles", "show", "Chand", "--show-keys", "--json"});
    EXPECT_EQ(shown["passphrase"], canary);
    EXPECT_EQ(shown["security"], "wpa2");

    std::string state = testsupport::sendControlLine(
        adapters.file(std::string(clitest::kAdapter) + ".ctl"), "state");
    for (const std::string& said :
         {added.out, added.err, connectErr, hidden.out, hiddenJson.out, state}) {
        EXPECT_EQ(said.find(canary), std::string::npos) << said;
    }
    for (const auto& [path, text] : filesUnder(home.path())) {
        EXPECT_EQ(text.find(canary), std::string::npos) << path;
    }
    for (const auto& [path, text] : filesUnder(adapters.path())) {
        EXPECT_EQ(text.find(canary), std::string::npos) << path;
    }
}
