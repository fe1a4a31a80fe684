#pragma once
// What `tarvelo status` reports, read once: the driver's raw values as typed fields (empty
// where the adapter does not know them, e.g. the network while not associated) and the General
// page's display texts beside them. Read by `status` and by anything that repeats the reading.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "PageTexts.h"

namespace cli {

class CliSession;

struct StatusReport {
    std::optional<std::string> adapter;
    bool associated = false;
    std::optional<std::string> ssid;
    std::optional<std::string> bssid;
    std::optional<std::string> mode;
    std::optional<int> channel;
    std::optional<int> frequencyMHz;
    std::optional<std::string> phy;
    std::optional<int> maxRateMbps;
    std::optional<int> networkRateMbps;
    std::optional<std::string> security;
    std::optional<std::string> powerSave;
    std::optional<bool> radioReady;
    std::optional<int> signalDbm;
    std::optional<int> linkQualityPercent;
    std::optional<int64_t> received;
    std::optional<int64_t> sent;
    // The page's texts by the camelCase name of their field.
    PageTexts text;
};

// Refreshes the stations first (scanning once when they lack the associated one); nullopt when
// the driver does not answer.
std::optional<StatusReport> readStatusReport(CliSession& session);
nlohmann::json statusJson(const StatusReport& report);
// The page's fields and the names of their texts.
std::span<const PageTextKey> statusTextKeys();

}  // namespace cli
