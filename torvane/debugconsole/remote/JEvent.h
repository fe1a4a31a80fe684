#pragma once
// An event: manual reset (stays signalled until reset) or automatic reset (a successful wait
// clears it). Events of the same name within the process share one state.
#include <memory>

#include "JSynchronizationObject.h"

namespace platform {
class NamedEvent;
}

class JEvent : public JSynchronizationObject {
public:
    // Raises ESynchronizationException ("create event") when the event cannot be created.
    JEvent(const char* name, bool manualReset, bool initiallySignalled);
    ~JEvent();

    void set();
    void reset();

private:
    std::shared_ptr<platform::NamedEvent> m_event;
};
