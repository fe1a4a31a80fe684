#pragma once
// Each scanned access point's signal over the last ten minutes, keyed by its BSSID text, for the
// available-networks window's tool tips. A radio world can show hundreds of BSSIDs, so both the
// stations and each station's samples are capped: a new station beyond the cap pushes out the
// one heard least recently. Filled on the window thread, read on it; a mutex keeps a reader on
// another thread (the command line, the tests) safe all the same.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LinkHistory.h"

namespace contract {
class ScanTable;
}

struct SignalPoint {
    HistoryClock::time_point when{};
    int signalDbm = 0;
    bool operator==(const SignalPoint&) const = default;
};

class CStationSignalHistory {
public:
    static constexpr std::chrono::minutes kSpan{10};
    static constexpr size_t kMaxStations = 128;
    // A scan every few seconds over the span, with room for scans that come faster.
    static constexpr size_t kMaxPointsPerStation = 240;
    // A tool tip lists this many of the latest values, one a line.
    static constexpr size_t kListedPoints = 6;

    // The signal of every entry of both blocks of a scan table, once per BSSID.
    void AddScan(const contract::ScanTable& table, HistoryClock::time_point when);
    void Add(const std::string& bssid, int signalDbm, HistoryClock::time_point when);
    // The station's points of the span that ends at `now`, oldest first.
    std::vector<SignalPoint> Points(const std::string& bssid, HistoryClock::time_point now) const;
    size_t StationCount() const;

    // A plain text for a tool tip: a bar per point (a sparkline), the lowest and highest value,
    // then the latest values with how long ago each was heard. Empty without points.
    static std::string Describe(const std::vector<SignalPoint>& points,
                                HistoryClock::time_point now);

private:
    void DropStale(HistoryClock::time_point cutoff);
    void MakeRoomForStation();

    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<SignalPoint>> m_stations;
};
