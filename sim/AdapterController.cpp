/*
 * Runs control commands against a simulated adapter, given as text lines, as parsed commands or as
 * a timeline of events. execute() passes them to the adapter, the fault plan or the presence and
 * answers with ok, an error text or the requested output. tick() drives the time-based part: first
 * a pending replug, then due events, then the adapter's own progress. It has to be called
 * repeatedly, as nothing here runs by itself.
 */
#include "AdapterController.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "platform/PrintableText.h"

namespace sim {

// The references are kept, so the objects must outlive the controller. Event times count from the
// clock's value at construction.
AdapterController::AdapterController(SimulatedAdapter& adapter, FaultPlan& faults,
                                     AdapterPresence& presence, const SimClock& clock,
                                     std::vector<TimedCommand> events, std::optional<SimTime> cycle)
    : adapter_(adapter),
      faults_(faults),
      presence_(presence),
      clock_(clock),
      events_(std::move(events)),
      cycle_(cycle),
      timelineStart_(clock.now()) {}

std::string AdapterController::execute(std::string_view line) {
    ControlParse parsed = parseControlCommand(line);
    if (!parsed.command) {
        return "error: " + parsed.error;
    }
    return execute(*parsed.command);
}

std::string AdapterController::execute(const ControlCommand& command) {
    switch (command.verb) {
        case ControlVerb::Unplug:
            return unplug(command.duration);
        case ControlVerb::Replug:
            return replug();
        case ControlVerb::Stall:
            // Without a duration the stall ends at the present time.
            faults_.stallUntil(clock_.now() + command.duration.value_or(SimTime(0)));
            return "ok";
        case ControlVerb::Refuse:
            // Refuse, status and malformed dereference the target, so the command must carry one;
            // clear passes on the optional itself.
            faults_.set(*command.target, Fault{Fault::Kind::Refuse, 0, MalformedKind::WrongMagic});
            return "ok";
        case ControlVerb::Status:
            faults_.set(*command.target,
                        Fault{Fault::Kind::Status, command.status, MalformedKind::WrongMagic});
            return "ok";
        case ControlVerb::Malformed:
            faults_.set(*command.target, Fault{Fault::Kind::Malformed, 0, command.malformed});
            return "ok";
        case ControlVerb::Clear:
            faults_.clear(command.target);
            return "ok";
        case ControlVerb::Hide:
        case ControlVerb::Show:
            return adapter_.setCellPresent(command.cell, command.verb == ControlVerb::Show)
                       ? "ok"
                       : "error: no cell '" + command.cell + "'";
        case ControlVerb::Signal:
            return adapter_.fadeCell(command.cell, command.signalDbm,
                                     command.duration.value_or(SimTime(0)))
                       ? "ok"
                       : "error: no cell '" + command.cell + "'";
        case ControlVerb::Hardware:
            adapter_.setHardwareReady(command.hardwareReady);
            return "ok";
        case ControlVerb::State:
            return state();
        case ControlVerb::Help:
            return "ok commands: unplug replug stall refuse status malformed clear hide show "
                   "signal "
                   "hardware state help (tarvelo-adapter-sim --help describes them)";
    }
    return "error: unknown command";
}

std::string AdapterController::unplug(const std::optional<SimTime>& duration) {
    presence_.unplug();
    // A new unplug cancels an earlier timed replug; without a duration the adapter stays out until
    // a replug command.
    replugAt_.reset();
    if (duration) {
        replugAt_ = clock_.now() + *duration;
    }
    return "ok";
}

std::string AdapterController::replug() {
    // Cleared before the attempt, so a failed timed replug is not repeated on the next tick.
    replugAt_.reset();
    if (presence_.pluggedIn()) {
        return "ok";
    }
    adapter_.powerCycle();
    return presence_.plugIn() ? "ok" : "error: the adapter could not be registered again";
}

std::string AdapterController::state() {
    auto state = nlohmann::json::parse(adapter_.describe());
    state["pluggedIn"] = presence_.pluggedIn();
    state["faults"] = faults_.describe();
    // Gives a single line. Invalid UTF-8 in a string is replaced, where the default handler would
    // throw.
    return state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AdapterController::runDueEvents(SimTime now) {
    while (!events_.empty()) {
        if (nextEvent_ == events_.size()) {
            if (!cycle_) {
                return;
            }
            // Adding the cycle to the old start avoids drift: an event at 3 s in a 10 s cycle
            // falls at 3, 13 and 23 s. The cycle must be positive, or this loop would not end.
            timelineStart_ += *cycle_;
            nextEvent_ = 0;
        }
        const TimedCommand& event = events_[nextEvent_];
        // Stops at the first event not yet due, so the list has to be in time order.
        if (timelineStart_ + event.at > now) {
            return;
        }
        ++nextEvent_;
        std::string reply = execute(event.command);
        if (reply != "ok") {
            std::fprintf(stderr, "tarvelo-adapter-sim: event '%s': %s\n",
                         platform::printableText(event.command).c_str(),
                         platform::printableText(reply).c_str());
        }
    }
}

void AdapterController::tick() {
    SimTime now = clock_.now();
    if (replugAt_ && now >= *replugAt_) {
        std::string reply = replug();
        if (reply != "ok") {
            std::fprintf(stderr, "tarvelo-adapter-sim: timed replug: %s\n", reply.c_str());
        }
    }
    runDueEvents(now);
    adapter_.advance();
}

}  // namespace sim
