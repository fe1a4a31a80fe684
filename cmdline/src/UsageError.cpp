#include "cmdline/UsageError.h"

#include "platform/PrintableText.h"

namespace cmdline {

int reportUsageError(FILE* err, const std::string& program, const std::string& message) {
    // The message may quote the user's own words.
    std::fprintf(err, "%s: %s\n", program.c_str(), platform::printableText(message).c_str());
    std::fprintf(err, "Try '%s --help'.\n", program.c_str());
    return kExitUsage;
}

}  // namespace cmdline
