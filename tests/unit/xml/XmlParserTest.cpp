// The line-oriented XML reader: its line reader, line kinds, tree, tag names, attributes,
// searches and freeing, quirks included.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "XmlTestFiles.h"
#include "xml_element_pool.h"
#include "xml_parser.h"

namespace {

using namespace std::string_literals;

// unique_ptr calls its deleter only for a non-null pointer, so fclose is not reached when the open
// failed.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Parses content while being constructed and keeps the tree for the test. The file is closed when
// the constructor ends, so tests work on the tree alone.
class ParsedFile {
public:
    ParsedFile(testsupport::TempDir& dir, const std::string& content) : root(pool) {
        std::unique_ptr<std::FILE, FileCloser> file(
            std::fopen(xmltest::writeFile(dir, content).c_str(), "r"));
        LineReader reader(file.get());
        root.parse(reader);
    }
    // Must be declared before root, which is constructed with it. Destruction runs the other way,
    // so the pool outlives the root element.
    xml_element_pool pool;
    xml_element root;
};

std::string repeat(char c, size_t count) {
    return std::string(count, c);
}

// An empty-element line of exactly `length` bytes.
std::string elementLineOfLength(size_t length) {
    // The head is 6 bytes and the tail 3, so a length of 511 takes 502 fill characters. A length
    // below 9 would wrap the unsigned subtraction.
    const std::string head = "<e v=\"";
    const std::string tail = "\"/>";
    return head + repeat('x', length - head.size() - tail.size()) + tail;
}

// The expected tree is in the notation of dumpChildren: children in brackets, siblings parted by a
// bar. An empty string means that the first line opened no element.
struct TreeCase {
    const char* name;
    std::string content;
    std::string expectedTree;
};

void PrintTo(const TreeCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class XmlTree : public ::testing::TestWithParam<TreeCase> {
protected:
    testsupport::TempDir dir;
};

TEST_P(XmlTree, BuildsTheTreeOfTheFirstElement) {
    ParsedFile parsed(dir, GetParam().content);
    EXPECT_EQ(parsed.root.text(), "<__MAIN_HEAD__>");
    EXPECT_TRUE(parsed.root.isRoot());
    EXPECT_EQ(xmltest::dumpChildren(parsed.root), GetParam().expectedTree);
    // Every element of the tree is in the pool, and nothing else.
    std::vector<xml_element*> all;
    EXPECT_EQ(parsed.root.collect_elements(all), parsed.pool.size());
}

// Close lines are counted, not matched by name: in "CloseLineEndsTheInnermostElement" </a> ends b,
// <c/> then joins a, and </b> ends a, so <d/> is not read. A 512-byte line loses its last bracket
// to the next read, and both pieces count as text. The 600-byte line is cut after 511 fill bytes,
// so its second piece starts exactly at <d and is an element. The s suffix in "NulEndsTheLine"
// keeps the bytes after the NUL in the string.
INSTANTIATE_TEST_SUITE_P(
    Files, XmlTree,
    ::testing::Values(
        TreeCase{"OpenEmptyClose", "<a>\n<b/>\n</a>\n", "<a>[<b/>]"},
        TreeCase{"UnclosedAtEndOfFile", "<a>\n<b/>\n", "<a>[<b/>]"},
        TreeCase{"UnclosedNestedWithoutFinalLineFeed", "<a>\n<b>\n<c/>", "<a>[<b>[<c/>]]"},
        TreeCase{"FirstLineComment", "<!-- settings -->\n<a>\n<b/>\n</a>\n", ""},
        TreeCase{"FirstLineBlank", "\n<a/>\n", ""}, TreeCase{"FirstLineText", "hello\n<a/>\n", ""},
        TreeCase{"EmptyFile", "", ""},
        TreeCase{"DeclarationHoldsEverythingUpToAnUnmatchedClose",
                 "<?xml version=\"1.0\"?>\n<a>\n<b/>\n</a>\n<c/>\n</root>\n<d/>\n",
                 "<?xml version=\"1.0\"?>[<a>[<b/>]|<c/>]"},
        TreeCase{"LinesAfterTheTopElementAreNotRead", "<a/>\n<b/>\n", "<a/>"},
        TreeCase{"TwoCloseLinesEndTwoLevelsWhateverTheirNames",
                 "<a>\n<b>\n<c/>\n</x>\n</y>\n<d/>\n", "<a>[<b>[<c/>]]"},
        TreeCase{"CloseLineEndsTheInnermostElement", "<a>\n<b>\n</a>\n<c/>\n</b>\n<d/>\n",
                 "<a>[<b>|<c/>]"},
        TreeCase{"TextAndCommentsInsideAreDropped",
                 "<a>\nsome text\n<!-- one\ntwo -->\n<b/>\n<!---->\n</a>\n", "<a>[<b/>]"},
        TreeCase{"IndentationAndCarriageReturnsAreTrimmed", "  <a>\r\n\t<b x=\"1\"/>  \r\n</a>\r\n",
                 "<a>[<b x=\"1\"/>]"},
        TreeCase{"HighBytesCountAsBlanks", "\xEF\xBB\xBF<a>\n\xC2\xA0<b/>\xC2\xA0\n</a>\n",
                 "<a>[<b/>]"},
        TreeCase{"TagLineWithoutItsFinalBracketIsText", "<a>\n<b x=\"1\"\n<c/>\n</a>\n",
                 "<a>[<c/>]"},
        TreeCase{"NulEndsTheLine", "<a>\n<b/>\0<junk>\n</a>\n"s, "<a>[<b/>]"},
        // Lines are read 511 bytes at a time: 511 bytes fit, a longer line is split.
        TreeCase{"LineOf511BytesIsWhole", "<a>\n" + elementLineOfLength(511) + "\n</a>\n",
                 "<a>[" + elementLineOfLength(511) + "]"},
        TreeCase{"LineOf512BytesIsCut", "<a>\n" + elementLineOfLength(512) + "\n<c/>\n</a>\n",
                 "<a>[<c/>]"},
        TreeCase{"LineOf600BytesIsTwoLines",
                 "<a>\n" + repeat('x', 511) + "<d x=\"" + repeat('y', 80) + "\"/>\n</a>\n",
                 "<a>[<d x=\"" + repeat('y', 80) + "\"/>]"}),
    [](const auto& testCase) { return testCase.param.name; });

// The cases fix the order of the rules. "<!--/>" is a comment although it ends like an empty
// element, "</>" is an empty element although it starts like a close line, and "</a>" is a close
// line although it ends like an open one. Comment thus comes first, then empty element, close and
// open. A close line needs no final bracket, but an open one does.
TEST(LineKind, FollowsTheFirstRuleThatApplies) {
    const std::pair<const char*, LineKind> cases[] = {
        {"", LineKind::Other},
        {"<a", LineKind::Other},
        {"<a>", LineKind::Open},
        {"<a x=\"1\">", LineKind::Open},
        {"<!DOCTYPE a>", LineKind::Open},
        {"<?xml version=\"1.0\"?>", LineKind::Open},
        {"<!-x", LineKind::Comment},
        {"<!-- c -->", LineKind::Comment},
        {"<!--/>", LineKind::Comment},
        {"</a>", LineKind::Close},
        {"</a", LineKind::Close},
        {"</>", LineKind::EmptyElement},
        {"<a/>", LineKind::EmptyElement},
        {"<a x=\"1\" />", LineKind::EmptyElement},
        {"<a x", LineKind::Other},
        {"text>", LineKind::Other},
    };
    for (const auto& [text, kind] : cases) {
        EXPECT_EQ(lineKindOf(text), kind) << text;
    }
}

// Read as signed, 0x80 is -128 and 0xFF is -1, so both fall under the limit of 32, while '!' is 33
// and 0x7F is 127. This is why a byte order mark before the first tag is trimmed away.
TEST(XmlBlank, IsASignedByteOfAtMost32) {
    EXPECT_TRUE(isXmlBlank(' '));
    EXPECT_TRUE(isXmlBlank('\t'));
    EXPECT_TRUE(isXmlBlank('\x01'));
    EXPECT_TRUE(isXmlBlank('\x80'));
    EXPECT_TRUE(isXmlBlank('\xFF'));
    EXPECT_FALSE(isXmlBlank('!'));
    EXPECT_FALSE(isXmlBlank('\x7F'));
}

class ElementLine : public ::testing::Test {
protected:
    // The element of a file holding one open or empty-element line.
    const xml_element& element(const std::string& line) {
        // Replaces the previous file's tree, so a reference returned by an earlier call is no
        // longer valid.
        parsed = std::make_unique<ParsedFile>(dir, line + "\n");
        EXPECT_EQ(parsed->root.children().size(), 1u) << line;
        // at() throws when the line gave no element, which fails the test instead of reading past
        // the end.
        return *parsed->root.children().at(0);
    }
    testsupport::TempDir dir;
    std::unique_ptr<ParsedFile> parsed;
};

// Only a space ends the name, not a tab or a slash: "<a/>" gives "a/", and a tab keeps the
// attributes in the name. Spaces right after the opening bracket are skipped.
TEST_F(ElementLine, TagNameEndsAtTheFirstSpaceElseAtTheBracket) {
    const std::pair<const char*, const char*> cases[] = {
        {"<a>", "a"},
        {"<a/>", "a/"},
        {"<a x=\"1\"/>", "a"},
        {"<a\tx=\"1\"/>", "a\tx=\"1\"/"},
        {"<  a b=\"1\">", "a"},
        {"<?xml version=\"1.0\"?>", "?xml"},
        {"<0x10 tag=\"1\"/>", "0x10"},
        {"<>x>", ""},
    };
    for (const auto& [line, tag] : cases) {
        EXPECT_EQ(element(line).get_tag_name(), tag) << line;
    }
}

// The name is looked for as plain text anywhere in the line, so "name" is also found inside
// short_name. In the line with a="the name" the hit lies inside the value: the next quote is the
// one closing that value, and the text up to the following quote is " name=". A missing name,
// missing quotes and an empty value all give an empty string and cannot be told apart.
TEST_F(ElementLine, AttributeIsTheFirstQuotedTextAfterTheFirstOccurrenceOfItsName) {
    struct Case {
        const char* line;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {"<m name=\"n\" tag=\"5\"/>", "name", "n"},
        {"<m name=\"n\" tag=\"5\"/>", "tag", "5"},
        {"<m short_name=\"s\" name=\"n\"/>", "name", "s"},
        {"<tagList name=\"n\" tag=\"t\"/>", "tag", "n"},
        {"<m a=\"the name\" name=\"n\"/>", "name", " name="},
        {"<m name=\"n\"/>", "Name", ""},
        {"<m name=\"n\"/>", "tag", ""},
        {"<m name=n/>", "name", ""},
        {"<m name=\"unterminated/>", "name", ""},
        {"<m name=\"\"/>", "name", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(element(c.line).get_attribute(c.name), c.value) << c.line << " " << c.name;
    }
}

// A hit at position 0 counts as no hit: "<m" is found there and gives nothing, while "m" at
// position 1 gives "x".
TEST_F(ElementLine, AttributeNameAtTheStartOfTheLineIsNotFound) {
    EXPECT_EQ(element("<m\"x\"/>").get_attribute("<m"), "");
    EXPECT_EQ(element("<m\"x\"/>").get_attribute("m"), "x");
}

class XmlSearch : public ::testing::Test {
protected:
    XmlSearch()
        : parsed(dir,
                 "<top>\n"
                 "  <List name=\"Other\">\n"
                 "    <Item name=\"a\"/>\n"
                 "  </List>\n"
                 "  <group>\n"
                 "    <List name=\"Elements\">\n"
                 "      <Item name=\"b\"/>\n"
                 "      <Item name=\"c\">\n"
                 "        <Sub name=\"d\"/>\n"
                 "      </Item>\n"
                 "    </List>\n"
                 "  </group>\n"
                 "  <List name=\"Elements\">\n"
                 "  </List>\n"
                 "</top>\n") {}
    // Declared before parsed, whose construction writes its file into this folder.
    testsupport::TempDir dir;
    ParsedFile parsed;
};

TEST_F(XmlSearch, FindsTheFirstMatchDepthFirstAtAnyDepth) {
    xml_element* found = parsed.root.find_element("List", "name", "Elements");
    ASSERT_NE(found, nullptr);
    // Two lists are named "Elements". The one inside group comes first in document order and has
    // items, while the later one is empty, so the dump tells which was found.
    EXPECT_EQ(xmltest::dumpChildren(*found),
              "<Item name=\"b\"/>|<Item name=\"c\">[<Sub name=\"d\"/>]");
    EXPECT_EQ(parsed.root.find_element("List", "name", "elements"), nullptr);
    EXPECT_EQ(parsed.root.find_element("list", "name", "Elements"), nullptr);
    EXPECT_EQ(
        parsed.root.find_element("Sub", "name", "d", parsed.root.children()[0]->children()[0]),
        nullptr)
        << "a search from the first List does not leave it";
}

TEST_F(XmlSearch, CollectsChildrenBeforeParentsAndNeverTheRoot) {
    // The list starts with one entry to show that elements are appended and that the result is the
    // size of the whole list: 1 + 9 = 10, not the 9 added.
    std::vector<xml_element*> list{nullptr};
    size_t count = parsed.root.collect_elements(list);
    ASSERT_EQ(count, list.size());
    std::vector<std::string> texts;
    for (size_t i = 1; i < list.size(); ++i) {
        texts.push_back(list[i]->get_tag_name() + ":" + list[i]->get_attribute("name"));
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Item:a", "List:Other", "Item:b", "Sub:d", "Item:c",
                                        "List:Elements", "group:", "List:Elements", "top:"}));
}

TEST_F(XmlSearch, FreeingASubtreeLeavesTheRestOfTheTree) {
    size_t before = parsed.pool.size();
    xml_element* group = parsed.root.children()[0]->children()[1];
    parsed.root.free_elements(group);
    // The five are group, its List, the two Items and Sub. The subtree must also leave its
    // parent's child list, or the dump below would walk freed elements.
    EXPECT_EQ(parsed.pool.size(), before - 5);
    EXPECT_EQ(xmltest::dumpChildren(parsed.root),
              "<top>[<List name=\"Other\">[<Item name=\"a\"/>]|<List name=\"Elements\">]");
    parsed.root.free_elements();
    EXPECT_EQ(parsed.pool.size(), 0u);
}

// No free_elements call comes first, so the three elements are left for the pool's destructor.
TEST(XmlPool, FreesWhatIsLeftWhenItGoesAway) {
    testsupport::TempDir dir;
    auto parsed = std::make_unique<ParsedFile>(dir, "<a>\n<b/>\n<c/>\n</a>\n");
    EXPECT_EQ(parsed->pool.size(), 3u);
    parsed.reset();  // under the sanitizers a leak or a double free shows here
}

// The lines are never closed, so each element is the child of the one before, 200000 deep.
// Parsing, collecting, searching and freeing must therefore not recurse once per level.
// dumpChildren does recurse, so it has no place in this test.
TEST(XmlParse, ManyNestedOpenLinesDoNotExhaustTheStack) {
    testsupport::TempDir dir;
    std::string content;
    constexpr int kDepth = 200000;
    for (int i = 0; i < kDepth; ++i) {
        content += "<n>\n";
    }
    ParsedFile parsed(dir, content);
    std::vector<xml_element*> all;
    EXPECT_EQ(parsed.root.collect_elements(all), static_cast<size_t>(kDepth));
    EXPECT_EQ(parsed.root.find_element("none", "name", "x"), nullptr);
    parsed.root.free_elements();
    EXPECT_EQ(parsed.pool.size(), 0u);
}

}  // namespace
