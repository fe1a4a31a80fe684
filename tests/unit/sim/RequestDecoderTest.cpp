// The wire request checks, trusting nothing, and the faults applied on the way.
#include <gtest/gtest.h>

#include <cstring>

#include "FaultPlan.h"
#include "RequestDecoder.h"
#include "SimTestKit.h"
#include "platform/IoctlFrame.h"

using namespace simtest;
namespace ioctl = platform::ioctl;

namespace {

// Sends complete wire requests to the decoder and checks the reply header, the payload and what
// reached the driver. This helper builds a valid frame: signature, body size and guard, the record
// from byte 12, and the guard's complement at the end. Tests then damage a frame, misstate its
// length or set a fault, changing one thing at a time so that a refusal has one cause. Transport
// status and record status are separate: a reply can succeed on the wire and still carry a failing
// status in its record.
std::vector<uint8_t> frameAround(const Record& record) {
    std::vector<uint8_t> frame(ioctl::kFrameSize);
    platform::storeLe32(frame.data(), ioctl::kSignature);
    platform::storeLe16(frame.data() + 4, ioctl::kOidRequestSize);
    platform::storeLe32(frame.data() + 8, ioctl::kGuard);
    std::memcpy(frame.data() + 12, record.data(), record.size());
    platform::storeLe32(frame.data() + ioctl::kGuardComplementOffset, ~ioctl::kGuard);
    return frame;
}

// The remaining bytes are zero, which is enough for requests whose data does not matter to the
// test.
Record recordWithCode(uint32_t code) {
    Record record{};
    putU32(record, 0, code);
    return record;
}

// Takes the length as an argument instead of from a buffer, so that it can be made to disagree
// with the frame.
wire::RequestHeader privateHeader(size_t length) {
    return {wire::kQueryInformation, ioctl::kOidPrivateRequest, static_cast<uint32_t>(length)};
}

// The record starts 12 bytes into the frame and its status 4 bytes into the record. The reply must
// carry a payload, so refused requests are judged by their header instead.
uint32_t recordStatus(const sim::WireReply& reply) {
    return platform::loadLe32(reply.payload.data() + 12 + 4);
}

class Decoder : public ::testing::Test {
protected:
    // Builds a new decoder for each call; whatever lasts between calls lives in the driver and the
    // fault plan.
    sim::WireReply serve(std::vector<uint8_t> frame, uint32_t oid = ioctl::kOidPrivateRequest,
                         uint32_t type = wire::kQueryInformation) {
        // The size has to be taken before the frame is moved away on the next line, and it makes
        // the header agree with the buffer.
        wire::RequestHeader header{type, oid, static_cast<uint32_t>(frame.size())};
        return sim::RequestDecoder(*driver.adapter, &faults).serve(header, std::move(frame));
    }

    SimDriver driver;
    sim::FaultPlan faults;
};

}  // namespace

TEST_F(Decoder, AWellFormedFrameIsAnsweredWhole) {
    sim::WireReply reply = serve(frameAround(recordWithCode(0x10)));
    EXPECT_EQ(reply.header.status, wire::kStatusSuccess);
    EXPECT_EQ(reply.header.bytesWritten, ioctl::kFrameSize);
    ASSERT_EQ(reply.payload.size(), ioctl::kFrameSize);
    // 2 is the accepted status, written by the driver into the record that came back.
    EXPECT_EQ(recordStatus(reply), 2u);
    EXPECT_FALSE(reply.malformation);
}

TEST_F(Decoder, HostileFramesGetAFailureAndNoPayload) {
    // Each row spoils the bytes or overrides the OID or type; the defaults keep everything else
    // valid.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> spoil;
        uint32_t oid = ioctl::kOidPrivateRequest;
        uint32_t type = wire::kQueryInformation;
    } cases[] = {
        {"wrong signature", [](auto& f) { f[0] ^= 1; }},
        {"wrong body size", [](auto& f) { platform::storeLe16(f.data() + 4, 15375); }},
        {"wrong guard", [](auto& f) { f[8] ^= 0x80; }},
        {"wrong guard complement", [](auto& f) { f[ioctl::kFrameSize - 1] ^= 0x01; }},
        {"one byte short", [](auto& f) { f.pop_back(); }},
        {"one byte long", [](auto& f) { f.push_back(0); }},
        {"empty", [](auto& f) { f.clear(); }},
        {"set-information request", [](auto&) {}, ioctl::kOidPrivateRequest, wire::kSetInformation},
        {"unknown OID", [](auto&) {}, 0x00010101},
    };
    for (const auto& c : cases) {
        // A fresh frame for each row, so that damage from one does not carry into the next.
        auto frame = frameAround(recordWithCode(0x10));
        c.spoil(frame);
        sim::WireReply reply = serve(frame, c.oid, c.type);
        EXPECT_NE(reply.header.status, wire::kStatusSuccess) << c.what;
        EXPECT_TRUE(reply.payload.empty()) << c.what;
    }
}

