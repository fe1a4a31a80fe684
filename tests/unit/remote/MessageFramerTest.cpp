// Cutting a byte stream into messages, whatever pieces it arrives in, and the bounds on what a
// peer can make the receiver hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageFramer.h"

namespace {

struct Framed {
    std::string headerLines;
    std::string body;
    // Lets one EXPECT_EQ compare whole vectors, so count, order, header lines and bodies are
    // checked together.
    bool operator==(const Framed&) const = default;
};

// GoogleTest prints mismatched values through this operator. It shows the size of a body and not
// its bytes, so two messages that differ only in body content look alike in the failure text.
std::ostream& operator<<(std::ostream& out, const Framed& framed) {
    return out << '{' << framed.headerLines << " | " << framed.body.size() << " bytes}";
}

class Collector {
public:
    explicit Collector(const FramingLimits& limits = {}) : framer(limits) {}

    FramingError feed(const std::string& bytes) {
        // The callback runs inside feed(), once for each message these bytes complete. The body
        // arrives as a view that owns nothing, so it is copied into a string before the callback
        // returns.
        return framer.feed(bytes.data(), bytes.size(),
                           [this](const MessageHeader& header, std::string_view body) {
                               messages.push_back({header.lines(), std::string(body)});
                           });
    }

    MessageFramer framer;
    std::vector<Framed> messages;
};

// The second header follows the three body bytes with no separator between them, so only the
// counted length tells where it starts. The second message has no bodyLength line and ends at its
// blank line.
const std::string kTwoMessages =
    "bodyLength=3\r\ncommand=A\r\n\r\nxyz"
    "command=B\r\n\r\n";

TEST(MessageFramer, TwoMessagesInOneReadAreBothDispatchedInOrder) {
    Collector collector;
    ASSERT_EQ(collector.feed(kTwoMessages), FramingError::None);
    EXPECT_EQ(collector.messages,
              (std::vector<Framed>{{"bodyLength=3\r\ncommand=A", "xyz"}, {"command=B", ""}}));
    EXPECT_FALSE(collector.framer.holdsPartialMessage());
}

TEST(MessageFramer, AnySplitOfTheStreamFramesTheSameMessages) {
    // The third body begins with the header terminator itself. A framer that looked for the
    // terminator before counting off the five body bytes would cut the stream in the wrong place.
    const std::string stream =
        kTwoMessages + "bodyLength=5\r\n\r\n\r\n\r\n!" + "bodyLength=0\r\n\r\n";
    Collector whole;
    ASSERT_EQ(whole.feed(stream), FramingError::None);
    ASSERT_EQ(whole.messages.size(), 4u);
    EXPECT_EQ(whole.messages[2].body, "\r\n\r\n!") << "a body may hold the header terminator";
    // Cuts the stream once at each inner position, so the boundary falls inside each separator,
    // terminator and body in turn. A fresh collector per split keeps one wrong cut from affecting
    // the next.
    for (size_t split = 1; split < stream.size(); ++split) {
        Collector pieces;
        ASSERT_EQ(pieces.feed(stream.substr(0, split)), FramingError::None);
        ASSERT_EQ(pieces.feed(stream.substr(split)), FramingError::None);
        EXPECT_EQ(pieces.messages, whole.messages) << "split at " << split;
    }
    Collector byteByByte;
    for (char c : stream) {
        ASSERT_EQ(byteByByte.feed(std::string(1, c)), FramingError::None);
    }
    EXPECT_EQ(byteByByte.messages, whole.messages);
}

TEST(MessageFramer, AMessageIsDispatchedOnlyWhenItsLastByteArrives) {
    Collector collector;
    const std::string message = "bodyLength=4\r\n\r\nbody";
    ASSERT_EQ(collector.feed(message.substr(0, message.size() - 1)), FramingError::None);
    EXPECT_TRUE(collector.messages.empty());
    EXPECT_TRUE(collector.framer.holdsPartialMessage());
    ASSERT_EQ(collector.feed("y"), FramingError::None);
    EXPECT_EQ(collector.messages.size(), 1u);
}

TEST(MessageFramer, ZeroOrAbsentOrUnreadableLengthMeansNoBody) {
    for (const char* header : {"bodyLength=0", "command=X", "bodyLength=none", "bodyLength="}) {
        Collector collector;
        // A second message follows directly so that a misread length shows: a framer waiting for a
        // body would swallow "next=1" and dispatch fewer than two messages.
        ASSERT_EQ(collector.feed(std::string(header) + "\r\n\r\nnext=1\r\n\r\n"),
                  FramingError::None);
        ASSERT_EQ(collector.messages.size(), 2u) << header;
        EXPECT_EQ(collector.messages[0].body, "") << header;
    }
}

struct BoundCase {
    const char* name;
    std::string stream;
    FramingError expected;
};

class FramingBounds : public ::testing::TestWithParam<BoundCase> {};

// Each stream is fed seven bytes at a time until the framer reports an error, which fixes the
// bound that breaks first. Fed whole, the same stream may break several bounds at once, so that
// half asks only for some error and no dispatch.
TEST_P(FramingBounds, BreakingABoundStopsTheFramerBeforeItHoldsMore) {
    FramingLimits limits;
    limits.maxHeaderBytes = 64;
    limits.maxHeaderLineBytes = 16;
    limits.maxBodyBytes = 100;
    Collector collector(limits);
    FramingError error = FramingError::None;
    // Fed in small pieces, as a slow peer would send it.
    for (size_t at = 0; at < GetParam().stream.size() && error == FramingError::None; at += 7) {
        error = collector.feed(GetParam().stream.substr(at, 7));
    }
    EXPECT_EQ(error, GetParam().expected);
    EXPECT_TRUE(collector.messages.empty());
    // The header bound of 64, three bytes of a terminator that is not yet whole and the last piece
    // of seven make 74.
    EXPECT_LE(collector.framer.pendingBytes(), 64u + 3 + 7);
    // These bytes are a valid message within the limits, yet a stopped framer must repeat its
    // first error instead of starting again in mid-stream.
    EXPECT_EQ(collector.feed("a=1\r\n\r\n"), GetParam().expected) << "stays stopped";

    // And arriving in one piece, where more than one bound may break at once.
    Collector whole(limits);
    EXPECT_NE(whole.feed(GetParam().stream), FramingError::None);
    EXPECT_TRUE(whole.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramingBounds,
    ::testing::Values(
        BoundCase{"HugeBodyLength", "bodyLength=99999\r\n\r\n", FramingError::BodyTooLarge},
        BoundCase{"NegativeBodyLength", "bodyLength=-1\r\n\r\n", FramingError::BodyTooLarge},
        BoundCase{"BodyJustAboveTheBound", "bodyLength=101\r\n\r\n", FramingError::BodyTooLarge},
        BoundCase{"HeaderThatNeverEnds",
                  [] {
                      std::string s;
                      // Ten lines of 6 bytes and thirty of 7 make 270 bytes with no blank line.
                      // The header bound breaks although each line is well within 16.
                      for (int i = 0; i < 40; ++i)
                          s += "k" + std::to_string(i) + "=v\r\n";
                      return s;
                  }(),
                  FramingError::HeaderTooLarge},
        BoundCase{"LineThatNeverEnds", std::string(200, 'x'), FramingError::HeaderLineTooLong},
        BoundCase{"LongLineInACompleteHeader", "a=1\r\n" + std::string(17, 'y') + "\r\n\r\n",
                  FramingError::HeaderLineTooLong},
        // A long line that has ended is refused as soon as it ends, whatever follows it.
        BoundCase{"LongLineEndedByCrLf", std::string(17, 'y') + "\r\n",
                  FramingError::HeaderLineTooLong},
        BoundCase{"LongLineAmongShortOnes", "a=1\r\n" + std::string(17, 'y') + "\r\nb=2\r\nc=3\r\n",
                  FramingError::HeaderLineTooLong},
        BoundCase{"LongLineEndedByLf", std::string(17, 'y') + "\n",
                  FramingError::HeaderLineTooLong},
        BoundCase{"LongLineEndedByCr", std::string(17, 'y') + "\r",
                  FramingError::HeaderLineTooLong}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MessageFramer, MessagesAtTheBoundsPass) {
    FramingLimits limits;
    limits.maxHeaderBytes = 64;
    limits.maxHeaderLineBytes = 16;
    limits.maxBodyBytes = 100;
    Collector collector(limits);
    ASSERT_EQ(collector.feed("abcdefghijklmnop\r\n"
                             "bodyLength=100\r\n\r\n" +
                             std::string(100, 'b')),
              FramingError::None);
    ASSERT_EQ(collector.messages.size(), 1u);
    EXPECT_EQ(collector.messages[0].body.size(), 100u);
    const std::string line16 = "=" + std::string(14, 'v');
    // Three lines of 16 bytes, three separators of 2 and a last line of 10 make 48 + 6 + 10 = 64.
    // Separators count towards the header bound, the terminator does not.
    std::string header64 =
        "a" + line16 + "\r\nb" + line16 + "\r\nc" + line16 + "\r\nd=" + std::string(8, 'v');
    ASSERT_EQ(header64.size(), 64u);
    ASSERT_EQ(collector.feed(header64 + "\r\n\r\n"), FramingError::None);
    EXPECT_EQ(collector.messages.size(), 2u);
    // Lines at the bound, a byte at a time: each separator is seen whole only a byte later.
    for (char c : header64 + "\r\n\r\n") {
        ASSERT_EQ(collector.feed(std::string(1, c)), FramingError::None);
    }
    EXPECT_EQ(collector.messages.size(), 3u);
}

TEST(MessageFramer, ADispatchThatRaisesLeavesTheRestFramable) {
    MessageFramer framer;
    int calls = 0;
    auto throwing = [&](const MessageHeader&, std::string_view) {
        if (++calls == 1) {
            throw std::runtime_error("handler failed");
        }
    };
    // Both messages are handed over in one call and the exception leaves feed() after the first.
    // The framer must be done with that message by then, or the next call would dispatch it again
    // and the count would pass 2.
    EXPECT_THROW(framer.feed(kTwoMessages.data(), kTwoMessages.size(), throwing),
                 std::runtime_error);
    // A feed without bytes still frames what is already buffered.
    EXPECT_EQ(framer.feed("", 0, throwing), FramingError::None);
    EXPECT_EQ(calls, 2)
        << "the second message is still framed after the first one's handler raised";
}

}  // namespace
