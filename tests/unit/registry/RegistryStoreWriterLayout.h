#pragma once
// What the writer process commits, shared with the tests that check it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace writer_layout {

constexpr int kKeys = 200;
constexpr const char* kGeneration = "Generation";
constexpr const char* kText = "Text";
constexpr const char* kSharedKey = "Software\\Race";
constexpr size_t kProgressWidth = 12;

inline std::string keyPath(int key) {
    return "Software\\Crash\\Key " + std::to_string(key);
}

inline std::string text(uint32_t generation) {
    return "generation " + std::to_string(generation) + " of a long enough value";
}

}  // namespace writer_layout
