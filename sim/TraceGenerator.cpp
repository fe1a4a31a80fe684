/*
 * Produces the firmware trace as a queue of words. Periodic firmware messages and two modem sample
 * streams each keep a next due time, and read generates whatever has fallen due before copying
 * words out; onEvent queues triggered messages at once. Everything generated goes through append,
 * which limits the queue by dropping whole elements. Random picks and jitter come from one
 * generator seeded by the scenario, so the same seed and the same sequence of calls repeat the
 * same choices.
 */
#include "TraceGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace sim {
namespace {

constexpr SimTime kNever = SimTime::max();
constexpr double kJitterLow = 0.7;
constexpr double kJitterHigh = 1.3;
constexpr uint32_t kMarkerMask = 0xFFFF0000;
constexpr double kSampleAmplitude = 2000.0;
constexpr double kSampleStep = 0.31;
constexpr uint32_t kMillisecondsPerSecond = 1000;

// A data word must never look like a marker, or the reader would cut a frame short.
uint32_t unlikeMarker(uint32_t word) {
    // Flipping bit 16 changes the upper half, so it no longer equals the marker's, at the cost of
    // a slightly altered data word.
    return (word & kMarkerMask) == TraceGenerator::kMarkerHigh ? word ^ 0x00010000u : word;
}

}  // namespace

uint32_t TraceGenerator::firmwareHead(uint8_t moduleTag, uint16_t id, uint8_t paramCount) {
    // The id fills bits 0 to 15, the module tag 16 to 23 and the parameter count 24 to 31: tag 2,
    // id 0x0105 and 3 parameters give 0x03020105.
    return static_cast<uint32_t>(id) | static_cast<uint32_t>(moduleTag) << 16 |
           static_cast<uint32_t>(paramCount) << 24;
}

uint32_t TraceGenerator::modemHead(size_t stream, uint16_t wordCount) {
    return static_cast<uint32_t>(wordCount) | static_cast<uint32_t>(kModemStreamTypes[stream])
                                                  << 16;
}

TraceGenerator::TraceGenerator(const TraceSpec& spec, SimTime start)
    : spec_(spec), random_(spec.seed) {
    std::vector<double> weights;
    for (size_t i = 0; i < spec_.messages.size(); ++i) {
        if (spec_.messages[i].trigger == TraceTrigger::Periodic) {
            // periodic_ and weights grow together, so a number drawn from pick_ is a position in
            // periodic_, which in turn holds the index into spec_.messages.
            periodic_.push_back(i);
            weights.push_back(spec_.messages[i].weight);
        }
    }
    pick_ = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    // Without periodic messages the due time must be kNever: a distribution with no weights still
    // yields 0, which would index an empty periodic_.
    nextFirmware_ = periodic_.empty() || spec_.firmwarePerSecond <= 0
                        ? kNever
                        : start + nextInterval(spec_.firmwarePerSecond);
    for (size_t stream = 0; stream < kModemStreams; ++stream) {
        double rate = spec_.modem[stream].framesPerSecond;
        nextFrame_[stream] = rate <= 0 ? kNever : start + nextInterval(rate);
    }
    pending_.assign(spec_.script.begin(), spec_.script.end());
}

SimTime TraceGenerator::nextInterval(double perSecond) {
    std::uniform_real_distribution<double> jitter(kJitterLow, kJitterHigh);
    // A rate of 10 per second gives a 100 ms interval, jittered to roughly 70 to 130 ms. The
    // minimum of 1 ms below makes each emission move its due time forward, even at very high
    // rates.
    double milliseconds = kMillisecondsPerSecond / perSecond * jitter(random_);
    return SimTime(std::max<SimTime::rep>(1, static_cast<SimTime::rep>(milliseconds)));
}

bool TraceGenerator::append(const std::vector<uint32_t>& element) {
    if (pending_.size() + element.size() > kMaxPendingWords) {
        // A full queue drops whole elements, so what is read stays well formed.
        ++dropped_;
        return false;
    }
    pending_.insert(pending_.end(), element.begin(), element.end());
    return true;
}

uint32_t TraceGenerator::paramValue(const TraceParamSpec& param,
                                    const TraceContext& context) const {
    switch (param.source) {
        case TraceParamSource::Literal:
            return param.literal;
        case TraceParamSource::Channel:
            return static_cast<uint32_t>(context.channel);
        case TraceParamSource::Signal:
            // Negative values travel as two's complement, so -60 dBm becomes 0xFFFFFFC4. The
            // 64-bit byte counters below keep just their low 32 bits and wrap at 4 GiB.
            return static_cast<uint32_t>(context.signalDbm);
        case TraceParamSource::Snr:
            return static_cast<uint32_t>(context.snrDb);
        case TraceParamSource::LinkState:
            return context.linkUp ? 1 : 0;
        case TraceParamSource::TxBytes:
            return static_cast<uint32_t>(context.txBytes);
        case TraceParamSource::RxBytes:
            return static_cast<uint32_t>(context.rxBytes);
        case TraceParamSource::UptimeSeconds:
            return static_cast<uint32_t>(context.uptime.count() / kMillisecondsPerSecond);
        case TraceParamSource::Sequence:
            return sequence_;
        case TraceParamSource::CellsHeard:
            return static_cast<uint32_t>(context.cellsHeard);
        case TraceParamSource::MessageLength:
            return context.messageLength;
    }
    return 0;
}

