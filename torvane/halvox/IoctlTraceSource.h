#pragma once
// The trace words of the local adapter link, which it also reopens by search.
#include "TraceWordSource.h"

class CIoctl_if;

class IoctlTraceSource final : public TraceWordSource {
public:
    explicit IoctlTraceSource(CIoctl_if& link) : m_link(link) {}

    bool isOpen() const override;
    bool connectBySearch() override;
    bool read(const uint8_t** bytes, uint32_t* wordCount) override;
    void close() override;

private:
    CIoctl_if& m_link;
};
