#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// `tarvelo status`, `stats`, `about`: the fields of the General, Statistics and About pages.
// The exit status of page command `command`; nullopt when `command` is not a page command.
std::optional<int> runPageCommand(const std::string& command, const std::vector<std::string>& args,
                                  FILE* out, FILE* err);

}  // namespace cli
