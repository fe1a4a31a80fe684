#pragma once
// Where the trace poll gets its words: the adapter link in the library, a script in tests.
#include <cstdint>

class TraceWordSource {
public:
    virtual ~TraceWordSource() = default;

    virtual bool isOpen() const = 0;
    // Opens the first adapter that answers; true when one is open afterwards.
    virtual bool connectBySearch() = 0;
    // One read of the open adapter's trace: its bytes and the number of whole words.
    virtual bool read(const uint8_t** bytes, uint32_t* wordCount) = 0;
    virtual void close() = 0;
};
