#pragma once
// The firmware's trace stream as the trace read returns it: 32-bit words forming elements.
// A firmware message is a head (id in bits 0-15, module tag in 16-23, parameter count in
// 24-31) and its parameters; a modem element is a head (word count n <= 64, then 0x3E or 0x3F
// in bits 16-23) and n words of that modem stream. Each modem stream is a run of frames, each
// ended by a marker word 0xBABEnnnn whose low half is the frame's id; a stream opens with
// marker 0xBABE0000. Messages and frames come at the scenario's rates, event messages when
// their event happens, and a scenario's script first, word for word.
#include <array>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "Scenario.h"
#include "TraceContext.h"

namespace sim {

class TraceGenerator {
public:
    static constexpr uint8_t kModemStreamTypes[kModemStreams] = {0x3E, 0x3F};
    static constexpr uint32_t kMarkerHigh = 0xBABE0000;
    static constexpr size_t kMaxModemElementWords = 64;
    static constexpr size_t kMaxPendingWords = 1 << 16;
    static constexpr SimTime kMaxBacklog{2000};

    TraceGenerator(const TraceSpec& spec, SimTime start);

    // Queues the messages the scenario ties to `trigger`.
    void onEvent(TraceTrigger trigger, const TraceContext& context);
    // Generates what is due by `now`, then hands out up to `maxWords` words, oldest first.
    size_t read(SimTime now, const TraceContext& context, uint32_t* out, size_t maxWords);

    size_t pendingWords() const { return pending_.size(); }
    uint64_t droppedElements() const { return dropped_; }

    static uint32_t firmwareHead(uint8_t moduleTag, uint16_t id, uint8_t paramCount);
    static uint32_t modemHead(size_t stream, uint16_t wordCount);

private:
    void generateUntil(SimTime now, const TraceContext& context);
    SimTime nextInterval(double perSecond);
    void emitFirmware(const TraceMessageSpec& message, const TraceContext& context);
    void emitModemFrame(size_t stream);
    bool append(const std::vector<uint32_t>& element);
    uint32_t paramValue(const TraceParamSpec& param, const TraceContext& context) const;
    uint32_t sampleWord(size_t stream);

    TraceSpec spec_;
    std::deque<uint32_t> pending_;
    std::mt19937 random_;
    std::vector<size_t> periodic_;
    std::discrete_distribution<size_t> pick_;
    SimTime nextFirmware_;
    std::array<SimTime, kModemStreams> nextFrame_;
    std::array<uint32_t, kModemStreams> frameCount_{};
    std::array<bool, kModemStreams> opened_{};
    std::array<double, kModemStreams> samplePhase_{};
    uint32_t sequence_ = 0;
    uint64_t dropped_ = 0;
};

}  // namespace sim
