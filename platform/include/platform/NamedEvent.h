#pragma once
// A named event, local to the process: objects created with the same name share one state,
// as they would share one kernel object. Auto-reset events wake one waiter and clear.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Clock.h"

namespace platform {

class NamedEvent {
public:
    // An empty name makes an unnamed event of its own.
    NamedEvent(const std::string& name, bool manualReset, bool initiallySet);
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // False when an event of that name already existed in the process.
    bool created() const { return created_; }
    void set();
    void reset();
    // True when the event was set within timeoutMs (kInfinite: no limit).
    bool wait(uint32_t timeoutMs = kInfinite);

    struct State;

private:
    bool created_ = true;  // declared first: the state's lookup sets it
    std::shared_ptr<State> state_;
};

}  // namespace platform
