/*
 * Puts a NamedEvent behind the common wait interface. The JEvent and its handle share the same
 * NamedEvent, so a wait through the base class sees what set and reset do.
 */
#include "JEvent.h"

#include <cerrno>
#include <new>

#include "ESynchronizationException.h"
#include "platform/NamedEvent.h"

namespace {

class EventHandle : public SyncHandle {
public:
    explicit EventHandle(std::shared_ptr<platform::NamedEvent> event) : m_event(std::move(event)) {}

    bool waitFor(int timeoutMs) override {
        // Every negative time-out means no limit; a plain cast would turn -2 into 4294967294 ms.
        return m_event->wait(timeoutMs < 0 ? platform::kInfinite
                                           : static_cast<uint32_t>(timeoutMs));
    }

private:
    std::shared_ptr<platform::NamedEvent> m_event;
};

}  // namespace

JEvent::JEvent(const char* name, bool manualReset, bool initiallySignalled) {
    setName(name);
    try {
        m_event = std::make_shared<platform::NamedEvent>(name ? name : "", manualReset,
                                                         initiallySignalled);
        setHandle(std::make_shared<EventHandle>(m_event));
    } catch (const std::bad_alloc&) {
        // Only running out of memory is translated into the transport's own exception; others pass
        // through unchanged.
        setName(nullptr);
        throw ESynchronizationException("create event", ENOMEM);
    }
}

JEvent::~JEvent() = default;

void JEvent::set() {
    if (m_event) {
        m_event->set();
    }
}

void JEvent::reset() {
    if (m_event) {
        m_event->reset();
    }
}
