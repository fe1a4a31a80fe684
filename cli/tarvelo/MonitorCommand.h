#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// `tarvelo monitor`: follows the adapter until interrupted, one line per change.
int runMonitorCommand(const std::vector<std::string>& args, FILE* out, FILE* err);

}  // namespace cli
