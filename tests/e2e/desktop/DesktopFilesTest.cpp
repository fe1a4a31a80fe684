// The files that tie pelmora to the desktop: the entry and the metainfo pass their validators
// (when installed), agree with each other and with the program, and the icon theme gets the
// scalable icon and a PNG of each size the install rules put in place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "PelmoraApp.h"
#include "TestSupport.h"

using testsupport::TempDir;

namespace {

constexpr const char* kDesktopId = "tarvelo-utility";
const int kIconSizes[] = {16, 22, 24, 32, 48, 64};

std::string desktopFile() {
    return testsupport::sourceDir() + "/data/" + kDesktopId + ".desktop";
}

std::string metainfoFile() {
    return testsupport::sourceDir() + "/data/metainfo/" + kDesktopId + ".metainfo.xml";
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
    EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    DesktopFiles, Validator,
    ::testing::Values(ValidatorCase{"desktop-file-validate", {}, desktopFile},
                      // The id is the desktop entry's name, which scripts and users rely on; it
                      // predates the reverse-domain convention the validator would prefer.
                      ValidatorCase{
                          "appstreamcli",
                          {"validate", "--no-net", "--override=cid-desktopapp-is-not-rdns=info"},
                          metainfoFile}),
    [](const auto& testCase) { return testCase.index == 0 ? "DesktopEntry" : "Metainfo"; });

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
    EXPECT_EQ(desktopValue(entry, "Icon"), kDesktopId);
    EXPECT_EQ(desktopValue(entry, "Exec"), "pelmora");
    // On X11 the toolkit names the windows' class after the application.
    EXPECT_EQ(desktopValue(entry, "StartupWMClass"), CPelmoraApp::kAppName);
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
    EXPECT_EQ(testsupport::readFile(share + "/applications/tarvelo-utility.desktop"),
              testsupport::readFile(desktopFile()));
    EXPECT_EQ(testsupport::readFile(share + "/metainfo/tarvelo-utility.metainfo.xml"),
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
    // The program's data folder keeps only the program's data.
    struct stat info {};
    EXPECT_NE(::stat((share + "/tarvelo/metainfo").c_str(), &info), 0);
    EXPECT_NE(::stat((share + "/tarvelo/icons").c_str(), &info), 0);
}

}  // namespace
