#pragma once
// One line of the control channel (NAME.ctl), also the text of a scenario's timed events.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "SimClock.h"

namespace sim {

enum class ControlVerb {
    Unplug,
    Replug,
    Stall,
    Refuse,
    Status,
    Malformed,
    Clear,
    Hide,
    Show,
    Signal,
    Hardware,
    State,
    Help,
};

enum class MalformedKind { WrongMagic, Oversize, Short, Close };

// Which requests a fault applies to.
struct RequestSelector {
    enum class Kind { Code, Trace, Any };
    Kind kind = Kind::Any;
    uint32_t code = 0;  // for Kind::Code

    bool operator==(const RequestSelector&) const = default;
};

struct ControlCommand {
    ControlVerb verb = ControlVerb::Help;
    std::optional<SimTime> duration;        // unplug, stall, signal
    std::optional<RequestSelector> target;  // refuse, status, malformed, clear
    uint32_t status = 0;                    // status
    MalformedKind malformed = MalformedKind::WrongMagic;
    std::string cell;  // hide, show, signal
    int signalDbm = 0;
    bool hardwareReady = true;
};

struct ControlParse {
    std::optional<ControlCommand> command;
    std::string error;
};

ControlParse parseControlCommand(std::string_view line);

}  // namespace sim
