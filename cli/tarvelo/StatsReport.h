#pragma once
// What `tarvelo stats` reports, measured once over one second: the signal, the signal-to-noise
// ratio and the throughput as typed fields (empty where unknown, e.g. while not associated) and
// the Statistics page's display texts beside them.
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "PageTexts.h"

namespace cli {

class CliSession;

struct StatsReport {
    bool associated = false;
    std::optional<int> signalDbm;
    std::optional<int> linkQualityPercent;
    std::optional<int> snrDb;
    std::optional<int> networkRateMbps;
    int receiveKBps = 0;
    int transmitKBps = 0;
    // The page's texts by the camelCase name of their field.
    PageTexts text;
};

// Takes two throughput samples one second apart, so it lasts a second; nullopt when the driver
// does not answer.
std::optional<StatsReport> readStatsReport(CliSession& session);
// The same from the stations and the throughput samples the caller keeps current (a sample a
// second through the poller), without waiting.
std::optional<StatsReport> readStatsFromLastSamples(CliSession& session);
nlohmann::json statsJson(const StatsReport& report);
// The page's fields and the names of their texts.
std::span<const PageTextKey> statsTextKeys();

}  // namespace cli
