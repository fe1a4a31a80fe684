// The files that tie pelmora to the desktop: the entry, the metainfo and the autostart entry pass
// their validators without a word (when installed), agree with each other and with the program,
// and the icon theme gets the scalable icon and a PNG of each size the install rules put in
// place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "PelmoraApp.h"
#include "TestSupport.h"
#include "platform/AutostartEntry.h"

using testsupport::TempDir;

namespace {

constexpr const char* kDesktopId = CPelmoraApp::kDesktopId;
constexpr const char* kIconName = "tarvelo-utility";
const int kIconSizes[] = {16, 22, 24, 32, 48, 64};

std::string desktopFile() {
    return testsupport::sourceDir() + "/data/" + kDesktopId + ".desktop";
}

std::string metainfoFile() {
    return testsupport::sourceDir() + "/data/metainfo/" + kDesktopId + ".metainfo.xml";
}

// An autostart entry for a program installed in a folder whose path needs quoting.
std::string autostartFile() {
    static testsupport::TempDir folder;
    std::string path = folder.file("autostart.desktop");
    auto content = platform::AutostartEntry::Content("/opt/Tarvelo Utility $1/bin/pelmora");
    std::ofstream(path) << content.value_or("");
    return path;
}

// The tool's path in PATH, or empty.
std::string findTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// The value of `key` in the desktop entry's main group; empty when absent.
std::string desktopValue(const std::string& entry, const std::string& key) {
    std::stringstream lines(entry);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

// The text of the first <tag> element of an XML file.
std::string elementText(const std::string& xml, const std::string& tag) {
    size_t open = xml.find("<" + tag);
    size_t start = open == std::string::npos ? open : xml.find('>', open);
    size_t end = start == std::string::npos ? start : xml.find("</" + tag + ">", start);
    return end == std::string::npos ? std::string() : xml.substr(start + 1, end - start - 1);
}

// Width and height from a PNG's header chunk; zero when the file is no PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 24 || bytes.compare(0, kSignature.size(), kSignature) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    auto be32 = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
        }
        return value;
    };
    return {be32(16), be32(20)};
}

struct ValidatorCase {
    const char* tool;
    std::vector<std::string> args;
    std::string (*file)();
};

void PrintTo(const ValidatorCase& c, std::ostream* out) {
    *out << c.tool;
}

std::string validatorCaseName(const ::testing::TestParamInfo<ValidatorCase>& info) {
    const char* names[] = {"DesktopEntry", "Metainfo", "AutostartEntry"};
    return names[info.index];
}

class Validator : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(Validator, AcceptsTheFile) {
    const ValidatorCase& c = GetParam();
    std::string tool = findTool(c.tool);
    if (tool.empty()) {
        GTEST_SKIP() << c.tool << " is not installed";
    }
    TempDir home;
    std::vector<std::string> args = c.args;
    args.push_back(c.file());
    testsupport::ProgramRun run =
        testsupport::runProgram(tool, args, {}, home.file("out"), home.file("err"));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Silent: no error, warning, information or hint, pedantic ones included.
    for (const char* word : {"error", "warning", "hint", "W:", "I:", "P:", "E:"}) {
        EXPECT_EQ(run.out.find(word), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(word), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DesktopFiles, Validator,
    ::testing::Values(ValidatorCase{"desktop-file-validate", {}, desktopFile},
                      ValidatorCase{
                          "appstreamcli", {"validate", "--no-net", "--pedantic"}, metainfoFile},
                      ValidatorCase{"desktop-file-validate", {}, autostartFile}),
    validatorCaseName);

TEST(DesktopFiles, EntryMetainfoAndProgramAgree) {
    std::string entry = testsupport::readFile(desktopFile());
    std::string metainfo = testsupport::readFile(metainfoFile());
    ASSERT_FALSE(entry.empty());
    ASSERT_FALSE(metainfo.empty());
    EXPECT_EQ(elementText(metainfo, "id"), kDesktopId);
    EXPECT_EQ(elementText(metainfo, "launchable"), std::string(kDesktopId) + ".desktop");
    EXPECT_EQ(elementText(metainfo, "project_license"), "MIT");
    EXPECT_FALSE(elementText(metainfo, "summary").empty());
    EXPECT_NE(elementText(metainfo, "description").find("<p>"), std::string::npos);
    EXPECT_EQ(desktopValue(entry, "Icon"), kIconName);
    EXPECT_EQ(desktopValue(entry, "Exec"), "pelmora");
    // On X11 the toolkit names the windows' class after the application, which is the id.
    EXPECT_EQ(desktopValue(entry, "StartupWMClass"), kDesktopId);
    // One main category: the program is listed once in the desktop's menu.
    EXPECT_EQ(desktopValue(entry, "Categories"), "Network;Monitor;");
    // The newest release is this version.
    size_t release = metainfo.find("<release version=\"");
    ASSERT_NE(release, std::string::npos);
    EXPECT_EQ(metainfo.substr(release, metainfo.find('"', release + 18) - release + 1),
              std::string("<release version=\"") + TARVELO_PROJECT_VERSION + "\"");
}

TEST(DesktopFiles, InstallPutsTheEntryMetainfoAndEveryIconInPlace) {
    std::string cmake = findTool("cmake");
    ASSERT_FALSE(cmake.empty());
    TempDir prefix;
    std::string buildDir = testsupport::binDir() + "/..";
    testsupport::ProgramRun install =
        testsupport::runProgram(cmake, {"--install", buildDir, "--prefix", prefix.path()}, {},
                                prefix.file("out"), prefix.file("err"));
    ASSERT_EQ(install.status, 0) << install.err;

    std::string share = prefix.path() + "/share";
    EXPECT_EQ(testsupport::readFile(share + "/applications/" + kDesktopId + ".desktop"),
              testsupport::readFile(desktopFile()));
    EXPECT_EQ(testsupport::readFile(share + "/metainfo/" + kDesktopId + ".metainfo.xml"),
              testsupport::readFile(metainfoFile()));
    std::string svg =
        testsupport::readFile(share + "/icons/hicolor/scalable/apps/tarvelo-utility.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    for (int size : kIconSizes) {
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        std::string png =
            testsupport::readFile(share + "/icons/hicolor/" + folder + "/apps/tarvelo-utility.png");
        auto expected = std::make_pair(static_cast<uint32_t>(size), static_cast<uint32_t>(size));
        EXPECT_EQ(pngSize(png), expected) << folder;
    }
    // The manual pages are installed compressed, as the README says.
    std::string readme = testsupport::readFile(testsupport::sourceDir() + "/README.md");
    EXPECT_NE(readme.find("`share/man/man1/PROGRAM.1.gz`"), std::string::npos);
    EXPECT_EQ(readme.find("`share/man/man1/PROGRAM.1`"), std::string::npos);
    EXPECT_FALSE(testsupport::readFile(share + "/man/man1/tarvelo.1.gz").empty());
    // The program's data folder keeps only the program's data.
    struct stat info {};
    EXPECT_NE(::stat((share + "/tarvelo/metainfo").c_str(), &info), 0);
    EXPECT_NE(::stat((share + "/tarvelo/icons").c_str(), &info), 0);
}

}  // namespace
