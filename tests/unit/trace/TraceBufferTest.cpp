// The trace byte queue: where appends go, when they are dropped, and reads outside the
// pending bytes.
#include <gtest/gtest.h>

#include "DebugCapture.h"

#include <vector>

#include "TraceBuffer.h"

namespace {

constexpr char kFull[] = "\n\n[Halvox] WARNING, !!! TRACE BUFFER FULL !!!\n\n";
constexpr char kPeekOverflow[] = "\n\n[Halvox] WARNING, !!! PEEK OVERFLOW !!!\n\n";
constexpr char kReadOverflow[] = "\n\n[Halvox] WARNING, !!! READ OVERFLOW !!!\n\n";

// Pairs one queue with a capture of the debug output. The captured text accumulates over a test,
// so expectations list the warnings so far in order, and an empty text proves that nothing was
// dropped or misread.
class Buffer : public ::testing::Test {
protected:
    void append(size_t length, uint8_t value = 0xAB) {
        std::vector<uint8_t> bytes(length, value);
        buffer.append(bytes.data(), bytes.size());
    }

    TraceBuffer buffer;
    testsupport::DebugCapture debug;
};

// One byte more would make the pending count equal the limit, so the append is dropped whole and
// the earlier bytes stay untouched.
TEST_F(Buffer, AppendsBehindThePendingBytesWhileBelowTheLimit) {
    append(TraceBuffer::kAppendLimit - 1);
    EXPECT_EQ(buffer.pending(), TraceBuffer::kAppendLimit - 1);
    append(1);
    EXPECT_EQ(buffer.pending(), TraceBuffer::kAppendLimit - 1) << "reaching the limit is refused";
    EXPECT_EQ(debug.text(), kFull);
}

// After the consume, 10000 bytes wait at position 90000, and 30000 more would end at 130000.
// Moving them to the front makes room; offsets 9999 and 10000 check the seam between old and new
// bytes.
TEST_F(Buffer, MovesPendingBytesToTheFrontBeforeGivingUp) {
    append(100000, 1);
    buffer.consume(90000);
    append(30000, 2);
    EXPECT_EQ(buffer.m_start, 0u);
    EXPECT_EQ(buffer.pending(), 40000u);
    EXPECT_EQ(buffer.peek8(0), 1);
    EXPECT_EQ(buffer.peek8(9999), 1);
    EXPECT_EQ(buffer.peek8(10000), 2);
    EXPECT_EQ(debug.text(), "");
}

// Peek offsets count from the first pending byte and remove nothing. The 16-bit consume takes 01
// 02, so the 32-bit one starts at 03.
TEST_F(Buffer, ReadsLittleEndianAndConsumes) {
    const std::vector<uint8_t> bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    buffer.append(bytes.data(), bytes.size());
    EXPECT_EQ(buffer.peek32(0), 0x04030201u);
    EXPECT_EQ(buffer.peek16(4), 0x0605u);
    EXPECT_EQ(buffer.consume16(), 0x0201u);
    EXPECT_EQ(buffer.consume32(), 0x06050403u);
    EXPECT_EQ(buffer.pending(), 0u);
    EXPECT_EQ(debug.text(), "");
}

// Offset 2 has one byte left, yet peek16 returns all ones instead of a partial value. The result
// alone cannot be told from real data; the warning makes the difference.
TEST_F(Buffer, ReadsOutsideThePendingBytesYieldAllOnes) {
    const std::vector<uint8_t> bytes{0x01, 0x02, 0x03};
    buffer.append(bytes.data(), bytes.size());
    EXPECT_EQ(buffer.peek8(3), 0xFF);
    EXPECT_EQ(buffer.peek16(2), 0xFFFF) << "a value must lie wholly within the pending bytes";
    EXPECT_EQ(buffer.peek32(0), 0xFFFFFFFFu);
    EXPECT_EQ(debug.text(), std::string(kPeekOverflow) + kPeekOverflow + kPeekOverflow);
}

TEST_F(Buffer, ConsumingMoreThanIsPendingWarnsAndEmpties) {
    EXPECT_EQ(buffer.consume32(), 0xFFFFFFFFu);
    EXPECT_EQ(debug.text(), kReadOverflow);
    append(2);
    // Two bytes are pending and three are asked for: both go, and the queue ends empty instead of
    // keeping them.
    buffer.consume(3);
    EXPECT_EQ(buffer.pending(), 0u);
    EXPECT_EQ(debug.text(), std::string(kReadOverflow) + kReadOverflow);
}

}  // namespace
