// Requests to the simulated adapter, hostile in every way: the first byte picks the door.
//   0: a raw wire request: 16 header bytes, then its buffer
//   1: a run of private requests in well-formed frames: [u16 length][u8 tenths of a second to
//      let pass][length record bytes]...
//   2: trace reads: [u16 buffer length][u8 tenths of a second]...
//   3: control-channel lines
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "AdapterController.h"
#include "DefaultScenario.h"
#include "FaultPlan.h"
#include "ManualClock.h"
#include "RequestDecoder.h"
#include "ScenarioLoader.h"
#include "SimulatedAdapter.h"
#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"
#include "wire/AdapterWire.h"

namespace {

namespace ioctl = platform::ioctl;

constexpr std::chrono::milliseconds kTenth{100};

// Keeps the plugged state in memory, starting as plugged in; plugging in always succeeds.
class NoPresence : public sim::AdapterPresence {
public:
    bool plugIn() override { return plugged = true; }
    void unplug() override { plugged = false; }
    bool pluggedIn() const override { return plugged; }
    bool plugged = true;
};

// Parsed once and kept for the whole process, so later inputs reuse it. The dereference requires
// the default text to load.
const sim::Scenario& scenario() {
    static const sim::Scenario loaded =
        *sim::ScenarioLoader::fromText(sim::defaultScenarioText(), "default").scenario;
    return loaded;
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    size_t left() const { return size - at; }
    // Past the end this yields 0 without moving, so the position never exceeds the size.
    uint8_t u8() { return at < size ? data[at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | u8() << 8); }
};

// Builds a frame whose signature, guards and announced body size are valid, leaving only the body
// to the input. A shorter body is followed by zeros, a longer one is cut, and the announced size
// is the full record either way.
std::vector<uint8_t> frameAround(const uint8_t* body, size_t length) {
    std::vector<uint8_t> frame(ioctl::kFrameSize);
    platform::storeLe32(frame.data() + ioctl::kSignatureOffset, ioctl::kSignature);
    platform::storeLe16(frame.data() + ioctl::kBodySizeOffset, ioctl::kOidRequestSize);
    platform::storeLe32(frame.data() + ioctl::kGuardOffset, ioctl::kGuard);
    std::memcpy(frame.data() + ioctl::kBodyOffset, body, std::min(length, ioctl::kOidRequestSize));
    platform::storeLe32(frame.data() + ioctl::kGuardComplementOffset, ~ioctl::kGuard);
    return frame;
}

// Everything after the header becomes the buffer, so its size need not agree with what the header
// says. Input too short for a header, or a header that does not decode, ends the run.
void rawRequest(Reader& in, sim::RequestDecoder& decoder) {
    if (in.left() < wire::kHeaderSize) {
        return;
    }
    auto header = wire::decodeRequestHeader(in.data + in.at);
    in.at += wire::kHeaderSize;
    if (!header) {
        return;
    }
    std::vector<uint8_t> buffer(in.data + in.at, in.data + in.size);
    decoder.serve(*header, std::move(buffer));
}

void privateRequests(Reader& in, sim::RequestDecoder& decoder, sim::ManualClock& clock) {
    // Three bytes cover the length and the time byte, and also keep the subtraction below from
    // wrapping.
    while (in.left() >= 3) {
        size_t length = std::min<size_t>(in.u16(), in.left() - 1);
        clock.advance(kTenth * in.u8());
        // The length is limited again to what remains after the time byte: a claimed 10 with two
        // bytes left sends 2. An empty body still consumes three bytes, so the loop ends.
        auto frame = frameAround(in.data + in.at, std::min(length, in.left()));
        in.at += std::min(length, in.left());
        wire::RequestHeader header{wire::kQueryInformation, ioctl::kOidPrivateRequest,
                                   ioctl::kFrameSize};
        decoder.serve(header, std::move(frame));
    }
}

// Each read takes three input bytes and no body; the buffer sent is all zeros, at most 65535
// bytes. One step can pass up to 25.5 seconds (255 tenths).
void traceReads(Reader& in, sim::RequestDecoder& decoder, sim::ManualClock& clock) {
    while (in.left() >= 3) {
        uint32_t length = in.u16();
        clock.advance(kTenth * in.u8());
        wire::RequestHeader header{wire::kQueryInformation, ioctl::kOidTraceRead, length};
        decoder.serve(header, std::vector<uint8_t>(length));
    }
}

void controlLines(Reader& in, sim::SimulatedAdapter& adapter, sim::ManualClock& clock) {
    sim::FaultPlan faults;
    NoPresence presence;
    sim::AdapterController controller(adapter, faults, presence, clock, scenario().events,
                                      scenario().eventCycle);
    std::string_view text(reinterpret_cast<const char*>(in.data + in.at), in.left());
    while (!text.empty()) {
        size_t end = text.find('\n');
        // Without a newline, end is npos and substr takes the whole rest. Empty lines are executed
        // too.
        controller.execute(text.substr(0, end));
        clock.advance(kTenth);
        // Ticking after the clock has moved lets the controller see 100 ms pass after each line.
        controller.tick();
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The clock and adapter are new for each input, so time and adapter state do not carry over
    // from one input to the next.
    sim::ManualClock clock;
    sim::SimulatedAdapter adapter(scenario(), clock, nullptr);
    sim::RequestDecoder decoder(adapter);
    // Starts at 1, past the byte that picks the door.
    Reader in{data, size, 1};
    // The remainder spreads all byte values over the four doors: 6 picks trace reads, 7 control
    // lines.
    switch (data[0] % 4) {
        case 0:
            rawRequest(in, decoder);
            break;
        case 1:
            privateRequests(in, decoder, clock);
            break;
        case 2:
            traceReads(in, decoder, clock);
            break;
        default:
            controlLines(in, adapter, clock);
            break;
    }
    return 0;
}
