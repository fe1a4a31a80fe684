/*
 * Gives the scenario reader its tools for walking a JSON object and for reporting where a value is
 * wrong. An ObjectReader vets an object's keys, then hands out its members as Field pairs of value
 * and pointer, which the read functions convert. A fault at any step is thrown by refuse() as a
 * ScenarioFault that carries the pointer along with the reason.
 */
#pragma once
// Readers of single scenario fields. Each checks the value's type and range and refuses a wrong
// one with the field's JSON pointer, which the loader turns into "FILE:LINE: reason".
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "JsonLineIndex.h"
#include "MacAddress.h"
#include "Scenario.h"
#include "SimClock.h"

namespace sim::scenario {

using json = nlohmann::json;

// Held in 64 bits so that it can serve as a readInteger() bound and be raised by one without
// wrapping.
constexpr int64_t kMaxU32 = 0xFFFFFFFFll;

// A fault at a place in the document; turned into "FILE:LINE: reason" at the top.
struct ScenarioFault : std::runtime_error {
    ScenarioFault(std::string where, const std::string& reason)
        : std::runtime_error(reason), pointer(std::move(where)) {}
    // Kept apart from what(), so that the catcher can look up the line for it.
    std::string pointer;
};

// Being noreturn lets callers go on as if the check had passed, and lets readChoice() end without
// a return.
[[noreturn]] inline void refuse(const std::string& pointer, const std::string& reason) {
    throw ScenarioFault(pointer, reason);
}

// The root's JSON pointer is the empty text, which would leave a gap in a message.
inline std::string displayPath(const std::string& pointer) {
    return pointer.empty() ? "the document" : pointer;
}

// A member of an object, with its pointer.
struct Field {
    // Refers into the document and copies nothing, so a Field must not outlive the JSON it came
    // from.
    const json& value;
    std::string pointer;
};

class ObjectReader {
public:
    // Checks the keys up front, so a misspelt optional key is refused instead of silently leaving
    // a default in place.
    ObjectReader(const json& object, std::string pointer,
                 std::initializer_list<const char*> allowed)
        : object_(object), pointer_(std::move(pointer)) {
        if (!object_.is_object()) {
            refuse(pointer_, displayPath(pointer_) + " must be an object");
        }
        for (const auto& [key, value] : object_.items()) {
            bool known = std::any_of(allowed.begin(), allowed.end(),
                                     [&key = key](const char* name) { return key == name; });
            if (!known) {
                refuse(JsonLineIndex::child(pointer_, key), "unknown key '" + key + "'");
            }
        }
    }

    // A key whose value is null still counts as present; the reader of the field then decides
    // about the null.
    std::optional<Field> optional(const char* key) const {
        auto found = object_.find(key);
        if (found == object_.end()) {
            return std::nullopt;
        }
        return Field{*found, JsonLineIndex::child(pointer_, key)};
    }

    Field required(const char* key) const {
        auto field = optional(key);
        if (!field) {
            // A missing member has no place of its own, so the fault points at the object that
            // lacks it.
            refuse(pointer_, displayPath(pointer_) + " needs the key '" + key + "'");
        }
        return *field;
    }

private:
    const json& object_;
    std::string pointer_;
};

int64_t readInteger(const Field& field, int64_t min, int64_t max);
double readNumber(const Field& field, double min, double max);
SimTime readSeconds(const Field& field, double min, double max);
const std::string& readText(const Field& field);
bool readBool(const Field& field);
const json& readArray(const Field& field, size_t minSize, size_t maxSize);
Field element(const Field& list, size_t index);
MacAddress readMac(const Field& field);
PhyType readPhy(const Field& field);
int readChannel(const Field& field);
KeyBytes readWepKey(const Field& field);

// Matches the text exactly, case included. The names passed over are gathered on the way, so a
// failed match can list them all, as in "a, b, g".
template <typename T>
T readChoice(const Field& field, std::initializer_list<std::pair<const char*, T>> choices) {
    const std::string& text = readText(field);
    std::string names;
    for (const auto& [name, value] : choices) {
        if (text == name) {
            return value;
        }
        names += names.empty() ? "" : ", ";
        names += name;
    }
    refuse(field.pointer, "'" + text + "' is not one of " + names);
}

}  // namespace sim::scenario
