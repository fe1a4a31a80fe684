#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// `tarvelo prefs [get NAME | set NAME VALUE]`: the preferences.
int runPrefsCommand(const std::vector<std::string>& args, FILE* out, FILE* err);

}  // namespace cli
