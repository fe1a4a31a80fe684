// The trace parser over word streams built here: firmware elements, modem elements and
// frames, the 256-byte look-ahead, and what a bad element costs.
#include <gtest/gtest.h>

#include "DebugCapture.h"

#include <cstdio>
#include <tuple>

#include "TraceParser.h"
#include "TraceWords.h"

namespace {

using namespace tracetest;

using Element = std::tuple<int, int, int, uint32_t, uint32_t>;

// Tuples bring the comparison and printing that the vector expectations rely on.
Element asTuple(const FirmwareElement& e) {
    return {e.type, e.numberOfParameters, e.id, e.parameter1, e.parameter2};
}

std::vector<Element> asTuples(const std::vector<FirmwareElement>& elements) {
    std::vector<Element> out;
    for (const auto& e : elements) {
        out.push_back(asTuple(e));
    }
    return out;
}

// Keeps one parser across several feeds, since its buffers carry unparsed bytes from one read to
// the next. Words enter the general buffer; firmware elements go straight to the recorder, while
// modem words are collected per stream and reported as frames. Because the last 256 bytes wait,
// tests append filler(64) to push the elements of interest through, and messages() leaves the
// filler out.
class Parser : public ::testing::Test {
protected:
    // The parser takes the count in words, not in bytes.
    void feed(const std::vector<uint32_t>& words) {
        auto bytes = bytesOf(words);
        parser.processWords(bytes.data(), static_cast<uint32_t>(words.size()), events);
    }

