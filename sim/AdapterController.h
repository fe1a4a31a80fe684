#pragma once
// Carries out control commands, from the control channel or from the scenario's timeline:
// faults go to the fault plan, unplugging to the adapter's presence, world changes to the model.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AdapterPresence.h"
#include "ControlCommand.h"
#include "FaultPlan.h"
#include "Scenario.h"
#include "SimClock.h"
#include "SimulatedAdapter.h"

namespace sim {

class AdapterController {
public:
    AdapterController(SimulatedAdapter& adapter, FaultPlan& faults, AdapterPresence& presence,
                      const SimClock& clock, std::vector<TimedCommand> events,
                      std::optional<SimTime> cycle);

    // One command line; returns the reply line ("ok", "error: ...", or the state's JSON).
    std::string execute(std::string_view line);
    std::string execute(const ControlCommand& command);

    // Runs what is due: the scenario's events, a timed replug, and moves the world on.
    void tick();

private:
    std::string unplug(const std::optional<SimTime>& duration);
    std::string replug();
    std::string state();
    void runDueEvents(SimTime now);

    SimulatedAdapter& adapter_;
    FaultPlan& faults_;
    AdapterPresence& presence_;
    const SimClock& clock_;
    std::vector<TimedCommand> events_;
    std::optional<SimTime> cycle_;
    SimTime timelineStart_;
    size_t nextEvent_ = 0;
    std::optional<SimTime> replugAt_;
};

}  // namespace sim
