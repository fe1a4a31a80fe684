#pragma once
// The faults the control channel has switched on: requests refused, answered with another
// status or with a broken reply, and a stall during which no request is answered.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ControlCommand.h"
#include "SimClock.h"

namespace sim {

struct Fault {
    enum class Kind { Refuse, Status, Malformed };
    Kind kind = Kind::Refuse;
    uint32_t status = 0;
    MalformedKind malformed = MalformedKind::WrongMagic;
};

class FaultPlan {
public:
    void set(const RequestSelector& target, const Fault& fault);
    // Removes the faults of `target`, or every fault.
    void clear(const std::optional<RequestSelector>& target);

    // The fault for a private request of driver code `code`; a fault set for that code wins
    // over one set for any request.
    std::optional<Fault> forCode(uint32_t code) const;
    std::optional<Fault> forTrace() const;

    void stallUntil(SimTime until);
    SimTime stalledUntil() const;

    // One line per fault, for the state command.
    std::vector<std::string> describe() const;

private:
    std::optional<Fault> lookup(const RequestSelector& selector) const;

    mutable std::mutex mutex_;
    std::vector<std::pair<RequestSelector, Fault>> faults_;
    SimTime stalledUntil_{0};
};

}  // namespace sim
