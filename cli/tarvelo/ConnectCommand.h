#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// `tarvelo connect`: connects to a network found by a scan, or with a profile.
int runConnectCommand(const std::vector<std::string>& args, FILE* in, FILE* out, FILE* err);

}  // namespace cli
