/*
 * Splits a byte stream into messages, each a text header ended by an empty line and a body whose
 * length the header gives. feed alternates between frameHeader and frameBody according to m_phase
 * until bytes run short, then keeps the unconsumed rest for the next call. A framing error is
 * final: it is stored, and later calls return it without looking at their bytes.
 */
#include "MessageFramer.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kHeaderTerminator = "\r\n\r\n";
constexpr std::string_view kLineSeparator = "\r\n";
constexpr char kBodyLengthKey[] = "bodyLength";

}  // namespace

const char* framingErrorText(FramingError error) {
    switch (error) {
        case FramingError::None:
            return "no error";
        case FramingError::HeaderTooLarge:
            return "message header too large";
        case FramingError::HeaderLineTooLong:
            return "message header line too long";
        case FramingError::BodyTooLarge:
            return "message body too large";
    }
    return "unknown framing error";
}

MessageFramer::MessageFramer(const FramingLimits& limits) : m_limits(limits) {}

FramingError MessageFramer::feed(const char* bytes, size_t size, const Dispatch& dispatch) {
    if (m_error != FramingError::None) {
        return m_error;
    }
    // Messages that arrive whole are framed where they lie; only a rest is kept.
    const bool inPlace = m_pending.empty();
    if (!inPlace) {
        m_pending.append(bytes, size);
    }
    // input views either the caller's bytes or m_pending, so m_pending must stay untouched until
    // KeepRest runs; a dispatch must not call feed on this framer.
    const std::string_view input = inPlace ? std::string_view(bytes, size) : m_pending;
    size_t consumed = 0;
    // Runs on every way out, including an exception from dispatch. It sees consumed by reference:
    // of 100 bytes fed with an 80-byte message in front, the last 20 are kept.
    struct KeepRest {
        MessageFramer& framer;
        std::string_view input;
        const size_t& consumed;
        bool inPlace;
        ~KeepRest() {
            if (inPlace) {
                framer.m_pending.assign(input.substr(consumed));
            } else {
                framer.m_pending.erase(0, consumed);
            }
        }
    } keepRest{*this, input, consumed, inPlace};
    for (;;) {
        std::string_view rest = input.substr(consumed);
        size_t taken = m_phase == Phase::Header ? frameHeader(rest, consumed, dispatch)
                                                : frameBody(rest, consumed, dispatch);
        // Without an error, 0 means that bytes are missing: a header takes at least its 4
        // terminator bytes, and an empty body never enters the body phase.
        if (m_error != FramingError::None || taken == 0) {
            return m_error;
        }
    }
}

size_t MessageFramer::frameHeader(std::string_view input, size_t& consumed,
                                  const Dispatch& dispatch) {
    // The terminator may straddle the bytes already searched.
    size_t from = m_scannedBytes >= kHeaderTerminator.size() - 1
                      ? m_scannedBytes - (kHeaderTerminator.size() - 1)
                      : 0;
    // After 10 searched bytes the search resumes at 7, as bytes 7 to 9 may be the first three of
    // the terminator.
    size_t end = input.find(kHeaderTerminator, from);
    if (end == std::string_view::npos) {
        const size_t scannedBefore = m_scannedBytes;
        m_scannedBytes = input.size();
        m_error = checkUnfinishedHeader(input, scannedBefore);
        return 0;
    }
    std::string_view text = input.substr(0, end);
    m_error = checkHeaderText(text);
    if (m_error != FramingError::None) {
        return 0;
    }
    m_header.parse(text);
    const size_t taken = end + kHeaderTerminator.size();
    consumed += taken;
    // Both offsets count from the start of the current header, so they return to 0 for the next
    // one.
    m_scannedBytes = 0;
    m_openLineStart = 0;
    m_bodyLength = parseBodyLength(m_header.get(kBodyLengthKey));
    // Tested before waiting for the body, so an oversized message is refused without collecting
    // its bytes.
    if (m_bodyLength > m_limits.maxBodyBytes) {
        m_error = FramingError::BodyTooLarge;
        return 0;
    }
    if (m_bodyLength == 0) {
        deliver(std::string_view(), dispatch);
    } else {
        m_phase = Phase::Body;
    }
    return taken;
}

size_t MessageFramer::frameBody(std::string_view input, size_t& consumed,
                                const Dispatch& dispatch) {
    if (input.size() < m_bodyLength) {
        return 0;
    }
    std::string_view body = input.substr(0, m_bodyLength);
    // Position and phase move on before the dispatch, so if it throws, the next feed starts at the
    // following header instead of delivering this message twice.
    consumed += m_bodyLength;
    m_phase = Phase::Header;
    deliver(body, dispatch);
    return body.size();
}

FramingError MessageFramer::checkUnfinishedHeader(std::string_view input, size_t scannedBefore) {
    // Up to three bytes may still be the start of the terminator.
    if (input.size() > m_limits.maxHeaderBytes + kHeaderTerminator.size() - 1) {
        return FramingError::HeaderTooLarge;
    }
    // Each line ended since the last look, however many arrived at once, then the open one. A
    // separator may straddle the bytes already searched.
    size_t from = std::max(m_openLineStart, scannedBefore > 0 ? scannedBefore - 1 : 0);
    // After 20 searched bytes the search starts no later than 19, where a CR may be waiting for
    // its LF. Moving m_openLineStart past each accepted line spares later calls from checking it
    // again.
    for (size_t separator = input.find(kLineSeparator, from); separator != std::string_view::npos;
         separator = input.find(kLineSeparator, m_openLineStart)) {
        if (separator - m_openLineStart > m_limits.maxHeaderLineBytes) {
            return FramingError::HeaderLineTooLong;
        }
        m_openLineStart = separator + kLineSeparator.size();
    }
    // One byte may still be the CR of the line's separator.
    if (input.size() - m_openLineStart > m_limits.maxHeaderLineBytes + 1) {
        return FramingError::HeaderLineTooLong;
    }
    return FramingError::None;
}

// Needed even after checkUnfinishedHeader, because a header that arrives complete never goes
// through it. The limits are exact here, since text excludes the terminator.
FramingError MessageFramer::checkHeaderText(std::string_view text) const {
    if (text.size() > m_limits.maxHeaderBytes) {
        return FramingError::HeaderTooLarge;
    }
    size_t start = 0;
    for (;;) {
        size_t separator = text.find(kLineSeparator, start);
        size_t lineEnd = separator == std::string_view::npos ? text.size() : separator;
        if (lineEnd - start > m_limits.maxHeaderLineBytes) {
            return FramingError::HeaderLineTooLong;
        }
        if (separator == std::string_view::npos) {
            return FramingError::None;
        }
        start = separator + kLineSeparator.size();
    }
}

void MessageFramer::deliver(std::string_view body, const Dispatch& dispatch) {
    // Moved out and cleared before the dispatch, so the next header starts empty even if the
    // dispatch throws. The body is only a view into the fed or pending bytes, so a receiver that
    // needs it after the call must copy it.
    MessageHeader header = std::move(m_header);
    m_header.clear();
    ++m_messagesFramed;
    dispatch(header, body);
}
