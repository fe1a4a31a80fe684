#pragma once
// A command line the program cannot take; reported as "PROGRAM: message" and
// "Try 'PROGRAM --help'.", exit status 2.
#include <cstdio>
#include <stdexcept>
#include <string>

namespace cmdline {

inline constexpr int kExitUsage = 2;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prints the two lines on `err` (the message made printable) and returns kExitUsage. `program`
// is what the user typed before the options: "tarvelo-trace", or "tarvelo scan".
int reportUsageError(FILE* err, const std::string& program, const std::string& message);

}  // namespace cmdline
