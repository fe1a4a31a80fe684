#pragma once
// The library's link to the adapter: finds the adapters the NDIS access library knows, opens
// one, and carries requests to its driver. Callers hold the library lock around every call.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/IoctlFrame.h"
#include "platform/NamedEvent.h"
#include "w32n50.h"

struct OidRequest;

struct AdapterEntry {
    std::string field1;
    std::string field2;
    std::string adapterName;
};

// Process-wide state of the adapter link, created when the library loads, before the core.
struct AdapterAccessState {
    AdapterAccessState();
    ~AdapterAccessState();

    std::vector<W32N_ADAPTER_REGISTRY_INFO> adapterList;
    std::string devicePrefix;
    W32N_OVERLAPPED completion{};
    std::unique_ptr<platform::NamedEvent> completionEvent;
    std::array<uint32_t, platform::ioctl::kTraceBufferSize / 4> traceBuffer{};
};

class CIoctl_if {
public:
    // `state` is the library's process-wide link state; it outlives the link.
    explicit CIoctl_if(AdapterAccessState& state);
    virtual ~CIoctl_if();
    CIoctl_if(const CIoctl_if&) = delete;
    CIoctl_if& operator=(const CIoctl_if&) = delete;

    int enumerateAdapters();
    int listAdapters(std::vector<AdapterEntry>& entries);
    // The name of registered adapter `index`; false past the last. Index 0 lists the registry
    // afresh and each following index reads that listing, so that a walk over the indexes lists
    // once (not once per index) and sees one state of the folder; any other index lists afresh.
    bool adapterNameAt(uint32_t index, std::string& name);
    // Empty name: keeps an open adapter, else opens the first that answers the check. A name:
    // keeps that adapter when it is the open one, else closes the open one and opens it.
    // True when an adapter is open afterwards.
    bool connect(const std::string& adapterName);
    void close();
    bool isOpen() const { return m_handle != W32N_INVALID_HANDLE; }
    bool makeRequest(void* buffer, uint32_t length, uint32_t* byteCount, uint32_t oid);
    bool sendIoctlMessage(OidRequest* request, uint32_t guard);
    bool readTraceBuffer(uint32_t** buffer, uint32_t* wordCount);

    const std::string& deviceName() const { return m_deviceName; }

private:
    bool sendAdapterCheck();

    AdapterAccessState& m_state;
    W32N_HANDLE m_handle = W32N_INVALID_HANDLE;
    std::string m_deviceName;
    std::vector<AdapterEntry> m_walk;
    std::optional<uint32_t> m_walkIndex;
    std::unique_ptr<uint8_t[]> m_requestFrame;
};
