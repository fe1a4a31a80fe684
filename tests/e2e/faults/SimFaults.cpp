/*
 * Drives one simulator process through faults and back. Faults other than a kill are control lines
 * that count as done only when the reply is exactly "ok"; a kill is a real signal, undone by
 * starting another process on the same folder and EEPROM file.
 */
#include "SimFaults.h"

#include <csignal>
#include <vector>

namespace faults {

SimFaults::SimFaults(std::string adapterDir, std::string eepromFile)
    : adapterDir_(std::move(adapterDir)), eepromFile_(std::move(eepromFile)) {
    start();
}

void SimFaults::start() {
    // The new process is made before the old SimProcess is destroyed, so on a restart the old one
    // must have ended already, which the wait in inject sees to.
    sim_ = std::make_unique<testsupport::SimProcess>(
        adapterDir_, std::vector<std::string>{"--eeprom", eepromFile_},
        std::vector<std::string>{kAdapter});
}

std::string SimFaults::control(const std::string& line) {
    return testsupport::sendControlLine(adapterDir_ + "/" + kAdapter + ".ctl", line);
}

bool SimFaults::inject(const FaultInfo& fault, const std::string& code) {
    switch (fault.fault) {
        case Fault::Unplugged:
            return control("unplug") == "ok";
        case Fault::Killed:
            sim_->process().signal(SIGKILL);
            // SIGKILL is 9, so the status must be 137; another ending fails the injection.
            return sim_->process().wait() == 128 + SIGKILL;
        case Fault::Stalled:
            return control("stall 600") == "ok";
        case Fault::BadMagic:
        case Fault::Oversize:
        case Fault::ShortReply:
        case Fault::ClosedUnanswered:
            break;
    }
    // BadMagic with code "any" sends "malformed any magic".
    return control("malformed " + code + " " + fault.kind) == "ok";
}

bool SimFaults::restore(const FaultInfo& fault) {
    switch (fault.fault) {
        case Fault::Unplugged:
            return control("replug") == "ok";
        case Fault::Killed:
            start();
            return ready();
        case Fault::Stalled:
        case Fault::BadMagic:
        case Fault::Oversize:
        case Fault::ShortReply:
        case Fault::ClosedUnanswered:
            break;
    }
    return control("clear") == "ok";
}

}  // namespace faults
