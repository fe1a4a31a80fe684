#include "MessageFramer.h"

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
    m_pending.append(bytes, size);
    for (;;) {
        bool framed = m_phase == Phase::Header ? frameHeader(dispatch) : frameBody(dispatch);
        if (m_error != FramingError::None || !framed) {
            return m_error;
        }
    }
}

bool MessageFramer::frameHeader(const Dispatch& dispatch) {
    // The terminator may straddle the bytes already searched.
    size_t from = m_scannedBytes >= kHeaderTerminator.size() - 1
                      ? m_scannedBytes - (kHeaderTerminator.size() - 1)
                      : 0;
    size_t end = m_pending.find(kHeaderTerminator, from);
    if (end == std::string::npos) {
        m_scannedBytes = m_pending.size();
        m_error = checkUnfinishedHeader();
        return false;
    }
    std::string_view text(m_pending.data(), end);
    m_error = checkHeaderText(text);
    if (m_error != FramingError::None) {
        return false;
    }
    m_header.parse(text);
    m_pending.erase(0, end + kHeaderTerminator.size());
    m_scannedBytes = 0;
    m_bodyLength = parseBodyLength(m_header.get(kBodyLengthKey));
    if (m_bodyLength > m_limits.maxBodyBytes) {
        m_error = FramingError::BodyTooLarge;
        return false;
    }
    if (m_bodyLength == 0) {
        deliver(std::string(), dispatch);
    } else {
        m_phase = Phase::Body;
    }
    return true;
}

bool MessageFramer::frameBody(const Dispatch& dispatch) {
    if (m_pending.size() < m_bodyLength) {
        return false;
    }
    std::string body = m_pending.substr(0, m_bodyLength);
    m_pending.erase(0, m_bodyLength);
    m_phase = Phase::Header;
    deliver(body, dispatch);
    return true;
}

FramingError MessageFramer::checkUnfinishedHeader() const {
    // Up to three bytes may still be the start of the terminator.
    if (m_pending.size() > m_limits.maxHeaderBytes + kHeaderTerminator.size() - 1) {
        return FramingError::HeaderTooLarge;
    }
    size_t lastSeparator = m_pending.rfind(kLineSeparator);
    size_t lineStart =
        lastSeparator == std::string::npos ? 0 : lastSeparator + kLineSeparator.size();
    // One byte may still be the CR of the line's separator.
    if (m_pending.size() - lineStart > m_limits.maxHeaderLineBytes + 1) {
        return FramingError::HeaderLineTooLong;
    }
    return FramingError::None;
}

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

void MessageFramer::deliver(const std::string& body, const Dispatch& dispatch) {
    MessageHeader header = std::move(m_header);
    m_header.clear();
    ++m_messagesFramed;
    dispatch(header, body);
}
