#pragma once
// The text of a firmware trace element: its message (from the firmware string table, or an
// "Unknown resource string" form) behind its module's name, followed by its parameters.
#include <array>
#include <cstddef>
#include <string>

#include "TraceEvents.h"

class CFwXmlStrResReader;
class halvox_cfg;

class FirmwareMessageFormatter {
public:
    static constexpr size_t kKeyLength = 8;
    static constexpr size_t kMaxMessageText = 511;

    FirmwareMessageFormatter(const CFwXmlStrResReader& table, const halvox_cfg& modules)
        : m_table(table), m_modules(modules) {}

    // "%.02x%.02x%.04x" of the parameter count, the module tag and the id.
    static std::array<char, kKeyLength> messageKey(const FirmwareElement& element);
    // At most kMaxMessageText characters.
    std::string messageText(const FirmwareElement& element) const;
    void appendMessageText(const FirmwareElement& element, std::string& out) const;
    // "[%s] %s - (%.08x)(0%.08x)" with the module name, the message text and the parameters.
    std::string format(const FirmwareElement& element) const;
    // The same line in place of `line`'s text, reusing its storage: a trace formats every
    // message, and an allocation for each one cost more than the formatting.
    void formatInto(const FirmwareElement& element, std::string& line) const;

private:
    const CFwXmlStrResReader& m_table;
    const halvox_cfg& m_modules;
};
