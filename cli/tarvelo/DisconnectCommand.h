#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// `tarvelo disconnect`: the adapter leaves its network and the automatic selection pauses until
// the next connect.
int runDisconnectCommand(const std::vector<std::string>& args, FILE* out, FILE* err);

}  // namespace cli
