/*
 * Converts single JSON values to C++ values, testing the type before the range or form. A bad
 * value leaves by an exception from refuse(), so callers use what they get back without checking
 * it again. The narrower readers stand on the general ones: MAC addresses and WEP keys start from
 * readText(), channels from readInteger() and seconds from readNumber().
 */
#include "ScenarioFields.h"

#include <cctype>
#include <cmath>

namespace sim::scenario {

namespace {

// Two digits make a byte, so 10 digits give a 5-byte key and 26 give 13 bytes.
constexpr size_t kWep64Digits = 10;
constexpr size_t kWep128Digits = 26;
constexpr int kHighestChannelNumber = 200;

}  // namespace

// Base 0 lets a text choose its own notation: "0x10" is 16, "16" is 16 and "010" is octal 8. A
// JSON number with a fraction part, even 3.0, is not an integer here and is refused.
int64_t readInteger(const Field& field, int64_t min, int64_t max) {
    int64_t value = 0;
    if (field.value.is_number_integer()) {
        // A huge unsigned value would turn negative in the cast, so it is first capped at
        // 0x100000000, which still fails the range check for a max up to kMaxU32.
        value =
            field.value.is_number_unsigned()
                ? static_cast<int64_t>(std::min<uint64_t>(field.value.get<uint64_t>(), kMaxU32 + 1))
                : field.value.get<int64_t>();
    } else if (field.value.is_string()) {
        const std::string& text = field.value.get_ref<const std::string&>();
        size_t used = 0;
        try {
            value = std::stoll(text, &used, 0);
        } catch (const std::exception&) {
            // stoll throws on text without digits and on overflow; zero sends both to the refusal
            // below.
            used = 0;
        }
        // The number must fill the text: "12ab" stops after 2 of 4 characters and is refused.
        if (used == 0 || used != text.size()) {
            refuse(field.pointer, "'" + text + "' is not a number");
        }
    } else {
        refuse(field.pointer, field.pointer + " must be an integer (or a \"0x\" text)");
    }
    if (value < min || value > max) {
        refuse(field.pointer, field.pointer + " = " + std::to_string(value) + " is outside " +
                                  std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

double readNumber(const Field& field, double min, double max) {
    if (!field.value.is_number()) {
        refuse(field.pointer, field.pointer + " must be a number");
    }
    double value = field.value.get<double>();
    // NaN would slip through both comparisons, since each is false for it.
    if (!std::isfinite(value) || value < min || value > max) {
        refuse(field.pointer,
               field.pointer + " is outside " + std::to_string(min) + " to " + std::to_string(max));
    }
    return value;
}

// Scales to thousandths, so 0.8 gives 800. Rounding keeps a product just under a whole number from
// losing a tick.
SimTime readSeconds(const Field& field, double min, double max) {
    return SimTime(static_cast<SimTime::rep>(std::llround(readNumber(field, min, max) * 1000.0)));
}

// The reference points into the JSON document, so it is good only while that document lives and
// stays unchanged.
const std::string& readText(const Field& field) {
    if (!field.value.is_string()) {
        refuse(field.pointer, field.pointer + " must be a text");
    }
    return field.value.get_ref<const std::string&>();
}

bool readBool(const Field& field) {
    if (!field.value.is_boolean()) {
        refuse(field.pointer, field.pointer + " must be true or false");
    }
    return field.value.get<bool>();
}

const json& readArray(const Field& field, size_t minSize, size_t maxSize) {
    if (!field.value.is_array()) {
        refuse(field.pointer, field.pointer + " must be a list");
    }
    if (field.value.size() < minSize || field.value.size() > maxSize) {
        refuse(field.pointer, field.pointer + " must hold " + std::to_string(minSize) + " to " +
                                  std::to_string(maxSize) + " entries");
    }
    return field.value;
}

// The index joins the pointer, so a fault in an entry is reported at that entry and not at the
// list.
Field element(const Field& list, size_t index) {
    return Field{list.value.at(index), JsonLineIndex::child(list.pointer, index)};
}

MacAddress readMac(const Field& field) {
    auto mac = parseMacAddress(readText(field));
    if (!mac) {
        refuse(field.pointer,
               "'" + readText(field) + "' is not a MAC address like 00:1B:2C:3D:4E:5F");
    }
    return *mac;
}

PhyType readPhy(const Field& field) {
    return readChoice<PhyType>(field, {{"a", PhyType::A}, {"b", PhyType::B}, {"g", PhyType::G}});
}

// The range check makes the narrowing to int exact; isKnownChannel() then turns down the numbers
// in between that are not channels.
int readChannel(const Field& field) {
    int channel = static_cast<int>(readInteger(field, 1, kHighestChannelNumber));
    if (!isKnownChannel(channel)) {
        refuse(field.pointer, std::to_string(channel) + " is not an 802.11 channel");
    }
    return channel;
}

KeyBytes readWepKey(const Field& field) {
    const std::string& digits = readText(field);
    if (digits.size() != kWep64Digits && digits.size() != kWep128Digits) {
        refuse(field.pointer, "a WEP key has 10 or 26 hexadecimal digits");
    }
    KeyBytes key;
    for (size_t i = 0; i < digits.size(); i += 2) {
        std::string pair = digits.substr(i, 2);
        // Both characters are tested because stoul alone would accept "+5" or stop early at "5g".
        // isxdigit needs the unsigned char cast for bytes above 0x7F.
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1]))) {
            refuse(field.pointer, "'" + digits + "' is not hexadecimal");
        }
        key.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return key;
}

}  // namespace sim::scenario
