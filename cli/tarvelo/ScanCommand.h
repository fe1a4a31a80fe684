#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// `tarvelo scan`: scans and lists what the Available Networks window would list.
int runScanCommand(const std::vector<std::string>& args, FILE* out, FILE* err);

}  // namespace cli
