#include "FirmwareMessageFormatter.h"

#include <cstdio>
#include <string_view>

#include "TableFormat.h"
#include "fwxmlstrresreader.h"
#include "halvoxcfg.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr size_t kNumberTextSize = 64;

void putHex(char* out, uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

std::string unknownMessage(std::string_view key, const FirmwareElement& element) {
    std::string text = "Unknown resource string ";
    text.append(key);
    char numbers[kNumberTextSize];
    auto signedValue = [](uint32_t value) { return static_cast<int>(static_cast<int32_t>(value)); };
    switch (element.numberOfParameters) {
        case 0:
            return text;
        case 1:
            std::snprintf(numbers, sizeof numbers, "( %d )", signedValue(element.parameter1));
            break;
        default:
            std::snprintf(numbers, sizeof numbers, "( %d, %d )", signedValue(element.parameter1),
                          signedValue(element.parameter2));
            break;
    }
    return text + numbers;
}

}  // namespace

std::array<char, FirmwareMessageFormatter::kKeyLength> FirmwareMessageFormatter::messageKey(
    const FirmwareElement& element) {
    std::array<char, kKeyLength> key{};
    putHex(key.data(), element.numberOfParameters, 2);
    putHex(key.data() + 2, element.type, 2);
    putHex(key.data() + 4, element.id, 4);
    return key;
}

std::string FirmwareMessageFormatter::messageText(const FirmwareElement& element) const {
    const auto keyChars = messageKey(element);
    const std::string_view key(keyChars.data(), keyChars.size());
    std::string text;
    if (const std::string* format = m_table.find(key)) {
        text = formatTableText(*format, element.numberOfParameters, element.parameter1,
                               element.parameter2, kMaxMessageText);
    } else {
        text = unknownMessage(key, element);
    }
    if (text.size() > kMaxMessageText) {
        text.resize(kMaxMessageText);
    }
    return text;
}

std::string FirmwareMessageFormatter::format(const FirmwareElement& element) const {
    std::string line = "[";
    line.append(m_modules.get_module_name(element.type));
    line.append("] ");
    line.append(messageText(element));
    char parameters[] = " - (00000000)(000000000)";
    putHex(parameters + 4, element.parameter1, 8);
    putHex(parameters + 15, element.parameter2, 8);
    line.append(parameters);
    return line;
}
