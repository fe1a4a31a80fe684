/*
 * Checks the .reg text format in both directions: text parsed into a registry tree or a batch of
 * changes, and a tree written out as text. Good input goes through parseOrFail and is then
 * compared value by value. Bad input runs as a table of cases that pins the reported line and the
 * empty result. The last test joins the two halves: it writes a tree holding awkward names and
 * values, reads it back and compares the trees whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/RegFileReader.h"
#include "platform/RegFileWriter.h"
#include "platform/Utf16Text.h"

using platform::RegFileReader;
using platform::RegFileWriter;
using platform::RegistryTree;
using platform::RegistryValue;
using platform::RegParseError;

namespace {

constexpr const char* kApp = "Software\\Tarvelo\\Tarvelo Utility";

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// After a parse failure the tree is still returned, so the caller's own checks run too and may add
// further failures.
RegistryTree parseOrFail(const std::string& text) {
    RegistryTree tree;
    RegParseError error;
    EXPECT_TRUE(RegFileReader::parseTree(text, tree, error))
        << "line " << error.line << ": " << error.reason;
    return tree;
}

}  // namespace

TEST(RegFileReader, ReadsAHandMadeFileWithEveryFormItUses) {
    // The text mixes a UTF-8 byte order mark, CRLF line ends, a comment, spaces around a name and
    // its equals sign, and bytes split over two lines. Order matters in two places: "GONE" removes
    // the "Gone" set just before it, and the last block removes the Import tree that the block
    // above it created.
    std::string text =
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; made by hand\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility]\r\n"
        "\"Polling Interval\"=dword:2710\r\n"
        "@=\"default \\\"value\\\" with \\\\ backslash\"\r\n"
        "  \"Blob\" = hex:01,AB,\\\r\n"
        "    ff,0\r\n"
        "\"Expand\"=hex(2):25,00,00,00\r\n"
        "\"Wide\"=hex(1):41,00,0a,00,42,00,00,00\r\n"
        "\"Number\"=hex(4):0a,00,00,00\r\n"
        "\"Gone\"=\"soon\"\r\n"
        "\"GONE\"=-\r\n"
        "[hkey_current_user\\software\\tarvelo\\tarvelo utility\\Profile 0]\r\n"
        "\"ProfName\"=\"Home\"\r\n"
        "[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility\\Import\\Deep]\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility\\Import]\r\n";
    RegistryTree tree = parseOrFail(text);

    // Digits after dword: are hexadecimal: 2710 is 2*4096 + 7*256 + 16 = 10000. The lookup also
    // uses another case than the file does.
    EXPECT_EQ(*tree.findValue(kApp, "polling interval"), RegistryValue::fromDword(10000));
    EXPECT_EQ(*tree.findValue(kApp, ""),
              RegistryValue::fromString("default \"value\" with \\ backslash"));
    // The backslash joins both lines into one list, upper-case AB is accepted, and the single
    // digit 0 counts as a whole byte.
    EXPECT_EQ(*tree.findValue(kApp, "Blob"), RegistryValue::fromBinary({0x01, 0xab, 0xff, 0x00}));
    EXPECT_EQ(*tree.findValue(kApp, "Expand"), RegistryValue::fromOther(2, {0x25, 0, 0, 0}));
    // Type 1 bytes are UTF-16LE text: 41,00 is A, 0a,00 a line feed, 42,00 B, and the closing
    // 00,00 is a terminator that does not become part of the string.
    EXPECT_EQ(*tree.findValue(kApp, "Wide"), RegistryValue::fromString("A\nB"));
    // hex(4) is folded into an ordinary dword, low byte first, so 0a,00,00,00 is 10. Type 2 above
    // keeps its type number and raw bytes instead.
    EXPECT_EQ(*tree.findValue(kApp, "Number"), RegistryValue::fromDword(10));
    EXPECT_EQ(tree.findValue(kApp, "Gone"), nullptr);
    EXPECT_EQ(*tree.findValue(std::string(kApp) + "\\PROFILE 0", "ProfName"),
              RegistryValue::fromString("Home"));
    EXPECT_FALSE(tree.keyExists(std::string(kApp) + "\\Import"));
    EXPECT_FALSE(tree.keyExists(std::string(kApp) + "\\Import\\Deep"));
    // The Profile 0 block spells its parents in lower case, yet it lands under the same key
    // instead of creating a second one.
    EXPECT_EQ(tree.subkeyNames(kApp), std::vector<std::string>{"Profile 0"});
}

TEST(RegFileReader, ReadsUtf16FilesAsTheRegistryEditorExportsThem) {
    std::string utf8 =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Caf\xC3\xA9]\r\n"
        "\"Name\"=\"\xE2\x82\xAC\"\r\n";
    std::vector<uint8_t> wide = platform::utf8ToUtf16le(utf8);
    // The mark FF FE is put in front by hand. Building the string from iterators keeps the zero
    // high bytes of the ASCII characters, where a C string would end at the first one.
    std::string file = "\xFF\xFE" + std::string(wide.begin(), wide.end());
    RegistryTree tree = parseOrFail(file);
    EXPECT_EQ(*tree.findValue("Software\\Caf\xC3\xA9", "Name"),
              RegistryValue::fromString("\xE2\x82\xAC"));
}

struct MalformedCase {
    const char* label;
    std::string text;
    size_t line;
};

// gtest finds this overload through the argument's namespace, so it has to stay beside the struct.
// Failures then show the label instead of a dump of the struct.
void PrintTo(const MalformedCase& testCase, std::ostream* out) {
    *out << testCase.label;
}

class RegFileReaderRejects : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(RegFileReaderRejects, NamesTheLineAndGivesNoChanges) {
    platform::RegistryBatch changes;
    // Puts a change in the batch beforehand, so the final check shows that a failed parse clears
    // what the caller passed in as well as what it read itself.
    changes.createKey("Left over");
    RegParseError error;
    EXPECT_FALSE(RegFileReader::parse(GetParam().text, changes, error));
    EXPECT_EQ(error.line, GetParam().line) << error.reason;
    EXPECT_FALSE(error.reason.empty());
    EXPECT_TRUE(changes.empty());
}

const std::string kHead = "Windows Registry Editor Version 5.00\n\n";
const std::string kKey = "[HKEY_CURRENT_USER\\Software]\n";

// A key block `levels` names deep, each name `name`.
std::string deepKeyLine(size_t levels, const std::string& name) {
    // Starts with one name, so the loop adds levels - 1 more: 3 levels of "a" give a\a\a. A count
    // of 0 would still give one name.
    std::string path = name;
    for (size_t level = 1; level < levels; ++level) {
        path += "\\" + name;
    }
    return "[HKEY_CURRENT_USER\\" + path + "]\n";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegFileReaderRejects,
    ::testing::Values(MalformedCase{"Empty", "", 0},
                      MalformedCase{"NoHeader", "[HKEY_CURRENT_USER\\A]\n", 1},
                      MalformedCase{"ValueBeforeKey", kHead + "\"a\"=dword:1\n", 3},
                      MalformedCase{"OtherRoot", kHead + "[HKEY_LOCAL_MACHINE\\Software]\n", 3},
                      MalformedCase{"RootLookAlike", kHead + "[HKEY_CURRENT_USERS\\Software]\n", 3},
                      MalformedCase{"DeleteRoot", kHead + "[-HKEY_CURRENT_USER]\n", 3},
                      MalformedCase{"EmptyKeyName", kHead + "[HKEY_CURRENT_USER\\A\\\\B]\n", 3},
                      MalformedCase{"UnclosedKey", kHead + "[HKEY_CURRENT_USER\\A\n", 3},
                      MalformedCase{"UnknownEscape", kHead + kKey + "\"a\"=\"C:\\temp\"\n", 4},
                      MalformedCase{"UnclosedText", kHead + kKey + "\"a\"=\"abc\n", 4},
                      MalformedCase{"TextAfterQuote", kHead + kKey + "\"a\"=\"abc\" x\n", 4},
                      MalformedCase{"NoEquals", kHead + kKey + "\"a\" dword:1\n", 4},
                      MalformedCase{"DwordTooLong", kHead + kKey + "\"a\"=dword:123456789\n", 4},
                      MalformedCase{"DwordNotHex", kHead + kKey + "\"a\"=dword:12g\n", 4},
                      MalformedCase{"BadByte", kHead + kKey + "\"a\"=hex:01,2x\n", 4},
                      MalformedCase{"ByteTooWide", kHead + kKey + "\"a\"=hex:100\n", 4},
                      MalformedCase{"EmptyByte", kHead + kKey + "\"a\"=hex:01,,02\n", 4},
                      MalformedCase{"BadType", kHead + kKey + "\"a\"=hex(zz):01\n", 4},
                      MalformedCase{"ContinuesPastEnd", kHead + kKey + "\"a\"=hex:01,\\\n", 4},
                      MalformedCase{"UnknownForm", kHead + kKey + "\"a\"=qword:1\n", 4},
                      MalformedCase{"StrayText", kHead + kKey + "junk\n", 4},
                      MalformedCase{"OddUtf16", "\xFF\xFEW", 0},
                      MalformedCase{"DeeperThanTheRegistryAllows",
                                    kHead + kKey + deepKeyLine(513, "a"), 4},
                      // 512 levels of long names: the parents make 10 MB from 38 kB.
                      MalformedCase{"ParentsOutOfProportionToTheFile",
                                    kHead + deepKeyLine(512, std::string(74, 'n')), 3}),
    [](const auto& testCase) { return testCase.param.label; });

TEST(RegFileReader, APathAtTheDepthLimitReadsWithEveryParent) {
    RegistryTree tree = parseOrFail(kHead + deepKeyLine(512, "a") + "\"x\"=dword:1\n");
    EXPECT_EQ(tree.keys().size(), 513u) << "the root and 512 levels";
    std::string parent = "a";
    // Stops at 511 levels, one short of the full path, so that the deepest key is this parent's
    // single child.
    for (int level = 2; level < 512; ++level) {
        parent += "\\a";
    }
    EXPECT_EQ(tree.subkeyNames(parent), std::vector<std::string>{"a"});
    ASSERT_NE(tree.findValue(parent + "\\a", "x"), nullptr);
}

TEST(RegFileReader, ValuesKeepTheirOrderThroughDeletionsAndRewrites) {
    // Deleting b leaves a, c. Writing "C" changes c in place, and writing b again appends it, so
    // the order ends as a, c, b.
    RegistryTree tree = parseOrFail(kHead + kKey +
                                    "\"a\"=dword:1\n\"b\"=dword:2\n\"c\"=dword:3\n\"B\"=-\n"
                                    "\"C\"=dword:4\n\"b\"=\"again\"\n");
    const auto& values = tree.findKey("Software")->values();
    // Fatal on purpose: the indexing below would run past the end of a shorter list.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].first, "a");
    EXPECT_EQ(values[1].first, "c") << "the spelling first written stays";
    EXPECT_EQ(values[1].second, RegistryValue::fromDword(4));
    EXPECT_EQ(values[2].first, "b");
    EXPECT_EQ(*tree.findValue("Software", "B"), RegistryValue::fromString("again"));
}

TEST(RegFileWriter, WritesTheRegistryEditorsFormat) {
    RegistryTree tree;
    std::string profile = std::string(kApp) + "\\Profile 0";
    tree.setValue(profile, "ProfName", RegistryValue::fromString("Say \"hi\" \\o/"));
    tree.setValue(profile, "NetMode", RegistryValue::fromDword(1));
    tree.setValue(profile, "ActiveSecKey", RegistryValue::fromDword(0xffffffff));
    tree.setValue(profile, "Sec Key 0", RegistryValue::fromBinary(std::vector<uint8_t>(30, 0xab)));
    // Parent keys get blocks of their own although only the profile was set, and values stay in
    // the order they were set. Dwords are padded to eight lower-case digits. The long value breaks
    // after 21 bytes, where the line with its backslash is 80 characters, and the other 9 follow
    // with a two-space indent.
    std::string expected =
        "Windows Registry Editor Version 5.00\n"
        "\n[HKEY_CURRENT_USER\\Software]\n"
        "\n[HKEY_CURRENT_USER\\Software\\Tarvelo]\n"
        "\n[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility]\n"
        "\n[HKEY_CURRENT_USER\\Software\\Tarvelo\\Tarvelo Utility\\Profile 0]\n"
        "\"ProfName\"=\"Say \\\"hi\\\" \\\\o/\"\n"
        "\"NetMode\"=dword:00000001\n"
        "\"ActiveSecKey\"=dword:ffffffff\n"
        "\"Sec Key 0\"=hex:ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,\\\n"
        "  ab,ab,ab,ab,ab,ab,ab,ab,ab\n";
    EXPECT_EQ(RegFileWriter::write(tree), expected);
}

TEST(RegFileWriter, EveryValueSurvivesWritingAndReadingBack) {
    RegistryTree tree;
    tree.setValue("", "AtRoot", RegistryValue::fromDword(7));
    tree.setValue("A", "", RegistryValue::fromString("default"));
    tree.setValue("A", "Lines", RegistryValue::fromString("one\r\ntwo"));
    // The explicit length of 4 keeps both NULs. The last one must survive even though the reader
    // drops a terminator from type 1 bytes.
    tree.setValue("A", "Nul", RegistryValue::fromString(std::string("x\0y\0", 4)));
    // Neither this nor the next value is valid UTF-8: ff and fe cannot occur in it, the final c3
    // lacks its second byte, and ed a0 80 encodes a surrogate. The bytes must come back unchanged.
    tree.setValue("A", "Bytes", RegistryValue::fromString("\xff\xfe raw \xc3"));
    tree.setValue("A", "Both", RegistryValue::fromString("\xff\n\xed\xa0\x80"));
    tree.setValue("A", "Quote\"Back\\slash", RegistryValue::fromString("\\\"\\"));
    // The key name itself contains brackets, so the first ] on the line is not the end of the
    // block header.
    tree.setValue("A\\B]x [y", "Empty", RegistryValue::fromBinary({}));
    tree.setValue("A\\B]x [y", "Long", RegistryValue::fromBinary(std::vector<uint8_t>(1000, 7)));
    tree.setValue("A\\B]x [y", "Other", RegistryValue::fromOther(0x7, {1, 2, 3}));
    // One byte cannot be a UTF-16 unit, so this type 1 value has to come back as raw bytes, not as
    // a string.
    tree.setValue("A\\B]x [y", "OddWide", RegistryValue::fromOther(1, {0x41}));
    // A key without values has to be written too, or the comparison of the trees would miss it.
    tree.createKey("Empty\\Key");

    RegistryTree reread = parseOrFail(RegFileWriter::write(tree));
    EXPECT_EQ(reread, tree);
}
