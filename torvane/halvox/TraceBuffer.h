#pragma once
// A byte queue over fixed storage: the pending bytes are m_size bytes from m_start. Reads
// outside them warn on the debug output and yield all ones; appends that do not fit are
// dropped with a warning.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/LittleEndian.h"

class TraceBuffer {
public:
    static constexpr uint32_t kStorageSize = 128000;
    // Appends stay this far short of the end of the storage.
    static constexpr uint32_t kAppendLimit = kStorageSize - 256;
    static constexpr uint32_t kFallbackWord = 0xFFFFFFFFu;

    TraceBuffer();
    TraceBuffer(const TraceBuffer&) = delete;
    TraceBuffer& operator=(const TraceBuffer&) = delete;

    void append(const uint8_t* bytes, size_t length);
    // True when append(length bytes) would keep them all (after moving the pending bytes to
    // the front if need be).
    bool canTake(size_t length) const { return size_t{m_size} + length < kAppendLimit; }

    uint32_t pending() const { return m_size; }

    uint8_t peek8(uint32_t offset) const {
        return fits(offset, 1) ? at(offset)[0] : static_cast<uint8_t>(peekOverflow());
    }
    uint16_t peek16(uint32_t offset) const {
        return fits(offset, 2) ? platform::loadLe16(at(offset))
                               : static_cast<uint16_t>(peekOverflow());
    }
    uint32_t peek32(uint32_t offset) const {
        return fits(offset, 4) ? platform::loadLe32(at(offset)) : peekOverflow();
    }

    // Drops `count` pending bytes; more than are pending warns and drops them all.
    void consume(uint32_t count) {
        if (count > m_size) {
            readOverflow();
            return;
        }
        m_start += count;
        m_size -= count;
    }
    uint16_t consume16() {
        if (m_size < 2) {
            return static_cast<uint16_t>(readOverflow());
        }
        uint16_t value = platform::loadLe16(at(0));
        consume(2);
        return value;
    }
    uint32_t consume32() {
        if (m_size < 4) {
            return readOverflow();
        }
        uint32_t value = platform::loadLe32(at(0));
        consume(4);
        return value;
    }

    // The pending bytes, for readers that check pending() themselves.
    const uint8_t* pendingBytes() const { return at(0); }
    // The word at a storage offset, 0 past the storage end (for the sync dump).
    uint32_t storageWord(uint32_t offset) const;

    uint32_t m_start = 0;
    uint32_t m_size = 0;

private:
    bool fits(uint32_t offset, uint32_t width) const {
        return offset < m_size && width <= m_size - offset;
    }
    const uint8_t* at(uint32_t offset) const { return m_storage.get() + m_start + offset; }
    uint32_t peekOverflow() const;
    uint32_t readOverflow();

    std::unique_ptr<uint8_t[]> m_storage;
};
