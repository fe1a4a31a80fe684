#pragma once

namespace sim {

// Whether the adapter is plugged in: registered in the adapter directory or not.
class AdapterPresence {
public:
    virtual ~AdapterPresence() = default;
    // Registers the adapter; false (with a message on standard error) when it cannot.
    virtual bool plugIn() = 0;
    // Unregisters the adapter and ends every connection.
    virtual void unplug() = 0;
    virtual bool pluggedIn() const = 0;
};

}  // namespace sim
