// The INI profile reader: section names and section lines with the profile functions'
// buffer rules, and where a bare file name is looked up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/IniFile.h"

namespace {

using platform::IniFile;

// The strings of a profile function's buffer, and whether it ended with two NULs.
std::vector<std::string> strings(const std::vector<char>& buffer, uint32_t length) {
    std::vector<std::string> out;
    size_t at = 0;
    // The length is tested first, so the buffer isn't read beyond what was reported. An empty
    // string marks the end of the list.
    while (at < length && buffer[at] != '\0') {
        out.emplace_back(buffer.data() + at);
        // Steps over the string and its NUL.
        at += out.back().size() + 1;
    }
    return out;
}

std::vector<std::string> namesOf(const IniFile& file, uint32_t size = 1000) {
    // The filler is not zero, so a terminator the reader failed to write isn't supplied by the
    // buffer itself.
    std::vector<char> buffer(size, 'X');
    uint32_t length = file.sectionNames(buffer.data(), size);
    return strings(buffer, length);
}

std::vector<std::string> linesOf(const IniFile& file, const std::string& section,
                                 uint32_t size = 1000) {
    std::vector<char> buffer(size, 'X');
    uint32_t length = file.section(section, buffer.data(), size);
    return strings(buffer, length);
}

// Each oddity has its use: a byte order mark, a key before any section, a comment, mixed line
// ends, blanks inside brackets, a header without its closing bracket, and a section name repeated
// in another case.
const char kSample[] =
    "\xEF\xBB\xBF"
    "orphan=\"before any section\"\n"
    "; a comment\n"
    "[First]\n"
    "  key1=\"one\"  \r\n"
    "\n"
    "key2 = \"spaced\"\n"
    "no equals sign\n"
    "[ Second ]\n"
    "key3=\"three\"\n"
    "[Broken\n"
    "[first]\n"
    "key4=\"shadowed\"\n";

TEST(IniFile, ListsSectionNamesInFileOrder) {
    // Names keep their case and lose the blanks inside the brackets. The repeated section is
    // listed too, although a lookup by name doesn't reach it.
    EXPECT_EQ(namesOf(IniFile::fromText(kSample)),
              (std::vector<std::string>{"First", "Second", "first"}));
}

TEST(IniFile, GivesTheTrimmedLinesOfTheFirstSectionOfThatName) {
    IniFile file = IniFile::fromText(kSample);
    // Names match without regard to case and the first match wins, so key4 under the later [first]
    // doesn't appear. The blank line is dropped, while a line without an equals sign is kept.
    EXPECT_EQ(linesOf(file, "FIRST"),
              (std::vector<std::string>{"key1=\"one\"", "key2 = \"spaced\"", "no equals sign"}));
    // Without a closing bracket, "[Broken" opens no section and counts as a line of the current
    // one.
    EXPECT_EQ(linesOf(file, "Second"), (std::vector<std::string>{"key3=\"three\"", "[Broken"}));
    EXPECT_TRUE(linesOf(file, "Third").empty());
}

TEST(IniFile, CutListEndsWithTwoNulsAndReportsSizeMinusTwo) {
    IniFile file = IniFile::fromText("[abc]\n[defgh]\n");
    struct Case {
        uint32_t size;
        uint32_t expectedLength;
        std::string expectedBytes;
    };
    // The length counts the NUL after each name but not the final one: 4 + 6 = 10, so 11 bytes
    // hold the whole list. With 10 bytes, the first 8 are kept, "abc", NUL and "defg", then two
    // NULs follow and 8 is returned.
    const Case cases[] = {
        {20, 10, std::string("abc\0defgh\0\0", 11)}, {11, 10, std::string("abc\0defgh\0\0", 11)},
        {10, 8, std::string("abc\0defg\0\0", 10)},   {6, 4, std::string("abc\0\0\0", 6)},
        {5, 3, std::string("abc\0\0", 5)},           {2, 0, std::string("\0\0", 2)},
    };
    for (const auto& c : cases) {
        // Four spare bytes let the last check see a write just past the stated size.
        std::vector<char> buffer(c.size + 4, 'X');
        EXPECT_EQ(file.sectionNames(buffer.data(), c.size), c.expectedLength) << c.size;
        EXPECT_EQ(std::string(buffer.data(), c.expectedBytes.size()), c.expectedBytes) << c.size;
        EXPECT_EQ(buffer[c.size], 'X') << "nothing written past the buffer, size " << c.size;
    }
}

TEST(IniFile, EmptyFileGivesAnEmptyList) {
    std::vector<char> buffer(8, 'X');
    EXPECT_EQ(IniFile::fromText("").sectionNames(buffer.data(), 8), 0u);
    EXPECT_EQ(std::string(buffer.data(), 2), std::string("\0\0", 2));
}

class IniFileOnDisk : public ::testing::Test {
protected:
    // The fixture's directories are members, built before SetUp runs, so the path already exists
    // here. TearDown removes the variable so that later tests don't inherit it.
    void SetUp() override { ::setenv("TARVELO_WINDIR", windows.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("TARVELO_WINDIR"); }
    void write(const std::string& path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test opens the file.
        std::ofstream(path, std::ios::binary) << text;
    }

    testsupport::TempDir windows;
    testsupport::TempDir other;
};

TEST_F(IniFileOnDisk, BareNameIsLookedUpInTheWindowsDirectoryAndAPathAsGiven) {
    write(windows.file("table.ini"), "[InWindows]\n");
    write(other.file("table.ini"), "[Elsewhere]\n");
    EXPECT_EQ(platform::windowsDirectory(), windows.path());
    EXPECT_EQ(namesOf(IniFile::open("table.ini")), std::vector<std::string>{"InWindows"});
    EXPECT_EQ(namesOf(IniFile::open(other.file("table.ini"))),
              std::vector<std::string>{"Elsewhere"});
    EXPECT_TRUE(IniFile::open("absent.ini").empty());
}

TEST_F(IniFileOnDisk, FileAboveTheSizeLimitIsRefusedWhole) {
    // The header puts the file 7 bytes over the limit. The section stands at the very start, so
    // reading only the first part would still have found it.
    std::string big = "[Huge]\n" + std::string(IniFile::kMaxFileSize, ';');
    write(windows.file("big.ini"), big);
    EXPECT_TRUE(IniFile::open("big.ini").empty());
}

TEST(IniFileDefaults, WindowsDirectoryIsTheInstalledShareTarvelo) {
    ::unsetenv("TARVELO_WINDIR");
    std::string directory = platform::windowsDirectory();
    // Compares only the last 14 characters, as the leading part depends on where the program is
    // installed.
    EXPECT_EQ(directory.substr(directory.size() - std::string("/share/tarvelo").size()),
              "/share/tarvelo");
}

}  // namespace
