// The trace words: elements well formed, modem frames between markers, scripted words exact.
#include <gtest/gtest.h>

#include <set>

#include "DefaultScenario.h"
#include "ScenarioLoader.h"
#include "SimTestKit.h"
#include "TraceGenerator.h"

using namespace simtest;
using namespace std::chrono_literals;
using sim::TraceGenerator;

namespace {

// The high half of a modem word tells a marker from payload, and a marker's low half is the frame
// id: 0xBABE0003 is the marker with id 3.
constexpr uint32_t kMarkerMask = 0xFFFF0000;
constexpr uint32_t kMarker = 0xBABE0000;

// A firmware element opens with one head word: id in bits 0 to 15, tag in bits 16 to 23, parameter
// count in bits 24 to 31. The head 0x02030200 means tag 3, id 0x0200 and two parameter words after
// it.
struct FirmwareElement {
    uint8_t tag;
    uint16_t id;
    std::vector<uint32_t> params;
};

// What a reader of the stream sees, checked element by element.
struct ParsedStream {
    std::vector<FirmwareElement> firmware;
    // Index 0 collects the payload of type 0x3E, index 1 that of type 0x3F. Element heads are
    // dropped, so a frame spread over several elements lies here in one piece.
    std::vector<uint32_t> modem[2];
    bool complete = true;  // the words end on an element boundary
};

// Walks the words head by head. Failed expectations are recorded without stopping the walk; what
// stops it is an element that runs past the end or has an unusable type, and then complete turns
// false.
ParsedStream parse(const std::vector<uint32_t>& words) {
    ParsedStream parsed;
    size_t at = 0;
    while (at < words.size()) {
        uint32_t head = words[at];
        uint8_t type = static_cast<uint8_t>(head >> 16);
        uint8_t byte3 = static_cast<uint8_t>(head >> 24);
        if (type < 0x3E) {
            EXPECT_LE(byte3, 2) << "parameter count at word " << at;
            // This must come before the copy below, whose iterators would otherwise be formed
            // beyond the end of the vector.
            if (at + 1 + byte3 > words.size()) {
                parsed.complete = false;
                break;
            }
            parsed.firmware.push_back(
                {type, static_cast<uint16_t>(head),
                 std::vector<uint32_t>(words.begin() + at + 1, words.begin() + at + 1 + byte3)});
            at += 1 + byte3;
            continue;
        }
        EXPECT_TRUE(type == 0x3E || type == 0x3F) << "element type at word " << at;
        EXPECT_EQ(byte3, 0);
        uint16_t count = static_cast<uint16_t>(head);
        EXPECT_LE(count, 64);
        // The expectation above does not stop the walk, so a type of 0x40 or more has to be caught
        // here before type - 0x3E indexes the two-entry array.
        if (type >= 0x40 || at + 1 + count > words.size()) {
            parsed.complete = false;
            break;
        }
        auto& stream = parsed.modem[type - 0x3E];
        stream.insert(stream.end(), words.begin() + at + 1, words.begin() + at + 1 + count);
        at += 1 + count;
    }
    return parsed;
}

// The frame lengths and ids of a modem stream, which must open with marker 0.
std::vector<std::pair<uint16_t, size_t>> framesOf(const std::vector<uint32_t>& stream) {
    std::vector<std::pair<uint16_t, size_t>> frames;
    EXPECT_FALSE(stream.empty());
    if (stream.empty())
        return frames;
    EXPECT_EQ(stream.front(), kMarker) << "the stream opens with a marker";
    // Counts the payload words since the last marker. A frame is recorded when its closing marker
    // arrives: marker 0, two words, marker 1, one word gives the single frame {1, 2}, and the
    // unfinished tail is left out.
    size_t length = 0;
    for (size_t i = 1; i < stream.size(); ++i) {
        if ((stream[i] & kMarkerMask) == kMarker) {
            frames.push_back({static_cast<uint16_t>(stream[i]), length});
            length = 0;
        } else {
            ++length;
        }
    }
    return frames;
}

std::vector<uint32_t> readFor(TraceGenerator& trace, sim::SimTime from, sim::SimTime until,
                              sim::SimTime every, size_t maxWords = 2048) {
    std::vector<uint32_t> all;
    std::vector<uint32_t> buffer(maxWords);
    // Both ends are included, so 0ms to 20s in steps of 100ms makes 201 reads. The step must be
    // positive or the loop does not end.
    for (sim::SimTime t = from; t <= until; t += every) {
        size_t got = trace.read(t, sim::TraceContext{}, buffer.data(), buffer.size());
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(got));
    }
    return all;
}

sim::TraceSpec defaultTrace() {
    auto load = sim::ScenarioLoader::fromText(sim::defaultScenarioText(), "default");
    EXPECT_TRUE(load.scenario) << load.error;
    // The empty spec keeps a caller from dereferencing a missing scenario once the failure is
    // recorded.
    return load.scenario ? load.scenario->trace : sim::TraceSpec{};
}

}  // namespace