    TraceParser parser;
    RecordingEvents events;
    testsupport::DebugCapture debug;
};

TEST_F(Parser, FirmwareElementsCarryTheirParameters) {
    feed(firmware(5, 0x00a3, {0xFFFFFFC4, 7}) + firmware(1, 0x0001) + firmware(2, 0x0002, {9}) +
         filler(64));
    EXPECT_EQ(asTuples(events.messages()),
              (std::vector<Element>{Element{5, 2, 0xa3, 0xFFFFFFC4, 7}, Element{1, 0, 1, 0, 0},
                                    Element{2, 1, 2, 9, 0}}));
    EXPECT_EQ(parser.m_general_buffer.pending(), 256u);
    EXPECT_EQ(debug.text(), "");
}

TEST_F(Parser, ParsesOnlyWhileMoreThan256BytesArePending) {
    feed(filler(64));
    EXPECT_TRUE(events.firmwareElements.empty()) << "exactly 256 bytes wait";
    feed(firmware(1, 0x0042));
    ASSERT_EQ(events.firmwareElements.size(), 1u) << "260 bytes: one element goes";
    EXPECT_EQ(events.firmwareElements[0].id, kFillerId)
        << "the bytes pending from before come first";
    // 260 bytes less one four-byte filler is 256 again, where parsing stops; the new element
    // itself is still waiting.
    EXPECT_EQ(parser.m_general_buffer.pending(), 256u);
}

TEST_F(Parser, ReadWithoutWordsChangesNothing) {
    // 70 fillers are 280 bytes, so six are parsed and 256 bytes stay, a state in which an empty
    // read must not release another.
    feed(filler(70));
    size_t before = events.firmwareElements.size();
    parser.processWords(nullptr, 0, events);
    EXPECT_EQ(events.firmwareElements.size(), before);
}

// Rebuilds the dump independently of the parser: position and size, then 16 lines of eight words.
// The storage is the buffer from its very beginning, not from the start position.
std::string expectedDump(const std::vector<uint32_t>& storage, uint32_t start, uint32_t size) {
    std::string dump =
        "\n\n\n######################### TRACE SYNC ERROR DUMP #########################\n\n\n";
    char text[128];
    std::snprintf(text, sizeof text,
                  "m_general_buffer.m_start = %x\nm_general_buffer.m_size = %x\n\n", start, size);
    dump += text;
    // The dump begins 64 bytes before the position to show what led up to it; near the front the
    // subtraction would wrap, so it begins at 0. A start of 80 gives offset 16.
    uint32_t offset = start < 64 ? 0 : start - 64;
    for (int line = 0; line < 16; ++line) {
        std::snprintf(text, sizeof text, "%08x - ", offset);
        dump += text;
        for (int column = 0; column < 8; ++column, offset += 4) {
            // Words behind the stored data are expected as zero.
            uint32_t word = offset / 4 < storage.size() ? storage[offset / 4] : 0;
            std::snprintf(text, sizeof text, "%08x ", word);
            dump += text;
        }
        dump += "\n";
    }
    return dump + "\n\n\n######################### SYNC ERROR END #########################\n\n\n";
}

TEST_F(Parser, ThreeParametersIsABadElementDumpedAndSkippedByOneWord) {
    // The head announces three parameters, but none follow. Only the head is skipped, so the
    // element right behind it is still read; skipping the announced parameters as well would
    // swallow it.
    const auto words = filler(20) + std::vector<uint32_t>{firmwareHead(3, 0x0030, 3)} +
                       firmware(1, 0x0031, {5}) + filler(64);
    feed(words);
    EXPECT_EQ(asTuples(events.messages()), std::vector<Element>{Element(1, 1, 0x31, 5, 0)});
    // 20 fillers of four bytes precede the bad head. The dump is made before the skip, so its size
    // still includes the head: 348 bytes in all less 80 gives 268.
    const uint32_t badAt = 20 * 4;
    EXPECT_EQ(debug.text(),
              "BAD ELEMENT [Firmware]\n" +
                  expectedDump(words, badAt, static_cast<uint32_t>(words.size() * 4) - badAt));
}

// Positions past four hexadecimal digits, where the position lines once lost their ends.
TEST_F(Parser, SyncDumpOfALargeReadShowsThePositionWhole) {
    const size_t kLongRun = 0x10000 / 4;
    // The first pair makes the size large, 0x10004 at position 0; the second makes the position
    // large, 0x10000 with 0x104 bytes. The 64 words behind the head are the fewest that let it be
    // parsed.
    for (auto [wordsBefore, wordsAfter] : {std::pair{size_t{0}, kLongRun}, {kLongRun, 64}}) {
        // A new parser per round, because bytes left over from the previous one would shift the
        // position.
        TraceParser fresh;
        testsupport::DebugCapture capture;
        const auto words = filler(wordsBefore) + std::vector<uint32_t>{firmwareHead(3, 0x0030, 3)} +
                           filler(wordsAfter);
        const auto bytes = bytesOf(words);
        fresh.processWords(bytes.data(), static_cast<uint32_t>(words.size()), events);
        const auto start = static_cast<uint32_t>(wordsBefore * 4);
        const auto size = static_cast<uint32_t>((1 + wordsAfter) * 4);
        EXPECT_EQ(capture.text(), "BAD ELEMENT [Firmware]\n" + expectedDump(words, start, size))
            << std::hex << start;
    }
}

TEST(SyncDump, PositionLinesKeepEveryDigitAndTheirLineFeeds) {
    for (uint32_t value : {0u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu}) {
        TraceBuffer buffer;
        // The fields are set directly, since such positions cannot be reached by appending. At
        // 0xFFFFFFFF the line offsets wrap past zero in both dumps, and the empty storage makes
        // the expected words zero throughout.
        buffer.m_start = value;
        buffer.m_size = value;
        EXPECT_EQ(TraceParser::syncErrorDump(buffer), expectedDump({}, value, value))
            << std::hex << value;
    }
}

// The word 0x00400000 has 0x40 in byte two, one above the range. It costs a dump and one word, but
// without the BAD ELEMENT line that a recognised type with a bad count gets.
TEST_F(Parser, ByteTwoAbove0x3FIsNotAnElement) {
    feed(std::vector<uint32_t>{0x00400000} + firmware(1, 0x0001) + filler(64));
    EXPECT_EQ(asTuples(events.messages()), std::vector<Element>{Element(1, 0, 1, 0, 0)});
    EXPECT_EQ(debug.text().find("BAD ELEMENT"), std::string::npos);
    EXPECT_NE(debug.text().find("TRACE SYNC ERROR DUMP"), std::string::npos);
}

// Eight bytes are the rejected head and the word behind it, so each bad head takes the firmware
// element that follows: 0x77 and 0x78 vanish, 0x79 is the first to survive. Nothing may reach
// either stream buffer.
TEST_F(Parser, RejectedModemElementSkipsEightBytes) {
    const uint32_t wrongTypeWord = modemHead(ModemStream::One, 1) | 0x01000000;
    const uint32_t tooManyWords = modemHead(ModemStream::Two, 65);
    feed(std::vector<uint32_t>{wrongTypeWord} + firmware(1, 0x0077) +
         std::vector<uint32_t>{tooManyWords} + firmware(1, 0x0078) + firmware(1, 0x0079) +
         filler(64));
    EXPECT_EQ(asTuples(events.messages()), std::vector<Element>{Element(1, 0, 0x79, 0, 0)});
    EXPECT_EQ(parser.m_modem1_buffer.pending() + parser.m_modem2_buffer.pending(), 0u);
}

TEST_F(Parser, StreamLosesOneWordPerFlushUntilAMarkerLeads) {
    // Two stray words precede the first marker, so two flushes pass before it leads. The padding
    // to 77 words keeps the stream above the 256 bytes that must wait.
    std::vector<uint32_t> stream{0x11, 0x12, marker(7), 0xA1, 0xA2, 0xA3, marker(8)};
    stream.resize(77, 0x2222);
    feed(modem(ModemStream::One, stream) + filler(64));
    EXPECT_TRUE(events.frames.empty());
    EXPECT_EQ(parser.m_modem1_buffer.pending(), (77u - 1) * 4);
    // One more filler word is just enough to release an element and trigger another flush.
    feed(filler(1));
    EXPECT_TRUE(events.frames.empty());
    EXPECT_EQ(parser.m_modem1_buffer.pending(), (77u - 2) * 4);
    feed(filler(1));
    const std::vector<Frame> expected{Frame{ModemStream::One, 8, 12, {0xA1, 0xA2, 0xA3}}};
    EXPECT_EQ(events.frames, expected)
        << "the first marker opens a frame; the one that ends it names it";
    // The frame takes marker 7 and three words, leaving 71. Reading goes on from marker 8 in
    // search of the next one until 64 words, or 256 bytes, remain.
    EXPECT_EQ(parser.m_modem1_buffer.pending(), 256u);
}

// A marker both ends one frame and opens the next, so four markers give three frames, and two
// adjacent ones give an empty frame. The 64 padding words keep the last marker out of the waiting
// tail.
TEST_F(Parser, FramesFollowOneAnotherFromTheWordAfterEachMarker) {
    std::vector<uint32_t> stream{marker(1), 0xA, 0xB, marker(2), 0xC, marker(3), marker(4)};
    stream.resize(stream.size() + 64, 0x5555);
    feed(modem(ModemStream::Two, stream) + filler(64));
    EXPECT_EQ(events.frames, (std::vector<Frame>{Frame{ModemStream::Two, 2, 8, {0xA, 0xB}},
                                                 Frame{ModemStream::Two, 3, 4, {0xC}},
                                                 Frame{ModemStream::Two, 4, 0, {}}}));
}

// Stream two does not start with a marker, so this flush only costs it one word and its marker 9
// yields no frame; stream one is not held up by that.
TEST_F(Parser, EachStreamReportsItsOwnFrames) {
    std::vector<uint32_t> one{marker(1), 0x1, marker(2)};
    one.resize(70, 0x1111);
    std::vector<uint32_t> two{0x2, 0x2, marker(9)};
    two.resize(70, 0x2222);
    feed(modem(ModemStream::One, one) + modem(ModemStream::Two, two) + filler(64));
    EXPECT_EQ(events.frames, (std::vector<Frame>{Frame{ModemStream::One, 2, 4, {0x1}}}));
}

// The frame is still reported with its number and its size of 8 bytes; only the data is missing.
TEST_F(Parser, FramesWithoutACallerBufferAreCountedOnly) {
    events.withBuffer = false;
    std::vector<uint32_t> stream{marker(1), 0x1, 0x2, marker(2)};
    stream.resize(70, 0x3333);
    feed(modem(ModemStream::One, stream) + filler(64));
    EXPECT_EQ(events.frames, (std::vector<Frame>{Frame{ModemStream::One, 2, 8, {}}}));
}

TEST_F(Parser, FullModemBufferDropsWordsWithAWarning) {
    // No marker ever leads, so the stream only grows until its buffer is full.
    const auto chunk = modem(ModemStream::One, std::vector<uint32_t>(64 * 31, 0x4444));
    // 20 reads of 1984 words are 158720 bytes, more than the buffer takes even though each flush
    // removes a word.
    for (int read = 0; read < 20; ++read) {
        feed(chunk);
    }
    EXPECT_NE(debug.text().find("\n\n[Halvox] WARNING, !!! TRACE BUFFER FULL !!!\n\n"),
              std::string::npos);
    EXPECT_LT(parser.m_modem1_buffer.pending(), TraceBuffer::kAppendLimit);
    // A word is refused when it would reach the limit, so the buffer fills to within four bytes of
    // it, and the flush after that removes four more.
    EXPECT_GE(parser.m_modem1_buffer.pending(), TraceBuffer::kAppendLimit - 8);
}

}  // namespace
