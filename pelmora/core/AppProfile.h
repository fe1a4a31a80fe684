#pragma once
// The application's profile: values under the application key of the user's registry store
// (HKEY_CURRENT_USER\Software\Tarvelo\Tarvelo Utility). An empty section names the key itself;
// any other section is a subkey of it. Reads give the default for an absent or mistyped value.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AppProfile {
public:
    virtual ~AppProfile() = default;

    virtual uint32_t getInt(const std::string& section, const std::string& entry,
                            uint32_t defaultValue) = 0;
    virtual std::string getString(const std::string& section, const std::string& entry,
                                  const std::string& defaultValue) = 0;
    virtual std::optional<std::vector<uint8_t>> getBinary(const std::string& section,
                                                          const std::string& entry) = 0;

    // Each write is committed at once; false when the store could not be written.
    virtual bool writeInt(const std::string& section, const std::string& entry, uint32_t value) = 0;
    virtual bool writeString(const std::string& section, const std::string& entry,
                             const std::string& value) = 0;
    virtual bool writeBinary(const std::string& section, const std::string& entry,
                             const std::vector<uint8_t>& value) = 0;
};
