/*
 * Keeps the optional name and forwards waits to the handle set by the derived class; without a
 * handle, wait returns false at once.
 */
#include "JSynchronizationObject.h"

JSynchronizationObject::~JSynchronizationObject() {
    close();
}

void JSynchronizationObject::setName(const char* name) {
    if (name == nullptr) {
        m_name.reset();
    } else {
        m_name = std::string(name);
    }
}

void JSynchronizationObject::close() {
    m_handle.reset();
    m_name.reset();
}

bool JSynchronizationObject::wait(int timeoutMs) {
    return m_handle != nullptr && m_handle->waitFor(timeoutMs);
}
