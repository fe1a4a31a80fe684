/*
 * Gathers debug output in a locked buffer owned jointly by the capture and the installed sink, so
 * a sink still held elsewhere never writes into a destroyed buffer.
 */
#include "DebugCapture.h"

#include <mutex>

#include "platform/DebugOutput.h"

namespace testsupport {

struct DebugCapture::Shared {
    std::mutex mutex;
    std::string text;
};

DebugCapture::DebugCapture() : m_shared(std::make_shared<Shared>()) {
    auto shared = m_shared;
    platform::setDebugSink([shared](std::string_view chunk) {
        std::lock_guard<std::mutex> guard(shared->mutex);
        shared->text.append(chunk);
    });
}

// Installs an empty sink rather than the previous one, so captures cannot be nested.
DebugCapture::~DebugCapture() {
    platform::setDebugSink({});
}

std::string DebugCapture::text() const {
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    return m_shared->text;
}

}  // namespace testsupport
