// The connection and request family of the library's exports.
#include "torvane.h"

#include <cstring>
#include <string>
#include <vector>

#include "CallFrame.h"
#include "HalvoxCore.h"
#include "RemoteConsoleRouting.h"
#include "platform/IoctlFrame.h"

namespace {

constexpr size_t kNameBufferSize = 2048;
constinit char g_nameBuffer[kNameBufferSize] = {};
constexpr char kSearchName[] = "SEARCH";

// The link's name for a connect argument: empty for a search.
std::string adapterNameOf(const char* name) {
    return std::strcmp(name, kSearchName) == 0 ? std::string() : std::string(name);
}

}  // namespace

extern "C" {

// Requests for a remote console run outside the library lock. A console on this machine holds
// that lock while its adapter answers, up to its own time-out: waiting for the lock, before or
// after the exchange, would stretch the call past the time-out the caller configured. The
// connection keeps a process's requests in order.
int mivo_connect(const char* name) {
    if (name != nullptr && isRoutedToRemoteConsole()) {
        return runContained("mivo_connect", MIVO_ERR_NO_ADAPTER,
                            [&] { return connectRemoteConsole(adapterNameOf(name)); });
    }
    return runExport("mivo_connect", MIVO_ERR_NO_ADAPTER, [&] {
        if (name == nullptr) {
            return MIVO_ERR_NO_ADAPTER;
        }
        std::string adapterName = adapterNameOf(name);
        CIoctl_if& link = CHalvoxCore::instance().link();
        link.connect(adapterName);
        return link.isOpen() ? MIVO_OK : MIVO_ERR_NO_ADAPTER;
    });
}

int mivo_disconnect(void) {
    return runExport("mivo_disconnect", MIVO_OK, [] {
        CHalvoxCore::instance().link().close();
        if (isRoutedToRemoteConsole()) {
            disconnectRemoteConsole();
        }
        return MIVO_OK;
    });
}

int mivo_exec_oid(OidRequest* request) {
    if (request != nullptr && isRoutedToRemoteConsole()) {
        return runContained("mivo_exec_oid", MIVO_ERR_EXCHANGE,
                            [&] { return execOidOnRemoteConsole(request); });
    }
    return runExport("mivo_exec_oid", MIVO_ERR_EXCHANGE, [&] {
        if (request == nullptr) {
            return MIVO_ERR_EXCHANGE;
        }
        bool ok = CHalvoxCore::instance().link().sendIoctlMessage(request, platform::ioctl::kGuard);
        return ok ? MIVO_OK : MIVO_ERR_EXCHANGE;
    });
}

const char* mivo_get_connection(uint32_t index) {
    return runExport("mivo_get_connection", static_cast<const char*>(nullptr),
                     [&]() -> const char* {
                         std::string name;
                         if (!CHalvoxCore::instance().link().adapterNameAt(index, name)) {
                             return nullptr;
                         }
                         size_t length = std::min(name.size(), kNameBufferSize - 1);
                         std::memcpy(g_nameBuffer, name.data(), length);
                         g_nameBuffer[length] = '\0';
                         return g_nameBuffer;
                     });
}

int mivo_register_notify_connect_cb(mivo_connect_cb callback) {
    return runExport("mivo_register_notify_connect_cb", MIVO_OK, [&] {
        CHalvoxCore::instance().m_connectCallback = callback;
        return MIVO_OK;
    });
}

int mivo_register_notify_disconnect_cb(mivo_disconnect_cb callback) {
    return runExport("mivo_register_notify_disconnect_cb", MIVO_OK, [&] {
        CHalvoxCore::instance().m_disconnectCallback = callback;
        return MIVO_OK;
    });
}

int mivo_remote_console_active(void) {
    return runExport("mivo_remote_console_active", 0,
                     [] { return isRoutedToRemoteConsole() ? 1 : 0; });
}

}  // extern "C"
