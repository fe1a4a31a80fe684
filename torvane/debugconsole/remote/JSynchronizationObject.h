#pragma once
// Common part of the transport's synchronisation objects: an optional name and the handle that
// waits are made on.
#include <memory>
#include <optional>
#include <string>

#include "SyncHandle.h"

class JSynchronizationObject {
public:
    static constexpr int kWaitWithoutLimit = -1;

    JSynchronizationObject(const JSynchronizationObject&) = delete;
    JSynchronizationObject& operator=(const JSynchronizationObject&) = delete;

    // Copies the name; null clears it.
    void setName(const char* name);
    const std::optional<std::string>& name() const { return m_name; }

    // Drops the handle and the name.
    void close();

    // True only when the object was signalled within timeoutMs (-1 waits without limit); a
    // time-out, or a closed object, gives false.
    bool wait(int timeoutMs);

    SyncHandle* handle() const { return m_handle.get(); }

protected:
    JSynchronizationObject() = default;
    ~JSynchronizationObject();

    void setHandle(std::shared_ptr<SyncHandle> handle) { m_handle = std::move(handle); }

private:
    std::optional<std::string> m_name;
    std::shared_ptr<SyncHandle> m_handle;
};
