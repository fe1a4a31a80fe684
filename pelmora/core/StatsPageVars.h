#pragma once
// The Statistics page's fields without a window: signal, signal-to-noise ratio, network rate and
// the poller's throughput, the counter reset, and the replay of the statistics ring into charts.
#include <span>
#include <string>

#include "PageField.h"
#include "PageRefresh.h"

class CPelmoraApp;
class ControlContainer;
class StatsPointSink;

class CStatsPageVars {
public:
    static constexpr int kSignalStrength = 1167;
    static constexpr int kSnr = 1168;
    static constexpr int kNetworkRate = 1169;
    static constexpr int kReceiving = 1171;
    static constexpr int kSending = 1173;

    static std::span<const PageField> Fields();

    CStatsPageVars(CPelmoraApp& app, ControlContainer& page);

    // Associated with a known station: every field. Not associated: "N/A" and empty signal
    // fields, the throughput fields keep their texts. Associated without a known station:
    // nothing changes (reported as Shown).
    PageRefresh Refresh();
    // Resets the driver's traffic counters; on failure shows message 115 and returns false.
    bool ResetCounters();
    // Hands the 20 ring slots, from `firstSlot` on and wrapping, to `charts` as points.
    void ReplayRing(StatsPointSink& charts, int firstSlot);

private:
    void SetText(int controlId, const std::string& text);

    CPelmoraApp& m_app;
    ControlContainer& m_page;
};
