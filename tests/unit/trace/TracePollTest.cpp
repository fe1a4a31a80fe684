// The trace poll: paced reopening of the adapter, the link notifications and what a failed
// read does, with a scripted word source and clock.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "TracePoll.h"
#include "TraceWords.h"

namespace {

using namespace tracetest;

// Word source played by its flags: the test sets them before a poll and reads the counters after
// it. The counters go up on failed calls too, so a test can tell an attempt that failed from one
// that was never made.
class ScriptedSource : public TraceWordSource {
public:
    bool isOpen() const override { return open; }
    bool connectBySearch() override {
        ++connects;
        open = adapterPresent;
        return open;
    }
    bool read(const uint8_t** bytes, uint32_t* wordCount) override {
        ++reads;
        if (!readsSucceed) {
            return false;
        }
        // The bytes live in a member because the caller gets a bare pointer into them, which must
        // outlast this call. The next successful read replaces them.
        current = bytesOf(nextWords);
        *bytes = current.data();
        *wordCount = static_cast<uint32_t>(nextWords.size());
        return true;
    }
    void close() override {
        ++closes;
        open = false;
    }

    bool open = false;
    bool adapterPresent = true;
    bool readsSucceed = true;
    std::vector<uint32_t> nextWords;
    std::vector<uint8_t> current;
    int connects = 0;
    int reads = 0;
    int closes = 0;
};

class Poll : public ::testing::Test {
protected:
    // Builds a new TracePoll for each poll, so whatever has to last from one poll to the next sits
    // in the fixture's parser, link and source.
    void poll() {
        TracePoll(
            parser, link, source, [this] { return now; }, events)
            .run();
    }

    uint32_t now = 5000;
    TraceParser parser;
    TraceLinkState link;
    ScriptedSource source;
    RecordingEvents events;
};

TEST_F(Poll, FirstPollOpensTheAdapterAnnouncesItAndParses) {
    source.nextWords = firmware(1, 0x0001) + filler(64);
    poll();
    EXPECT_EQ(source.connects, 1);
    EXPECT_EQ(events.connects, 1);
    EXPECT_TRUE(link.linkUp);
    EXPECT_EQ(link.lastOpenAttempt, 5000u);
    // messages() leaves out the 64 filler words, so the one element is the firmware message at the
    // head of the stream.
    EXPECT_EQ(events.messages().size(), 1u);
    poll();
    EXPECT_EQ(source.connects, 1) << "a link that is up is not reopened";
    EXPECT_EQ(events.connects, 1);
}

TEST_F(Poll, FailedReadReports50OncePerPollAndReopensAfterASecond) {
    poll();
    source.readsSucceed = false;
    source.adapterPresent = false;
    now += 100;
    poll();
    // The adapter was still open at 5100, so this poll did read; the failed read both closes the
    // source and reports 50.
    EXPECT_EQ(events.disconnects, std::vector<uint32_t>{50});
    EXPECT_FALSE(link.linkUp);
    EXPECT_EQ(source.closes, 1);

    // 1000 ms after the last attempt is not yet more than 1000 ms.
    now = 6000;
    poll();
    EXPECT_EQ(source.connects, 1);
    EXPECT_EQ(source.reads, 2) << "a closed adapter is not read, nor searched for by the read";
    EXPECT_EQ(events.disconnects, (std::vector<uint32_t>{50, 50}));

    // 6001 - 5000 = 1001, the first tick at which a new attempt is due. It fails but still moves
    // lastOpenAttempt, so the next wait counts from 6001.
    now = 6001;
    poll();
    EXPECT_EQ(source.connects, 2);
    EXPECT_EQ(link.lastOpenAttempt, 6001u);
    EXPECT_EQ(events.connects, 1) << "the attempt failed";

    source.adapterPresent = true;
    source.readsSucceed = true;
    now = 6500;
    poll();
    EXPECT_EQ(source.connects, 2) << "paced: the last attempt was 499 ms ago";
    now = 7002;
    poll();
    EXPECT_EQ(source.connects, 3);
    EXPECT_EQ(events.connects, 2);
    EXPECT_TRUE(link.linkUp);
    // The polls at 5100, 6000, 6001 and 6500 each reported 50 once; the one at 7002 found the
    // adapter and added none.
    EXPECT_EQ(events.disconnects.size(), 4u);
}

TEST_F(Poll, AdapterOpenedElsewhereCountsAsReopened) {
    source.open = true;
    poll();
    EXPECT_EQ(source.connects, 0);
    EXPECT_EQ(events.connects, 1);
    EXPECT_TRUE(link.linkUp);
}

TEST_F(Poll, ReopenPacingUsesTheUnsignedTickDifference) {
    now = 500;
    poll();
    EXPECT_EQ(source.connects, 0) << "500 ms after tick 0";
    // 0x300 - 0xFFFFFF00 is 0x400 in 32-bit unsigned arithmetic, so 1024 ms have passed although
    // the clock now shows the smaller number.
    link.lastOpenAttempt = 0xFFFFFF00u;
    now = 0x00000300u;
    poll();
    EXPECT_EQ(source.connects, 1) << "1024 ms across the wrap";
}

}  // namespace
