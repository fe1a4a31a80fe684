#pragma once
// Cuts a received byte stream into messages: header text up to CR LF CR LF, then as many body
// bytes as "bodyLength" says. Bounds what a peer can make us hold; once a bound is broken the
// framer stops and the connection is to be closed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "MessageHeader.h"

struct FramingLimits {
    size_t maxHeaderBytes = 64 * 1024;
    size_t maxHeaderLineBytes = 8 * 1024;
    uint32_t maxBodyBytes = 1024 * 1024;
};

enum class FramingError { None, HeaderTooLarge, HeaderLineTooLong, BodyTooLarge };

const char* framingErrorText(FramingError error);

class MessageFramer {
public:
    // The body lies in the framer's buffer or the caller's bytes: valid during the call only.
    using Dispatch = std::function<void(const MessageHeader& header, std::string_view body)>;

    explicit MessageFramer(const FramingLimits& limits = {});

    // Appends the bytes and dispatches every message they complete, in order. A message leaves
    // the buffer before its dispatch, so a dispatch that raises leaves the framer consistent.
    FramingError feed(const char* bytes, size_t size, const Dispatch& dispatch);

    // True while part of a message has arrived.
    bool holdsPartialMessage() const { return !m_pending.empty() || m_phase == Phase::Body; }
    size_t pendingBytes() const { return m_pending.size(); }
    // Messages dispatched so far.
    uint64_t messagesFramed() const { return m_messagesFramed; }

private:
    enum class Phase { Header, Body };

    // Each frames from the start of input and returns how many bytes it took: 0 when more are
    // needed or a bound was broken. `consumed` grows before any dispatch, so that a dispatch that
    // raises leaves the taken bytes taken.
    size_t frameHeader(std::string_view input, size_t& consumed, const Dispatch& dispatch);
    size_t frameBody(std::string_view input, size_t& consumed, const Dispatch& dispatch);
    // Checks the header lines that arrived since the last look; `scannedBefore` is how far
    // the header had been searched then.
    FramingError checkUnfinishedHeader(std::string_view input, size_t scannedBefore);
    FramingError checkHeaderText(std::string_view text) const;
    void deliver(std::string_view body, const Dispatch& dispatch);

    FramingLimits m_limits;
    std::string m_pending;
    size_t m_scannedBytes = 0;
    size_t m_openLineStart = 0;  // where the header line not yet ended starts
    Phase m_phase = Phase::Header;
    MessageHeader m_header;
    uint32_t m_bodyLength = 0;
    FramingError m_error = FramingError::None;
    uint64_t m_messagesFramed = 0;
};
