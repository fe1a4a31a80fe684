/*
 * Records signal strengths per station over a limited time span and turns them into tool tip text.
 * AddScan feeds each station of a scan table to Add, which discards old points before it stores
 * the new one; Points returns a copy of one station's recent points, and Describe formats such a
 * list without touching the stored history. One mutex guards the map: Add, Points and StationCount
 * take it, while DropStale and MakeRoomForStation rely on Add holding it.
 */
#include "StationSignalHistory.h"

#include <algorithm>
#include <array>
#include <set>

#include "Station.h"
#include "TextConversions.h"
#include "contract/ScanTable.h"

namespace {

// The bars of a sparkline, weakest first, and the signal range they span.
constexpr std::array<const char*, 8> kBars = {"\u2581", "\u2582", "\u2583", "\u2584",
                                              "\u2585", "\u2586", "\u2587", "\u2588"};
constexpr int kBarWeakestDbm = -100;
constexpr int kBarStrongestDbm = -30;
// A tool tip stays one screen wide: more points than this share a bar.
constexpr size_t kMaxBars = 60;
constexpr int kSecondsPerMinute = 60;

// Gives the text the history uses as its key, so Points has to be asked with a MAC address in this
// same format.
std::string macText(const std::array<uint8_t, 6>& bssid) {
    return FormatString(CStation::kMacFormat, bssid[0], bssid[1], bssid[2], bssid[3], bssid[4],
                        bssid[5]);
}

const char* barFor(long long signalDbm) {
    // Clamping keeps the difference below from going negative, which would wrap in the unsigned
    // arithmetic, and keeps the level within kBars.
    long long clamped = std::clamp<long long>(signalDbm, kBarWeakestDbm, kBarStrongestDbm);
    // The range of 70 dB over 7 steps makes 10 dB a step: -65 dBm gives 35 * 7 / 70 = 3, the
    // fourth bar, and only -30 dBm or more reaches the last.
    auto level = static_cast<size_t>((clamped - kBarWeakestDbm) * (kBars.size() - 1) /
                                     (kBarStrongestDbm - kBarWeakestDbm));
    return kBars[level];
}

std::string sparkline(const std::vector<SignalPoint>& points) {
    size_t bars = std::min(points.size(), kMaxBars);
    std::string line;
    for (size_t bar = 0; bar < bars; ++bar) {
        // Splits the points into nearly equal runs without gaps: with 130 points and 60 bars, bar
        // 0 covers points 0 and 1, and bar 5 covers 10 to 12. As there are never more bars than
        // points, each run holds at least one point and the division below is not by zero.
        size_t first = bar * points.size() / bars;
        size_t end = (bar + 1) * points.size() / bars;
        long long sum = 0;
        for (size_t i = first; i < end; ++i) {
            sum += points[i].signalDbm;
        }
        line += barFor(sum / static_cast<long long>(end - first));
    }
    return line;
}

// Fractions of a second are cut off: 59.9 s reads "59 s ago", and 125 s reads "2 min 5 s ago".
std::string agoText(HistoryClock::duration age) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(age).count();
    if (seconds < kSecondsPerMinute) {
        return FormatString("%lld s ago", static_cast<long long>(seconds));
    }
    return FormatString("%lld min %lld s ago", static_cast<long long>(seconds / kSecondsPerMinute),
                        static_cast<long long>(seconds % kSecondsPerMinute));
}

}  // namespace

void CStationSignalHistory::AddScan(const contract::ScanTable& table,
                                    HistoryClock::time_point when) {
    // The same BSSID can come in both blocks, or twice in one: a scan counts once per station.
    std::set<std::array<uint8_t, 6>> seen;
    for (auto block :
         {contract::ScanTable::Block::AccessPoints, contract::ScanTable::Block::AdHoc}) {
        for (const contract::ScanEntry& entry : table.entries(block)) {
            // The first entry of a BSSID counts, so the access point block's signal is kept over
            // the ad hoc block's.
            if (seen.insert(entry.bssid).second) {
                Add(macText(entry.bssid), entry.signalDbm, when);
            }
        }
    }
}

