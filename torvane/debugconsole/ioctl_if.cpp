/*
 * Finds registered adapters, opens one by name or by search, and carries requests to its driver as
 * NDIS queries. sendIoctlMessage wraps a message in a frame allocated at construction and hands it
 * to makeRequest, which opens an adapter if none is open and closes it again when the query fails.
 * The adapter list, completion object and trace buffer sit in the shared AdapterAccessState, so
 * calls must not overlap.
 */
#include "ioctl_if.h"

#include <cstring>
#include <new>

#include "platform/DebugOutput.h"
#include "platform/LittleEndian.h"
#include "torvane.h"

namespace ioctl = platform::ioctl;

namespace {

constexpr char kCompletionEventName[] = "HalvoxOverlappedEvent";

// strnlen bounds the copy, so a field that fills its whole array without a terminating zero is
// read no further than its end.
std::string fieldText(const char (&field)[W32N_FIELD_LENGTH]) {
    return std::string(field, strnlen(field, W32N_FIELD_LENGTH));
}

}  // namespace

AdapterAccessState::AdapterAccessState() = default;
AdapterAccessState::~AdapterAccessState() = default;

CIoctl_if::CIoctl_if(AdapterAccessState& state) : m_state(state) {
    // A failed allocation leaves a null frame: adapters can still be listed, but sendIoctlMessage
    // returns false. Signature and reserved word are written once here; later sends fill in only
    // the body, its size and the guard fields.
    m_requestFrame.reset(new (std::nothrow) uint8_t[ioctl::kFrameSize]());
    if (m_requestFrame) {
        platform::storeLe32(m_requestFrame.get() + ioctl::kSignatureOffset, ioctl::kSignature);
        platform::storeLe16(m_requestFrame.get() + ioctl::kReservedOffset, 0);
    } else {
        platform::debugOutput("\nsendIoctlMessage: error alloc");
    }
    m_state.completionEvent =
        std::make_unique<platform::NamedEvent>(kCompletionEventName, false, false);
    if (m_state.completionEvent->created()) {
        m_state.completionEvent->reset();
    }
    m_state.completion = W32N_OVERLAPPED{};
    m_state.completion.event = m_state.completionEvent.get();
    if (!W32N_IsWindows95()) {
        m_state.devicePrefix = "\\Device\\";
    }
}

CIoctl_if::~CIoctl_if() {
    close();
    m_requestFrame.reset();
    // The completion structure holds a raw pointer to the event, so it is cleared before the event
    // is destroyed.
    m_state.completion.event = nullptr;
    m_state.completionEvent.reset();
}

int CIoctl_if::enumerateAdapters() {
    auto& list = m_state.adapterList;
    list.clear();
    W32N_ADAPTER_REGISTRY_INFO record{};
    uint32_t result = W32N_GetFirstAdapterRegistryInfo(&record);
    while (result == 0) {
        list.push_back(record);
        result = W32N_GetNextAdapterRegistryInfo(&record);
    }
    return static_cast<int>(list.size());
}

// Appends to entries without clearing it, while the returned count covers this listing alone;
// adapterNameAt therefore clears m_walk first.
int CIoctl_if::listAdapters(std::vector<AdapterEntry>& entries) {
    enumerateAdapters();
    const auto& list = m_state.adapterList;
    for (const auto& record : list) {
        entries.push_back(
            {fieldText(record.field1), fieldText(record.field2), fieldText(record.adapterName)});
    }
    return static_cast<int>(list.size());
}

bool CIoctl_if::adapterNameAt(uint32_t index, std::string& name) {
    // On a new object with three adapters, the calls 0, 1, 2, 3 list once, and 3 returns false.
    // Asking for 2 twice running lists again, because 2 does not follow 2.
    if (!m_walkIndex || index != *m_walkIndex + 1) {
        m_walk.clear();
        listAdapters(m_walk);
    }
    m_walkIndex = index;
    if (index >= m_walk.size()) {
        return false;
    }
    name = m_walk[index].adapterName;
    return true;
}