void TraceGenerator::emitFirmware(const TraceMessageSpec& message, const TraceContext& context) {
    // Counted before the parameters are read, so a Sequence parameter carries its own message's
    // number. A message that append drops still uses one up, which leaves a gap.
    ++sequence_;
    std::vector<uint32_t> element{
        firmwareHead(message.moduleTag, message.id, static_cast<uint8_t>(message.params.size()))};
    for (const auto& param : message.params) {
        element.push_back(paramValue(param, context));
    }
    append(element);
}

uint32_t TraceGenerator::sampleWord(size_t stream) {
    samplePhase_[stream] += kSampleStep;
    auto in = static_cast<int16_t>(std::lround(kSampleAmplitude * std::cos(samplePhase_[stream])));
    auto quadrature =
        static_cast<int16_t>(std::lround(kSampleAmplitude * std::sin(samplePhase_[stream])));
    // Cosine goes in the upper half and sine in the lower. Going through uint16_t stops a negative
    // lower half from sign-extending over the upper one.
    return static_cast<uint32_t>(static_cast<uint16_t>(in)) << 16 |
           static_cast<uint16_t>(quadrature);
}

void TraceGenerator::emitModemFrame(size_t stream) {
    std::vector<uint32_t> words;
    // The first frame of a stream is preceded by a bare marker, giving the reader a boundary to
    // start from. Later frames begin right after the previous frame's closing marker.
    if (!opened_[stream]) {
        words.push_back(kMarkerHigh);
        opened_[stream] = true;
    }
    uint32_t frameId = ++frameCount_[stream] & 0xFFFF;
    words.push_back(unlikeMarker(frameCount_[stream]));
    // Starts at 1 because the frame count already took the first word. With frameWords 4, frame 3
    // is the word 3, three samples, then the marker with 3 in its low half.
    for (uint32_t i = 1; i < spec_.modem[stream].frameWords; ++i) {
        words.push_back(unlikeMarker(sampleWord(stream)));
    }
    words.push_back(kMarkerHigh | frameId);
    // A long frame is spread over several elements, each with its own head counting just the words
    // that follow it.
    for (size_t at = 0; at < words.size(); at += kMaxModemElementWords) {
        size_t count = std::min(kMaxModemElementWords, words.size() - at);
        std::vector<uint32_t> element{modemHead(stream, static_cast<uint16_t>(count))};
        element.insert(element.end(), words.begin() + static_cast<ptrdiff_t>(at),
                       words.begin() + static_cast<ptrdiff_t>(at + count));
        append(element);
    }
}

// Queues all messages with this trigger, in scenario order. Periodic output that is already due is
// not generated first, so event messages can stand ahead of it in the queue.
void TraceGenerator::onEvent(TraceTrigger trigger, const TraceContext& context) {
    for (const auto& message : spec_.messages) {
        if (message.trigger == trigger) {
            emitFirmware(message, context);
        }
    }
}

// Messages made in one call share one context, so those caught up late carry the values of the
// read, not of their due time.
void TraceGenerator::generateUntil(SimTime now, const TraceContext& context) {
    // Nobody read for a long time: what a real firmware buffer would have overwritten is gone.
    SimTime oldest = now - kMaxBacklog;
    auto catchUp = [oldest](SimTime& next) {
        if (next != kNever && next < oldest) {
            next = oldest;
        }
    };
    catchUp(nextFirmware_);
    for (auto& next : nextFrame_) {
        catchUp(next);
    }
    for (;;) {
        // Always serving the earliest source keeps the generated output in time order. On a tie
        // firmware goes first, then stream 0; the other stays due for the next pass. Both streams
        // are named here and below, so another stream would need changes in both places.
        SimTime earliest = std::min({nextFirmware_, nextFrame_[0], nextFrame_[1]});
        if (earliest == kNever || earliest > now) {
            return;
        }
        if (earliest == nextFirmware_) {
            emitFirmware(spec_.messages[periodic_[pick_(random_)]], context);
            // Counted from the due time rather than from now, so the average rate holds however
            // rarely someone reads.
            nextFirmware_ += nextInterval(spec_.firmwarePerSecond);
            continue;
        }
        size_t stream = earliest == nextFrame_[0] ? 0 : 1;
        emitModemFrame(stream);
        nextFrame_[stream] += nextInterval(spec_.modem[stream].framesPerSecond);
    }
}

size_t TraceGenerator::read(SimTime now, const TraceContext& context, uint32_t* out,
                            size_t maxWords) {
    generateUntil(now, context);
    // The cut may fall inside an element; its remaining words stay at the front of the queue and
    // come first in the next read, so a reader must join successive reads.
    size_t count = std::min(maxWords, pending_.size());
    std::copy(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count), out);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
    return count;
}

}  // namespace sim
