#include "IoctlTraceSource.h"

#include <algorithm>
#include <string>

#include "ioctl_if.h"
#include "platform/IoctlFrame.h"

bool IoctlTraceSource::isOpen() const {
    return m_link.isOpen();
}

bool IoctlTraceSource::connectBySearch() {
    // Always the local link, even when requests are routed to a remote console: the trace words
    // are read from it.
    return m_link.connect(std::string());
}

bool IoctlTraceSource::read(const uint8_t** bytes, uint32_t* wordCount) {
    uint32_t* words = nullptr;
    uint32_t count = 0;
    bool ok = m_link.readTraceBuffer(&words, &count);
    *bytes = reinterpret_cast<const uint8_t*>(words);
    // Never more words than the trace buffer holds, whatever count came back.
    *wordCount = std::min<uint32_t>(count, platform::ioctl::kTraceBufferSize / 4);
    return ok;
}

void IoctlTraceSource::close() {
    m_link.close();
}
