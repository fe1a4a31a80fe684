/*
 * Checks that whole messages cross a stream socket however their bytes are split, and that reads
 * and writes give up on a closed peer or a passed deadline. For the receiving tests a helper
 * thread feeds one end of a socket pair chunk by chunk while the test thread reads the other end;
 * tables of cases pair the chunks with the expected result. The sending test runs the other way,
 * pushing a large buffer first towards a thread that reads it and then towards nobody.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wire/SocketIo.h"
#include "wire/WireFrame.h"

namespace {

using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

wire::Deadline after(milliseconds wait) {
    return std::chrono::steady_clock::now() + wait;
}

// A connected pair whose far end writes the given chunks one at a time, each only once the near
// end has taken the one before, so the reader sees them as separate arrivals. The near end is
// non-blocking, as the access library's is.
class ChunkedPeer {
public:
    ChunkedPeer(std::vector<Bytes> chunks, bool closeAfter) {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
        ::fcntl(fds_[0], F_SETFL, ::fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
        // The thread owns the chunks by move but reaches the descriptors and done_ through `this`,
        // so the object must stay where it was built.
        writer_ = std::thread([this, chunks = std::move(chunks), closeAfter] {
            for (const Bytes& chunk : chunks) {
                ::send(fds_[1], chunk.data(), chunk.size(), MSG_NOSIGNAL);
                // Without this wait a stream socket could hand several chunks to one read, and the
                // split under test would vanish.
                waitUntilTaken();
            }
            // Shutting down only the write side gives the reader an end of stream after the queued
            // bytes. Without it the peer stays open and silent, which only a deadline can end.
            if (closeAfter) {
                ::shutdown(fds_[1], SHUT_WR);
            }
        });
    }
    ~ChunkedPeer() {
        // Must be set before the join: a reader that gave up may have left bytes queued, and
        // waitUntilTaken would then spin for ever. The descriptors are closed after the join
        // because the thread still uses them.
        done_ = true;
        writer_.join();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    ChunkedPeer(const ChunkedPeer&) = delete;
    ChunkedPeer& operator=(const ChunkedPeer&) = delete;

    int readerFd() const { return fds_[0]; }

private:
    // FIONREAD on the near end counts the bytes not yet read there, so zero means the last chunk
    // was taken. The loop also ends on done_ or a failing ioctl.
    void waitUntilTaken() {
        int queued = 0;
        while (!done_ && ::ioctl(fds_[0], FIONREAD, &queued) == 0 && queued > 0) {
            std::this_thread::yield();
        }
    }

    int fds_[2] = {-1, -1};
    std::atomic<bool> done_{false};
    std::thread writer_;
};

// Names each case after its `name`, in the test's name and in failure output.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& testCase) {
    return testCase.param.name;
}

struct ReceiveCase {
    const char* name;
    std::vector<Bytes> chunks;
    bool closeAfter;
    std::optional<milliseconds> timeOut;  // none: only the peer can end the read
    bool whole;                           // all of "abcdefgh" arrives
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the object's
// raw bytes.
void PrintTo(const ReceiveCase& c, std::ostream* out) {
    *out << c.name;
}

class ReceiveAll : public testing::TestWithParam<ReceiveCase> {};

TEST_P(ReceiveAll, GathersSplitArrivalsAndGivesUpOnCloseOrTimeOut) {
    const ReceiveCase& c = GetParam();
    ChunkedPeer peer(c.chunks, c.closeAfter);
    Bytes got(8);
    // The deadline is one point in time for the whole read, so chunks that arrive do not extend
    // it. In "SilentMidFrame" five of eight bytes come, and the read must fail once the 100 ms are
    // over.
    auto deadline = c.timeOut ? after(*c.timeOut) : wire::kNoDeadline;
    EXPECT_EQ(wire::receiveAll(peer.readerFd(), got.data(), got.size(), deadline), c.whole);
    if (c.whole) {
        EXPECT_EQ(got, bytesOf("abcdefgh"));
    }
}

// The first two cases leave the peer open with no deadline, so the read must return as soon as
// eight bytes are in; "ManyChunks" gathers them as 1 + 3 + 2 + 2.
INSTANTIATE_TEST_SUITE_P(
    Wire, ReceiveAll,
    testing::Values(
        ReceiveCase{"OneChunk", {bytesOf("abcdefgh")}, false, std::nullopt, true},
        ReceiveCase{"ManyChunks",
                    {bytesOf("a"), bytesOf("bcd"), bytesOf("ef"), bytesOf("gh")},
                    false,
                    std::nullopt,
                    true},
        // A hang here is the fault: only the close can end the read.
        ReceiveCase{"CloseMidFrame", {bytesOf("abc")}, true, std::nullopt, false},
        ReceiveCase{"CloseBeforeAnything", {}, true, std::nullopt, false},
        ReceiveCase{
            "SilentMidFrame", {bytesOf("abc"), bytesOf("de")}, false, milliseconds(100), false}),
    caseName<ReceiveCase>);

TEST(SendAll, DeliversMoreThanTheSocketHoldsAndTimesOutOnAPeerThatNeverReads) {
    Bytes big(4 << 20);
    for (size_t i = 0; i < big.size(); ++i) {
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte
        // 256 is 1792 + 1, which is 1 modulo 256. A lost, doubled or misplaced piece therefore
        // shows in the comparison.
        big[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    for (bool peerReads : {true, false}) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        Bytes received(big.size());
        std::thread reader;
        if (peerReads) {
            reader =
                std::thread([&] { wire::receiveAll(fds[1], received.data(), received.size()); });
        }
        auto deadline = peerReads ? wire::kNoDeadline : after(milliseconds(100));
        // The expected result equals peerReads: all 4 MiB go out when someone reads, and the
        // deadline stops the call when nobody does.
        EXPECT_EQ(wire::sendAll(fds[0], big.data(), big.size(), deadline), peerReads);
        ::close(fds[0]);
        // The sending end is already closed here, so a reader still short of bytes meets the end
        // of the stream and the join returns even if sendAll failed. The buffer is compared only
        // after the join, since the thread writes to it.
        if (reader.joinable()) {
            reader.join();
            EXPECT_EQ(received, big);
        }
        ::close(fds[1]);
    }
}

struct RequestCase {
    const char* name;
    std::vector<Bytes> chunks;
    wire::ReceivedRequest::Outcome outcome;
};

constexpr uint32_t kOid = 0x1234;

// Builds a header with no body behind it, so a case can announce any length without supplying that
// many bytes.
Bytes requestHeader(uint32_t bufferLength) {
    Bytes bytes(wire::kHeaderSize);
    wire::encodeRequestHeader({wire::kSetInformation, kOid, bufferLength}, bytes.data());
    return bytes;
}

// Takes the half-open range [from, to), which must lie within bytes: slice(kWhole, 5, 18) gives 13
// bytes.
Bytes slice(const Bytes& bytes, size_t from, size_t to) {
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

// Must stay above kWhole: both are set up at run time in order of definition, and kWhole reads
// this buffer.
const Bytes kBody = bytesOf("body!");
const Bytes kWhole = wire::encodeRequest({wire::kSetInformation, kOid, 5}, kBody.data());
Bytes wrongMagic() {
    Bytes bytes = kWhole;
    bytes[3] = '2';
    return bytes;
}

void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

class ReceiveRequest : public testing::TestWithParam<RequestCase> {};

// The simulator answers a bad header with a failure but simply drops a peer that went away, so
// the two must not be confused.
TEST_P(ReceiveRequest, TellsAWholeRequestFromABadHeaderAndFromAPeerThatLeft) {
    const RequestCase& c = GetParam();
    // The peer closes after its chunks in these cases, so a read that wants more ends without a
    // deadline.
    ChunkedPeer peer(c.chunks, true);
    wire::ReceivedRequest got = wire::receiveRequest(peer.readerFd());
    EXPECT_EQ(got.outcome, c.outcome);
    if (c.outcome == wire::ReceivedRequest::Outcome::Request) {
        EXPECT_EQ(got.header.requestType, wire::kSetInformation);
        EXPECT_EQ(got.header.oid, kOid);
        EXPECT_EQ(got.buffer, kBody);
    }
}

// The slices treat the request as 21 bytes, 16 of header and 5 of body, so 9 bytes stop inside the
// header and 19 inside the body. "BufferAboveTheLimit" sends no body and then closes, yet expects
// BadHeader: the length must be refused before any body is awaited.
INSTANTIATE_TEST_SUITE_P(
    Wire, ReceiveRequest,
    testing::Values(
        RequestCase{"SplitInsideHeaderAndBody",
                    {slice(kWhole, 0, 5), slice(kWhole, 5, 18), slice(kWhole, 18, 21)},
                    wire::ReceivedRequest::Outcome::Request},
        RequestCase{"WrongMagic", {wrongMagic()}, wire::ReceivedRequest::Outcome::BadHeader},
        RequestCase{"BufferAboveTheLimit",
                    {requestHeader(wire::kMaxBufferLength + 1)},
                    wire::ReceivedRequest::Outcome::BadHeader},
        RequestCase{
            "ClosedInsideHeader", {slice(kWhole, 0, 9)}, wire::ReceivedRequest::Outcome::Closed},
        RequestCase{
            "ClosedInsideBody", {slice(kWhole, 0, 19)}, wire::ReceivedRequest::Outcome::Closed}),
    caseName<RequestCase>);

}  // namespace
