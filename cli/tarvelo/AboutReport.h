#pragma once
// What `tarvelo about` reports: the device's versions, regulatory domain and MAC address as
// the driver gives them, and the About page's display texts beside them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "PageTexts.h"

namespace cli {

class CliSession;

struct AboutReport {
    std::string deviceName;
    std::optional<uint32_t> regulatoryDomainCode;
    std::optional<std::string> regulatoryDomainText;
    std::optional<std::string> driverVersion;
    std::optional<std::string> firmwareVersion;
    std::optional<std::string> nvmVersion;
    std::optional<std::string> macAddress;
    std::string version;
    // The page's texts by the camelCase name of their field.
    PageTexts text;
};

// nullopt when the driver does not answer.
std::optional<AboutReport> readAboutReport(CliSession& session);
nlohmann::json aboutJson(const AboutReport& report);
// The page's fields and the names of their texts.
std::span<const PageTextKey> aboutTextKeys();

}  // namespace cli
