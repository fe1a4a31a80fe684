#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// `tarvelo status`, `stats`, `about`: the fields of the General, Statistics and About pages.
int runStatusCommand(const std::vector<std::string>& args, FILE* out, FILE* err);
int runStatsCommand(const std::vector<std::string>& args, FILE* out, FILE* err);
int runAboutCommand(const std::vector<std::string>& args, FILE* out, FILE* err);

}  // namespace cli
