#pragma once
// JSON on standard output: indented, and texts from the driver that are not valid UTF-8 are
// shown with replacement characters rather than refused.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace cli {

inline void printJson(FILE* out, const nlohmann::json& value) {
    constexpr int kIndent = 2;
    std::string text = value.dump(kIndent, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(out, "%s\n", text.c_str());
}

}  // namespace cli