bool CIoctl_if::connect(const std::string& adapterName) {
    const std::string& prefix = m_state.devicePrefix;
    // A search, or the name of the open adapter, keeps it; another name switches to that one.
    if (isOpen()) {
        // m_deviceName holds the prefixed name, so the prefix must be added before comparing.
        if (adapterName.empty() || prefix + adapterName == m_deviceName) {
            return true;
        }
        close();
    }
    if (!adapterName.empty()) {
        m_deviceName = prefix + adapterName;
        m_handle = W32N_OpenAdapterA(m_deviceName.c_str());
        if (m_handle != W32N_INVALID_HANDLE) {
            return true;
        }
    } else {
        // Only a search needs the registry: a named connect opening each adapter in turn stays
        // one open per name, not one listing per name. A copy: the check's own request may walk
        // the registry again.
        enumerateAdapters();
        const auto candidates = m_state.adapterList;
        for (const auto& record : candidates) {
            m_deviceName = prefix + fieldText(record.adapterName);
            m_handle = W32N_OpenAdapterA(m_deviceName.c_str());
            // The handle is already open here, so the check goes straight to this adapter and does
            // not start another search.
            if (m_handle != W32N_INVALID_HANDLE && sendAdapterCheck()) {
                return true;
            }
            // A failed query was already closed by makeRequest; the handle is still open only when
            // there was no frame to send.
            if (isOpen()) {
                close();  // the check could not even be sent
            }
        }
    }
    m_deviceName.clear();
    return false;
}

bool CIoctl_if::sendAdapterCheck() {
    auto check = std::make_unique<OidRequest>();
    std::memset(check.get(), 0, sizeof(OidRequest));
    check->code = ioctl::kAdapterCheckCode;
    return sendIoctlMessage(check.get(), ioctl::kGuard);
}

// Leaves m_deviceName as it is, so deviceName() can name an adapter that is no longer open.
void CIoctl_if::close() {
    W32N_CloseAdapter(m_handle);
    m_handle = W32N_INVALID_HANDLE;
}

// A failed query closes the adapter, so the next request searches afresh and may settle on a
// different one than a caller had opened by name. When no adapter can be opened, byteCount is not
// written.
bool CIoctl_if::makeRequest(void* buffer, uint32_t length, uint32_t* byteCount, uint32_t oid) {
    if (!isOpen() && !connect(std::string())) {
        return false;
    }
    W32N_NDIS_REQUEST request{};
    request.requestType = W32N_REQUEST_QUERY_INFORMATION;
    request.oid = oid;
    request.buffer = buffer;
    request.bufferLength = length;
    request.bytesWritten = 0;
    request.bytesNeeded = 0;
    if (W32N_MakeNdisRequest(m_handle, &request, &m_state.completion, 1) != 0) {
        if (byteCount) {
            *byteCount = 0;
        }
        close();
        return false;
    }
    if (byteCount) {
        *byteCount = request.bytesWritten;
    }
    return true;
}

bool CIoctl_if::sendIoctlMessage(OidRequest* request, uint32_t guard) {
    // The adapter is opened before the frame is filled, because the search sends its own check
    // through the same frame and would overwrite this request.
    if (!isOpen() && !connect(std::string())) {
        return false;
    }
    if (!m_requestFrame) {
        return false;
    }
    uint8_t* frame = m_requestFrame.get();
    std::memcpy(frame + ioctl::kBodyOffset, request, ioctl::kOidRequestSize);
    platform::storeLe16(frame + ioctl::kBodySizeOffset, ioctl::kOidRequestSize);
    platform::storeLe32(frame + ioctl::kGuardOffset, guard);
    // The guard travels plain and inverted: 1 is stored as 0x00000001 and 0xFFFFFFFE.
    platform::storeLe32(frame + ioctl::kGuardComplementOffset, ~guard);
    if (!makeRequest(frame, ioctl::kFrameSize, nullptr, ioctl::kOidPrivateRequest)) {
        return false;
    }
    // The reply comes back in the body's place, so request is both input and output; on failure it
    // stays unchanged.
    std::memcpy(request, frame + ioctl::kBodyOffset, ioctl::kOidRequestSize);
    return true;
}

bool CIoctl_if::readTraceBuffer(uint32_t** buffer, uint32_t* wordCount) {
    auto& words = m_state.traceBuffer;
    // The trace buffer travels as bytes; word 0 and word 1 carry the read's arguments.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(words.data());
    platform::storeLe32(bytes, 0);
    platform::storeLe32(bytes + 4, 3);
    // Starts at 0 so that a failed open reports 0 words. A reply of 10 bytes counts as 2 words.
    // The returned pointer refers to the shared buffer, which the next read overwrites.
    uint32_t byteCount = 0;
    bool ok = makeRequest(bytes, ioctl::kTraceBufferSize, &byteCount, ioctl::kOidTraceRead);
    if (wordCount) {
        *wordCount = byteCount / 4;
    }
    if (buffer) {
        *buffer = words.data();
    }
    return ok;
}
