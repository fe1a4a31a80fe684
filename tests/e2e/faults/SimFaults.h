#pragma once
// The adapter faults the fault tests inject into tarvelo-adapter-sim, and their undoing.
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "TestSupport.h"

namespace faults {

constexpr const char* kAdapter = "TarveloSim0";
// The wire time-out the programs under test run with.
constexpr std::chrono::milliseconds kWireTimeout{1000};

enum class Fault { Unplugged, Killed, Stalled, BadMagic, Oversize, ShortReply, ClosedUnanswered };

struct FaultInfo {
    Fault fault;
    const char* name;
    const char* kind;  // the simulator's malformed kind; empty for the others
};

inline constexpr FaultInfo kFaults[] = {
    {Fault::Unplugged, "Unplugged", ""},
    {Fault::Killed, "Killed", ""},
    {Fault::Stalled, "Stalled", ""},
    {Fault::BadMagic, "BadMagic", "magic"},
    {Fault::Oversize, "Oversize", "oversize"},
    {Fault::ShortReply, "ShortReply", "short"},
    {Fault::ClosedUnanswered, "ClosedUnanswered", "close"},
};

inline void PrintTo(const FaultInfo& fault, std::ostream* out) {
    *out << fault.name;
}

// The simulator in `adapterDir` (killed and started again for Fault::Killed).
class SimFaults {
public:
    SimFaults(std::string adapterDir, std::string eepromFile);
    bool ready() const { return sim_ && sim_->ready(); }
    bool running() { return sim_->process().running(); }
    std::string control(const std::string& line);
    // Garbage replies are set for driver code `code` ("any", a number or "trace").
    bool inject(const FaultInfo& fault, const std::string& code);
    bool restore(const FaultInfo& fault);

private:
    void start();

    std::string adapterDir_;
    std::string eepromFile_;
    std::unique_ptr<testsupport::SimProcess> sim_;
};

}  // namespace faults
