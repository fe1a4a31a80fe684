/*
 * Queues bytes in fixed storage, moving the pending ones to the front only when an append would
 * otherwise pass the limit.
 */
#include "TraceBuffer.h"

#include "platform/DebugOutput.h"

TraceBuffer::TraceBuffer() : m_storage(new uint8_t[kStorageSize]()) {}

// With m_start 100000, m_size 20000 and length 10000, the sum 130000 exceeds 127744; after the
// move to the front, the second try fits at 30000.
void TraceBuffer::append(const uint8_t* bytes, size_t length) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (size_t{m_start} + m_size + length < kAppendLimit) {
            std::memcpy(m_storage.get() + m_start + m_size, bytes, length);
            m_size += static_cast<uint32_t>(length);
            return;
        }
        if (attempt == 0) {
            std::memmove(m_storage.get(), m_storage.get() + m_start, m_size);
            m_start = 0;
        }
    }
    platform::debugOutput("\n\n[Halvox] WARNING, !!! TRACE BUFFER FULL !!!\n\n");
}

// Ignores m_start and m_size, so it can return bytes already consumed.
uint32_t TraceBuffer::storageWord(uint32_t offset) const {
    if (offset > kStorageSize - 4) {
        return 0;
    }
    return platform::loadLe32(m_storage.get() + offset);
}

uint32_t TraceBuffer::peekOverflow() const {
    platform::debugOutput("\n\n[Halvox] WARNING, !!! PEEK OVERFLOW !!!\n\n");
    return kFallbackWord;
}

// A read that asks for too much also drops what was pending, leaving the queue empty.
uint32_t TraceBuffer::readOverflow() {
    platform::debugOutput("\n\n[Halvox] WARNING, !!! READ OVERFLOW !!!\n\n");
    m_start += m_size;
    m_size = 0;
    return kFallbackWord;
}
