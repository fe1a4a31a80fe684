// Any bytes as a message table: the INI reader with small and full buffers, the table built
// from it, and every format in it applied to parameters.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FirmwareMessageFormatter.h"
#include "fwxmlstrresreader.h"
#include "halvoxcfg.h"
#include "platform/IniFile.h"

namespace {

// Zeros, then the lowest signed 32-bit value with all bits set, then a printable character with a
// small number.
constexpr uint32_t kParameters[][2] = {{0, 0}, {0x80000000u, 0xFFFFFFFFu}, {'A', 7}};

// Lists the section names into a buffer of the given size, then reads each listed section into
// another of that size. A size of 0 relies on sectionNames returning 0, since names[0] does not
// exist then.
void readWithSmallBuffers(const platform::IniFile& file, uint32_t size) {
    std::vector<char> names(size);
    std::vector<char> lines(size);
    uint32_t length = file.sectionNames(names.data(), size);
    for (uint32_t at = 0; at < length && names[at] != '\0';) {
        std::string_view name(names.data() + at);
        file.section(name, lines.data(), size);
        // Steps over the name and its NUL: for "ab" and "cd" the positions are 0, 3 and 6.
        at += static_cast<uint32_t>(name.size()) + 1;
    }
}

// Expects a digit or a lower-case letter: '7' gives 7 and 'c' gives 12.
uint8_t hexValue(char c) {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10);
}

void formatEveryEntry(const CFwXmlStrResReader& table) {
    halvox_cfg modules;
    FirmwareMessageFormatter formatter(table, modules);
    for (const auto& [key, format] : table.entries()) {
        FirmwareElement element;
        // The key 02010001 gives two parameters (2 % 3) and type 1 (digits 0 and 1). Keys of
        // another length leave both fields at their defaults.
        if (key.size() == 8) {
            element.numberOfParameters = static_cast<uint8_t>(hexValue(key[1]) % 3);
            element.type = static_cast<uint8_t>(hexValue(key[2]) << 4 | hexValue(key[3]));
        }
        element.id = static_cast<uint16_t>(key.size());
        for (const auto& parameters : kParameters) {
            element.parameter1 = parameters[0];
            element.parameter2 = parameters[1];
            formatter.format(element);
            // Tries every parameter count whatever the key says, so formats also meet fewer
            // parameters than they name.
            for (uint8_t count = 0; count <= 2; ++count) {
                element.numberOfParameters = count;
                formatter.messageText(element);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::IniFile file =
        platform::IniFile::fromText(std::string_view(reinterpret_cast<const char*>(data), size));
    // The tiny sizes reach the cases where a name or line does not fit.
    for (uint32_t bufferSize : {0u, 1u, 2u, 3u, 17u}) {
        readWithSmallBuffers(file, bufferSize);
    }
    CFwXmlStrResReader table;
    table.load(file);
    formatEveryEntry(table);
    return 0;
}
