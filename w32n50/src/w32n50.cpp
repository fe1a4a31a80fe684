// Exports of the NDIS access stand-in. Handles are tokens looked up in a table, so a stale or
// foreign handle is refused instead of being dereferenced.
#include "w32n50.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "AdapterConnection.h"
#include "AdapterRegistry.h"
#include "wire/AdapterWire.h"

namespace {

constexpr std::string_view kDevicePrefix = "\\Device\\";

// Maps tokens to open connections, with the mutex guarding both the map and the counter. Tokens
// count up from 1 and closing one does not free it for reuse, so a closed handle does not come to
// mean a later adapter.
struct HandleTable {
    std::mutex mutex;
    std::map<uintptr_t, std::shared_ptr<w32n50::AdapterConnection>> open;
    uintptr_t nextToken = 1;
};

HandleTable& handles() {
    // Never destroyed: a library's unload hook may still close its adapter after static
    // destructors have run.
    static auto* table = new HandleTable;
    return *table;
}

// Returns a shared owner, not a bare pointer: the connection and its descriptor outlive the table
// lock even if another thread closes the handle meanwhile.
std::shared_ptr<w32n50::AdapterConnection> lookUp(W32N_HANDLE handle) {
    HandleTable& table = handles();
    std::lock_guard<std::mutex> guard(table.mutex);
    auto found = table.open.find(reinterpret_cast<uintptr_t>(handle));
    return found == table.open.end() ? nullptr : found->second;
}

uint32_t fillWith(const wire::AdapterFolder& folder, const std::optional<std::string>& name,
                  W32N_ADAPTER_REGISTRY_INFO* info) {
    if (!name) {
        return 1;
    }
    w32n50::fillRegistryRecord(folder, *name, *info);
    return 0;
}

}  // namespace

extern "C" {

int W32N_IsWindows95(void) {
    return 0;
}

uint32_t W32N_GetFirstAdapterRegistryInfo(W32N_ADAPTER_REGISTRY_INFO* info) {
    if (info == nullptr) {
        return 1;
    }
    wire::AdapterFolder folder(wire::adapterDirectory());
    if (!w32n50::folderAccepted(folder)) {
        return 1;
    }
    return fillWith(folder, w32n50::firstAdapter(folder), info);
}

// The record is both input and output: the adapterName left by the previous call says where to go
// on, and success overwrites it. The end of the walk and a refused folder both return 1.
uint32_t W32N_GetNextAdapterRegistryInfo(W32N_ADAPTER_REGISTRY_INFO* info) {
    if (info == nullptr) {
        return 1;
    }
    // The length is bounded by the field, so a name without a terminator is not read past its end.
    std::string previous(info->adapterName, strnlen(info->adapterName, W32N_FIELD_LENGTH));
    if (previous.empty()) {
        return 1;
    }
    wire::AdapterFolder folder(wire::adapterDirectory());
    if (!w32n50::folderAccepted(folder)) {
        return 1;
    }
    return fillWith(folder, w32n50::adapterAfter(folder, previous), info);
}

W32N_HANDLE W32N_OpenAdapterA(const char* deviceName) {
    if (deviceName == nullptr) {
        return W32N_INVALID_HANDLE;
    }
    std::string_view device(deviceName,
                            strnlen(deviceName, W32N_FIELD_LENGTH + kDevicePrefix.size()));
    if (!device.starts_with(kDevicePrefix)) {
        return W32N_INVALID_HANDLE;
    }
    // "\Device\eth0" becomes "eth0", which open() looks for as eth0.sock.
    std::string name(device.substr(kDevicePrefix.size()));
    // The name becomes part of a socket path; the allowed characters include no slash, so it
    // cannot lead to another folder.
    if (!wire::isValidAdapterName(name)) {
        return W32N_INVALID_HANDLE;
    }
    wire::AdapterFolder folder(wire::adapterDirectory());
    if (!w32n50::folderAccepted(folder)) {
        return W32N_INVALID_HANDLE;
    }
    auto connection = w32n50::AdapterConnection::open(folder, name);
    if (!connection) {
        return W32N_INVALID_HANDLE;
    }
    // Locked only after the connect, which may take the full time-out; requests on other handles
    // do not wait for it.
    HandleTable& table = handles();
    std::lock_guard<std::mutex> guard(table.mutex);
    uintptr_t token = table.nextToken++;
    table.open.emplace(token, std::move(connection));
    return reinterpret_cast<W32N_HANDLE>(token);
}

// Closing an unknown or already closed handle does nothing.
void W32N_CloseAdapter(W32N_HANDLE handle) {
    std::shared_ptr<w32n50::AdapterConnection> connection;
    {
        HandleTable& table = handles();
        std::lock_guard<std::mutex> guard(table.mutex);
        auto found = table.open.find(reinterpret_cast<uintptr_t>(handle));
        if (found == table.open.end()) {
            return;
        }
        // The entry is moved out and erased under the lock, so of two threads closing the same
        // handle only one reaches shutdown().
        connection = std::move(found->second);
        table.open.erase(found);
    }
    // Wakes a request still waiting on this connection; the last owner closes the socket.
    connection->shutdown();
}

// The call ends only with the reply or a failure, whatever the overlapped and wait arguments say.
// On failure neither the buffer nor bytesWritten is changed.
uint32_t W32N_MakeNdisRequest(W32N_HANDLE handle, W32N_NDIS_REQUEST* request,
                              W32N_OVERLAPPED* /*overlapped*/, int /*wait*/) {
    if (request == nullptr) {
        return 1;
    }
    auto connection = lookUp(handle);
    if (!connection) {
        return 1;
    }
    auto written =
        connection->exchange(request->requestType, request->oid,
                             static_cast<uint8_t*>(request->buffer), request->bufferLength);
    if (!written) {
        return 1;
    }
    request->bytesWritten = *written;
    return 0;
}

}  // extern "C"