TEST(TraceGenerator, TheDefaultStreamIsWellFormedAtTheScenarioRates) {
    sim::TraceSpec spec = defaultTrace();
    TraceGenerator trace(spec, 0ms);
    ParsedStream parsed = parse(readFor(trace, 0ms, 20s, 100ms));
    EXPECT_TRUE(parsed.complete);

    // The parameter count is part of the key, so a known tag and id with the wrong number of
    // parameters fails too.
    std::set<std::tuple<uint8_t, uint16_t, size_t>> known;
    for (const auto& message : spec.messages) {
        if (message.trigger == sim::TraceTrigger::Periodic) {
            known.insert({message.moduleTag, message.id, message.params.size()});
        }
    }
    EXPECT_NEAR(static_cast<double>(parsed.firmware.size()), spec.firmwarePerSecond * 20, 20);
    for (const auto& element : parsed.firmware) {
        EXPECT_TRUE(known.count({element.tag, element.id, element.params.size()}))
            << int(element.tag) << "/" << element.id;
    }
    for (size_t stream = 0; stream < 2; ++stream) {
        auto frames = framesOf(parsed.modem[stream]);
        // Allows a fifth of the expected count plus one frame, as framesOf leaves out a frame
        // still open at the last read.
        EXPECT_NEAR(static_cast<double>(frames.size()), spec.modem[stream].framesPerSecond * 20,
                    spec.modem[stream].framesPerSecond * 4 + 1);
        for (size_t i = 0; i < frames.size(); ++i) {
            // Marker 0 opens the stream, so the frame at index 0 is closed by marker 1.
            EXPECT_EQ(frames[i].first, i + 1) << "frame ids count up";
            EXPECT_EQ(frames[i].second, spec.modem[stream].frameWords) << "frame " << i;
        }
    }
}

TEST(TraceGenerator, ReadsInSmallPiecesGiveTheSameWordsAsOneLargeRead) {
    sim::TraceSpec spec = defaultTrace();
    TraceGenerator whole(spec, 0ms);
    TraceGenerator pieces(spec, 0ms);
    std::vector<uint32_t> big(1 << 16);
    big.resize(whole.read(1500ms, sim::TraceContext{}, big.data(), big.size()));
    std::vector<uint32_t> small;
    uint32_t buffer[7];
    // The time stands still at 1500ms, so the loop drains what is pending until a read returns 0.
    // With seven words a read, a longer modem element has to be split between reads.
    for (size_t got; (got = pieces.read(1500ms, sim::TraceContext{}, buffer, 7)) > 0;) {
        small.insert(small.end(), buffer, buffer + got);
    }
    EXPECT_FALSE(big.empty());
    EXPECT_EQ(small, big);
}

TEST(TraceGenerator, AReaderThatWasAwayLongGetsABoundedWellFormedStream) {
    TraceGenerator trace(defaultTrace(), 0ms);
    // One word more than kMaxPendingWords, so the buffer itself does not cut the stream at that
    // count.
    std::vector<uint32_t> words(TraceGenerator::kMaxPendingWords + 1);
    size_t got = trace.read(std::chrono::hours(5), sim::TraceContext{}, words.data(), words.size());
    EXPECT_LT(got, 4096u) << "only the last couple of seconds";
    // Unwritten zero words would parse as elements of tag 0 without parameters and hide a cut-off
    // end.
    words.resize(got);
    EXPECT_TRUE(parse(words).complete);
}

TEST(TraceGenerator, AScriptComesFirstWordForWord) {
    sim::TraceSpec spec;
    // The last word has 0xAD in its type bits, which parse would reject; a script is passed on
    // without being checked as elements. The comparison also demands that nothing follows it.
    spec.script = {0x02030200, 6, 0xFFFFFFC1, 0x00030203, 0xDEADBEEF};
    TraceGenerator trace(spec, 0ms);
    EXPECT_EQ(readFor(trace, 0ms, 10s, 1s), spec.script);
}

TEST(TraceGenerator, EventMessagesCarryTheLiveValues) {
    sim::Scenario scenario = steadyWorld();
    scenario.trace.modules = {{"MLME", 3}, {"SCAN", 4}};
    scenario.trace.messages = {
        {3,
         0x0200,
         "Associated on channel %d, RSSI %d dBm",
         {{sim::TraceParamSource::Channel, 0}, {sim::TraceParamSource::Signal, 0}},
         sim::TraceTrigger::Associated,
         1},
        {4,
         0x0101,
         "Scan complete, %d BSS found",
         {{sim::TraceParamSource::CellsHeard, 0}},
         sim::TraceTrigger::ScanFinished,
         1},
        {3, 0x0201, "Association failed", {}, sim::TraceTrigger::AssociationFailed, 1},
    };
    SimDriver driver(scenario);
    driver.connect(sim::NetworkMode::Infrastructure, "Harbour", sim::Security::None);
    driver.advance(600ms);
    driver.exchange(contract::VarCode::StartScan);
    driver.advance(2s);
    driver.connect(sim::NetworkMode::Infrastructure, "Nowhere", sim::Security::None);
    driver.advance(600ms);

    // One read after all three events, so their elements come out together in the order they
    // happened.
    std::vector<uint32_t> words(2048);
    size_t bytes = 0;
    ASSERT_TRUE(driver.adapter->readTrace(reinterpret_cast<uint8_t*>(words.data()),
                                          words.size() * 4, bytes));
    words.resize(bytes / 4);
    // 0x02030200 carries channel 1 and signal -52, 0x01040101 the six cells heard, and 0x00030201
    // has no parameters.
    EXPECT_EQ(words, (std::vector<uint32_t>{0x02030200, 1, static_cast<uint32_t>(-52), 0x01040101,
                                            6, 0x00030201}));
}
