#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// `tarvelo profiles ...`: the Profiles page's list and operations, with the editor's checks.
int runProfilesCommand(const std::vector<std::string>& args, FILE* in, FILE* out, FILE* err);

}  // namespace cli
