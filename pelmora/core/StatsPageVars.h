#pragma once
// The Statistics page's fields without a window: signal, signal-to-noise ratio, network rate and
// the poller's throughput, the counter reset, and the replay of the statistics ring into charts.
#include <memory>
#include <span>
#include <string>

#include "ExchangeSlot.h"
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
    // fields, the throughput fields keep their texts (no adapter: they are emptied too).
    // Associated without a known station: nothing changes (reported as Shown). The exchanges
    // go through the driver queue: Pending until they are back.
    PageRefresh Refresh();
    // Resets the driver's traffic counters through the driver queue; on failure shows message
    // 115. False while the reset is on its way, or when it failed.
    bool ResetCounters();
    // Whether the last refresh found the adapter associated.
    bool LinkUp() const { return m_linkUp; }
    // Hands the 20 ring slots, from `firstSlot` on and wrapping, to `charts` as points.
    void ReplayRing(StatsPointSink& charts, int firstSlot);

private:
    struct Reading;
    PageRefresh Show(const Reading& reading);
    void SetText(int controlId, const std::string& text);

    CPelmoraApp& m_app;
    ControlContainer& m_page;
    ExchangeSlot m_slot;
    ExchangeSlot m_resetSlot;
    PageRefresh m_lastRefresh = PageRefresh::NotAssociated;
    bool m_linkUp = false;
    bool m_resetDone = false;
};