TEST_F(Decoder, AHeaderWhoseLengthDisagreesWithTheBufferIsRefused) {
    auto frame = frameAround(recordWithCode(0x10));
    // Calls the decoder directly because serve() fills in the true length. The header claims 100
    // bytes for a full frame, which must be refused though the frame itself is valid.
    sim::WireReply reply = sim::RequestDecoder(*driver.adapter).serve(privateHeader(100), frame);
    EXPECT_NE(reply.header.status, wire::kStatusSuccess);
}

TEST_F(Decoder, FaultsApplyToTheirCodeAndACodeFaultWinsOverAny) {
    faults.set({sim::RequestSelector::Kind::Code, 0x70}, {sim::Fault::Kind::Refuse, 0, {}});
    EXPECT_NE(serve(frameAround(recordWithCode(0x70))).header.status, wire::kStatusSuccess);
    EXPECT_EQ(serve(frameAround(recordWithCode(0x50))).header.status, wire::kStatusSuccess);

    // Both faults now match code 0x70. It must still be refused, while 0x50, which has no fault of
    // its own, gets the general one.
    faults.set({sim::RequestSelector::Kind::Any, 0},
               {sim::Fault::Kind::Malformed, 0, sim::MalformedKind::Short});
    // The reply names the kind of damage in a field of its own, so the fault is visible without
    // inspecting the bytes.
    EXPECT_EQ(serve(frameAround(recordWithCode(0x50))).malformation, sim::MalformedKind::Short);
    EXPECT_NE(serve(frameAround(recordWithCode(0x70))).header.status, wire::kStatusSuccess);

    // No selector means every fault goes, so 0x70 is answered normally again.
    faults.clear(std::nullopt);
    EXPECT_EQ(recordStatus(serve(frameAround(recordWithCode(0x70)))), 2u);
}

TEST_F(Decoder, AStatusFaultAnswersWithoutCarryingTheRequestOut) {
    faults.set({sim::RequestSelector::Kind::Code, 0x80}, {sim::Fault::Kind::Status, 7, {}});
    Record set = recordWithCode(0x80);
    // The SSID is sent as a length byte at 8 with the text from 9 on, a valid set that would show
    // in the driver if it were carried out.
    set[8] = 4;
    std::memcpy(set.data() + 9, "Gone", 4);
    sim::WireReply reply = serve(frameAround(set));
    // Unlike a refusal, a status fault leaves the transport successful and puts its value in the
    // record.
    EXPECT_EQ(reply.header.status, wire::kStatusSuccess);
    EXPECT_EQ(recordStatus(reply), 7u);
    EXPECT_EQ(driver.ssid(), "") << "the set was not carried out";
}

TEST_F(Decoder, TraceReadsHonourTheBufferAndTheirFaults) {
    sim::Scenario scripted = steadyWorld();
    scripted.trace.script = {1, 2, 3, 4};
    // A driver of its own, since the trace script belongs to the scenario a driver is built with.
    SimDriver withScript(scripted);
    // Six bytes hold one whole 4-byte word, and the two left over stay unused, so 4 bytes are
    // reported and the first word of the script arrives.
    wire::RequestHeader header{wire::kQueryInformation, ioctl::kOidTraceRead, 6};
    sim::WireReply reply =
        sim::RequestDecoder(*withScript.adapter, &faults).serve(header, std::vector<uint8_t>(6));
    EXPECT_EQ(reply.header.status, wire::kStatusSuccess);
    EXPECT_EQ(reply.header.bytesWritten, 4u) << "whole words only";
    EXPECT_EQ(platform::loadLe32(reply.payload.data()), 1u);

    faults.set({sim::RequestSelector::Kind::Trace, 0}, {sim::Fault::Kind::Refuse, 0, {}});
    // Raised together with the buffer below, so that the lengths agree and the refusal comes from
    // the fault.
    header.bufferLength = 8192;
    EXPECT_NE(sim::RequestDecoder(*withScript.adapter, &faults)
                  .serve(header, std::vector<uint8_t>(8192))
                  .header.status,
              wire::kStatusSuccess);
    EXPECT_EQ(serve(frameAround(recordWithCode(0x10))).header.status, wire::kStatusSuccess)
        << "a trace fault leaves the private request alone";
}