void CStationSignalHistory::Add(const std::string& bssid, int signalDbm,
                                HistoryClock::time_point when) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Runs over all stations before the lookup, so stations that have gone stale free their places
    // before MakeRoomForStation has to evict one.
    DropStale(when - kSpan);
    auto found = m_stations.find(bssid);
    if (found == m_stations.end()) {
        // Must come before the emplace: the eviction reads the last point of each station, and the
        // new one has none yet.
        MakeRoomForStation();
        found = m_stations.emplace(bssid, std::deque<SignalPoint>{}).first;
    }
    std::deque<SignalPoint>& points = found->second;
    // A station just added is empty and cannot return here, so no station is left in the map
    // without a point.
    if (!points.empty() && when < points.back().when) {
        return;  // the clock went back: keep the points in order
    }
    points.push_back({when, signalDbm});
    while (points.size() > kMaxPointsPerStation) {
        points.pop_front();
    }
}

std::vector<SignalPoint> CStationSignalHistory::Points(const std::string& bssid,
                                                       HistoryClock::time_point now) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<SignalPoint> result;
    auto found = m_stations.find(bssid);
    if (found == m_stations.end()) {
        return result;
    }
    for (const SignalPoint& point : found->second) {
        // Checked again here because stale points are dropped only when a new one is added. Points
        // later than `now` are left out as well, so ages computed from the same `now` are not
        // negative.
        if (point.when >= now - kSpan && point.when <= now) {
            result.push_back(point);
        }
    }
    return result;
}

size_t CStationSignalHistory::StationCount() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    // May include stations whose points have all become too old, until the next Add drops them.
    return m_stations.size();
}

void CStationSignalHistory::DropStale(HistoryClock::time_point cutoff) {
    for (auto station = m_stations.begin(); station != m_stations.end();) {
        std::deque<SignalPoint>& points = station->second;
        // Stopping at the first point that is recent enough works because Add keeps each station's
        // points in time order; a point exactly at the cutoff stays.
        while (!points.empty() && points.front().when < cutoff) {
            points.pop_front();
        }
        // A station without points is erased at once, since MakeRoomForStation calls back() on
        // each deque.
        station = points.empty() ? m_stations.erase(station) : std::next(station);
    }
}

void CStationSignalHistory::MakeRoomForStation() {
    if (m_stations.size() < kMaxStations) {
        return;
    }
    // Compares each station's newest point, so the one not heard for the longest time goes,
    // however many points it has.
    auto leastRecent = std::min_element(
        m_stations.begin(), m_stations.end(), [](const auto& left, const auto& right) {
            return left.second.back().when < right.second.back().when;
        });
    m_stations.erase(leastRecent);
}

std::string CStationSignalHistory::Describe(const std::vector<SignalPoint>& points,
                                            HistoryClock::time_point now) {
    if (points.empty()) {
        return {};
    }
    auto [weakest, strongest] = std::minmax_element(
        points.begin(), points.end(), [](const SignalPoint& left, const SignalPoint& right) {
            return left.signalDbm < right.signalDbm;
        });
    std::string text =
        FormatString("Signal over the last %d minutes\n", static_cast<int>(kSpan.count()));
    text += sparkline(points) + "\n";
    text += FormatString("lowest %d dBm, highest %d dBm", weakest->signalDbm, strongest->signalDbm);
    size_t listed = std::min(points.size(), kListedPoints);
    for (size_t i = 0; i < listed; ++i) {
        // Counts back from the end to list the newest first: with five points, the first line
        // shows index 4 and the next index 3.
        const SignalPoint& point = points[points.size() - 1 - i];
        text += FormatString("\n%d dBm, %s", point.signalDbm, agoText(now - point.when).c_str());
    }
    return text;
}
