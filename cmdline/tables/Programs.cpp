#include "cmdline/Programs.h"

#include "platform/PrintableText.h"
#include "wire/AdapterWire.h"

namespace cmdline {

std::vector<const ProgramDef*> allPrograms() {
    return {&pelmoraProgram(), &tarveloProgram(), &simProgram(),    &nl80211Program(),
            &traceProgram(),   &modemProgram(),   &consoleProgram()};
}

const ProgramDef* findProgram(const std::string& name) {
    for (const ProgramDef* program : allPrograms()) {
        if (program->name == name) {
            return program;
        }
    }
    return nullptr;
}

std::string noAdapterText() {
    // The folder comes from the environment.
    return "no adapter found in " + platform::printableText(wire::adapterDirectory()) +
           "; start the simulated adapter with 'tarvelo-adapter-sim &' or set W32N50_ADAPTERS";
}

}  // namespace cmdline
