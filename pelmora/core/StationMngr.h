#pragma once
// The one set of stations: starts scans, rebuilds the stations from the driver's scan table,
// knows which station the adapter is associated with, and can collapse the set to one station
// per network name. Holds no lock: the user-interface thread uses it inside or outside the main
// section, and the poller only inside it, so RefreshStations never runs under the poller's feet.
// A refresh is a read (driver exchanges only, any thread) and its application to the set, so
// that the windows can read on the driver queue's worker and apply on their own thread.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Station.h"
#include "torvane.h"

namespace contract {
class ScanTable;
}

class CDriverLink;
class CPoll;
class CProfileMngr;
class DriverQueue;
class ExchangeSlot;
class ProfileContext;

// What the link variable says; an adapter that does not answer says neither.
enum class LinkState { Associated, NotAssociated, NoAnswer };

class CStationMngr {
public:
    using StationMap = std::map<std::string, std::unique_ptr<CStation>>;

    static constexpr const char* kConnectedStationEntry = "ConnectedStation";
    static constexpr const char* kViewEntry = "View AP or NET";
    static constexpr int kRefreshIntervalTicks = 3;
    // TriggerScan's results.
    static constexpr int kScanStarted = 2;
    static constexpr int kScanFailed = 0;

    // The associated access point as the driver reports it; a channel of -1 matches no entry.
    struct Association {
        std::array<uint8_t, 6> bssid{};
        int channel = -1;
    };
    // Everything a refresh reads from the driver, in the order it reads it.
    struct ScanReading {
        LinkState link = LinkState::NoAnswer;
        Association association;
        bool tableRead = false;
        OidRequest table{};
    };

    // Sets the poller's refresh interval to 3 ticks, then starts a scan unless told not to.
    // Scans started later, and queued refreshes, go through `queue`. Without `saveAtExit` the
    // exit writes nothing: a process that only reads the store must not rewrite it.
    CStationMngr(ProfileContext& context, CDriverLink& link, CPoll& poll, CProfileMngr& profiles,
                 DriverQueue& queue, bool scanAtStart = true, bool saveAtExit = true);
    // Writes the associated station's key as "ConnectedStation" (with `saveAtExit`), then
    // deletes every station.
    virtual ~CStationMngr();
    CStationMngr(const CStationMngr&) = delete;
    CStationMngr& operator=(const CStationMngr&) = delete;

    // Starts a scan in the caller's thread; kScanStarted or kScanFailed.
    int TriggerScan();
    // Starts a scan through the queue, unless one is on its way; `started` (may be empty) gets
    // whether the adapter took it, on the queue's result thread.
    void PostScan(std::function<void(bool started)> started = {});
    // Rebuilds the stations; true while the adapter is still scanning, false when the scan is
    // finished or the table could not be read (the set is then empty).
    bool RefreshStations();
    // The two halves of RefreshStations. ReadScan touches nothing but the link.
    static std::shared_ptr<ScanReading> ReadScan(CDriverLink& link);
    bool ApplyScan(std::shared_ptr<const ScanReading> reading);
    // Applies the last reading again (after the view setting changed); nothing without one.
    void ReapplyLastScan();
    // Whether the last RefreshStations could read the scan table.
    bool TableRead() const { return m_tableRead; }
    bool IsLinkUp();
    static LinkState QueryLinkState(CDriverLink& link);
    // After ApplyScan: an adapter associated with a network the scan did not hear gets one
    // scan through the queue, so that the pages can show its signal; once per association.
    void ScanForUnheardAssociation(LinkState link, bool scanning);

    CStation* GetConnected();
    void SetConnected(const CStation* station);
    const std::string& ConnectedKey() const { return m_connectedKey; }
    bool LinkUp() const { return m_linkUp; }
    // What the last applied refresh read; null before the first.
    const ScanReading* LastReading() const { return m_lastReading.get(); }

    CStation* Lookup(const std::string& key);
    // The strongest station of the network, the first in key order on a tie; null when the
    // last scan did not hear it.
    CStation* Strongest(const std::string& netName) const;
    // Stored under the station's key; a station already stored there is deleted.
    void Add(std::unique_ptr<CStation> station);
    void Remove(const std::string& key);
    void RemoveAll();
    // Keeps one station per network name, the strongest.
    void CollapseToNetworks();
    // A view for this process alone (a command line's --view): while set, the stored
    // "View AP or NET" neither decides the collapse nor is written.
    void SetNetworkViewOverride(std::optional<bool> networkView) {
        m_networkViewOverride = networkView;
    }

    // In key order; valid until the next RefreshStations, RemoveAll or Remove.
    const StationMap& Stations() const { return m_stations; }
    int GetCount() const { return static_cast<int>(m_stations.size()); }

private:
    void WatchLink(LinkState link);
    static Association QueryAssociation(CDriverLink& link);
    void AddEntries(const contract::ScanTable& table, const Association& association);

    ProfileContext& m_context;
    CDriverLink& m_link;
    CPoll& m_poll;
    CProfileMngr& m_profiles;
    bool m_saveAtExit;
    std::unique_ptr<ExchangeSlot> m_scanSlot;
    std::shared_ptr<const ScanReading> m_lastReading;

    std::string m_connectedKey;
    StationMap m_stations;
    bool m_linkUp = false;
    bool m_tableRead = false;
    bool m_scannedForAssociation = false;
    std::optional<bool> m_networkViewOverride;
};
