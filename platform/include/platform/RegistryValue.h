#pragma once
// One typed value of the registry store. Strings, DWORDs and binaries are the types the program
// uses; any other .reg type (hex(N)) is kept as its raw bytes so that nothing imported is lost.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class RegistryValueType { String, Dword, Binary, Other };

struct RegistryValue {
    RegistryValueType type = RegistryValueType::String;
    std::string text;            // String
    uint32_t number = 0;         // Dword
    std::vector<uint8_t> bytes;  // Binary and Other
    uint32_t otherTypeCode = 0;  // Other: the N of hex(N)

    static RegistryValue fromString(std::string value) {
        RegistryValue result;
        result.text = std::move(value);
        return result;
    }
    static RegistryValue fromDword(uint32_t value) {
        RegistryValue result;
        result.type = RegistryValueType::Dword;
        result.number = value;
        return result;
    }
    static RegistryValue fromBinary(std::vector<uint8_t> value) {
        RegistryValue result;
        result.type = RegistryValueType::Binary;
        result.bytes = std::move(value);
        return result;
    }
    static RegistryValue fromOther(uint32_t typeCode, std::vector<uint8_t> value) {
        RegistryValue result;
        result.type = RegistryValueType::Other;
        result.otherTypeCode = typeCode;
        result.bytes = std::move(value);
        return result;
    }

    bool operator==(const RegistryValue&) const = default;
};

}  // namespace platform
