// The RemoteConsole line and the scan of the configuration file that finds it.
#include <gtest/gtest.h>

#include <fstream>

#include "RemoteConsoleSettings.h"
#include "TestSupport.h"

namespace {

// An empty `expected` means the line must be refused. `name` becomes the suffix of the test's name
// through the lambda that closes each suite, so it must be unique within its suite and hold only
// letters, digits and underscores.
struct LineCase {
    const char* name;
    std::string line;
    std::optional<RemoteConsoleSettings> expected;
};

// Leaving out the token or the time-out states an expectation too: a line without those attributes
// must yield an empty token and kDefaultTimeoutMs.
RemoteConsoleSettings settings(std::string host, int port, std::string token = "",
                               int timeoutMs = RemoteConsoleSettings::kDefaultTimeoutMs) {
    return {std::move(host), port, std::move(token), timeoutMs};
}

class RemoteConsoleLine : public ::testing::TestWithParam<LineCase> {};

// Two empty optionals compare equal and an empty one never equals a filled one, so a single
// comparison serves accepted and refused lines alike.
TEST_P(RemoteConsoleLine, IsReadOrRefused) {
    EXPECT_EQ(parseRemoteConsoleLine(GetParam().line), GetParam().expected);
}

const std::optional<RemoteConsoleSettings> kRefused;

// Some cases sit on the edges of the accepted ranges: ports 1 and 65535, and a host of 31
// characters. Others fix that white space around the element is ignored, including the carriage
// return left by a CRLF line end, and that an unknown attribute does not spoil the line.
INSTANTIATE_TEST_SUITE_P(
    Accepted, RemoteConsoleLine,
    ::testing::Values(
        LineCase{"Full", R"(<RemoteConsole host="127.0.0.1" port="5150" token="abc"/>)",
                 settings("127.0.0.1", 5150, "abc")},
        LineCase{"IndentedWithCrLf", "\t  <RemoteConsole host=\"console\" port=\"1\"/>  \r",
                 settings("console", 1)},
        LineCase{"AnyOrderSingleQuotesUnknownAttributesSpaces",
                 "<RemoteConsole  port = '65535'\thost='h' colour=\"blue\" token='t' />",
                 settings("h", 65535, "t")},
        LineCase{"Entities",
                 R"(<RemoteConsole host="h" port="2" token="a&amp;b&quot;&lt;&gt;&apos;"/>)",
                 settings("h", 2, "a&b\"<>'")},
        LineCase{"TimeOut", R"(<RemoteConsole host="h" port="2" timeout="250"/>)",
                 settings("h", 2, "", 250)},
        LineCase{"Host31Characters",
                 "<RemoteConsole host=\"" + std::string(31, 'h') + "\" port=\"2\"/>",
                 settings(std::string(31, 'h'), 2)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Ports 0 and 65536 and a host of 32 characters lie just past the accepted edges. "51a" shows that
// the whole value must be a number, not only its leading digits, and RemoteConsoles that the
// element name is matched in full, not as a prefix. A repeated attribute refuses the line instead
// of letting the first or last one win.
INSTANTIATE_TEST_SUITE_P(
    Refused, RemoteConsoleLine,
    ::testing::Values(
        LineCase{"NoHost", R"(<RemoteConsole port="5150"/>)", kRefused},
        LineCase{"NoPort", R"(<RemoteConsole host="h"/>)", kRefused},
        LineCase{"PortZero", R"(<RemoteConsole host="h" port="0"/>)", kRefused},
        LineCase{"PortTooLarge", R"(<RemoteConsole host="h" port="65536"/>)", kRefused},
        LineCase{"PortNotANumber", R"(<RemoteConsole host="h" port="51a"/>)", kRefused},
        LineCase{"PortNegative", R"(<RemoteConsole host="h" port="-1"/>)", kRefused},
        LineCase{"HostTooLong", "<RemoteConsole host=\"" + std::string(32, 'h') + "\" port=\"2\"/>",
                 kRefused},
        LineCase{"EmptyHost", R"(<RemoteConsole host="" port="2"/>)", kRefused},
        LineCase{"HostWithSpace", R"(<RemoteConsole host="a b" port="2"/>)", kRefused},
        LineCase{"NotSelfClosing", R"(<RemoteConsole host="h" port="2">)", kRefused},
        LineCase{"OtherElement", R"(<RemoteConsoles host="h" port="2"/>)", kRefused},
        LineCase{"DuplicateAttribute", R"(<RemoteConsole host="h" host="i" port="2"/>)", kRefused},
        LineCase{"UnknownEntity", R"(<RemoteConsole host="h" port="2" token="&nbsp;"/>)", kRefused},
        LineCase{"UnquotedValue", R"(<RemoteConsole host=h port="2"/>)", kRefused},
        LineCase{"AttributesRunTogether", R"(<RemoteConsole host="h"port="2"/>)", kRefused},
        LineCase{"ControlCharacterInToken",
                 "<RemoteConsole host=\"h\" port=\"2\" token=\"a\x01\"/>", kRefused},
        LineCase{"TimeOutZero", R"(<RemoteConsole host="h" port="2" timeout="0"/>)", kRefused},
        LineCase{"TextAfterTheElement", R"(<RemoteConsole host="h" port="2"/> more)", kRefused},
        LineCase{"Empty", "", kRefused}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class HalvoxXmlScan : public ::testing::Test {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of its statement, before
    // the file is opened for the search. Opening it truncates the file, so a test can call this
    // repeatedly and each call sees only its own content.
    std::optional<RemoteConsoleSettings> scan(const std::string& content) {
        std::ofstream(dir.file("Halvox.xml"), std::ios::binary) << content;
        return findRemoteConsoleInHalvoxXml(dir.file("Halvox.xml"));
    }
    testsupport::TempDir dir;
};

// The commented element is passed over, "broken" lacks a port and does not end the search, and
// "first" is taken although it sits one level deeper than "second".
TEST_F(HalvoxXmlScan, FindsTheFirstUsableLineBelowTheTopElement) {
    EXPECT_EQ(scan("<?xml version=\"1.0\"?>\n"
                   "<!-- <RemoteConsole host=\"commented\" port=\"1\"/> -->\n"
                   "<Halvox>\n"
                   "  <Modules>\n"
                   "    <RemoteConsole host=\"broken\"/>\n"
                   "    <RemoteConsole host=\"first\" port=\"10\"/>\n"
                   "  </Modules>\n"
                   "  <RemoteConsole host=\"second\" port=\"20\"/>\n"
                   "</Halvox>\n"),
              settings("first", 10));
}

// The hidden element is usable and stands alone on its line, so only remembering the open comment
// from the line before keeps it from being found.
TEST_F(HalvoxXmlScan, SkipsCommentsSpanningLines) {
    EXPECT_EQ(scan("<Halvox>\n"
                   "  <!-- off for now\n"
                   "  <RemoteConsole host=\"off\" port=\"1\"/>\n"
                   "  -->\n"
                   "  <RemoteConsole host=\"on\" port=\"2\"/>\n"
                   "</Halvox>\n"),
              settings("on", 2));
}

TEST_F(HalvoxXmlScan, FindsNothingWhereThereIsNothingBelowTheTop) {
    EXPECT_EQ(scan("<Halvox>\n  <Other/>\n</Halvox>\n"), kRefused);
    // This element would be accepted by the line parser; its position as the top element is what
    // rules it out.
    EXPECT_EQ(scan("<RemoteConsole host=\"top\" port=\"1\"/>\n"), kRefused)
        << "the top element itself";
    EXPECT_EQ(scan(""), kRefused);
    // The padding alone is 2,097,152 bytes. The element after it is well formed and below the top,
    // so only the size of the file can explain an empty result.
    EXPECT_EQ(scan("<Halvox>\n" + std::string(2 * 1024 * 1024, ' ') +
                   "\n<RemoteConsole host=\"h\" port=\"1\"/>\n"),
              kRefused)
        << "an oversized file is not searched";
    // A file that cannot be opened gives the same empty result as one without the element.
    EXPECT_EQ(findRemoteConsoleInHalvoxXml(dir.file("missing.xml")), kRefused);
}

}  // namespace
