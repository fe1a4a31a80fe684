/*
 * Keeps the stations of the last scan in a map keyed by network name and channel. A refresh reads
 * the link state, the association and the scan table into one reading; ApplyScan then drops the
 * old stations and builds new ones from it, so station pointers obtained earlier do not outlive a
 * refresh. The associated station is remembered by key and looked up on demand. Starting a scan is
 * a separate step, and what it finds shows up only in a later refresh.
 */
#include "StationMngr.h"

#include <algorithm>

#include "CommVarList.h"
#include "ExchangeSlot.h"
#include "Poll.h"
#include "ProfileContext.h"
#include "ProfileMngr.h"
#include "RecordFields.h"
#include "TextConversions.h"
#include "contract/DriverVars.h"
#include "contract/ScanTable.h"

namespace {

// Signals at or below this never count as a network's best station.
constexpr int kWeakestSignalDbm = -127;
constexpr const char* kStationNameFormat = "Station %d";

// Whether `entry` of the application key holds `value`: two different defaults tell an entry
// that holds it from an absent one.
bool storedAlready(AppProfile& store, const char* entry, const std::string& value) {
    // With an absent entry and the value "0", the first read returns its default "0" and matches,
    // but the second returns "1" and does not, so the answer is false.
    return store.getString("", entry, "0") == value && store.getString("", entry, "1") == value;
}

}  // namespace

CStationMngr::CStationMngr(ProfileContext& context, CDriverLink& link, CPoll& poll,
                           CProfileMngr& profiles, DriverQueue& queue, bool scanAtStart,
                           bool saveAtExit)
    : m_context(context),
      m_link(link),
      m_poll(poll),
      m_profiles(profiles),
      m_saveAtExit(saveAtExit),
      m_scanSlot(std::make_unique<ExchangeSlot>(queue)) {
    // Set before the scan is posted, so the interval is already in place when the poller hears of
    // the scan.
    m_poll.SetInterval(kRefreshIntervalTicks);
    if (scanAtStart) {
        PostScan();
    }
}

CStationMngr::~CStationMngr() {
    // An unchanged key is not written again: the close then waits on no commit of the store.
    if (m_saveAtExit && !storedAlready(m_context.store(), kConnectedStationEntry, m_connectedKey)) {
        m_context.store().writeString("", kConnectedStationEntry, m_connectedKey);
    }
    // Must follow the write above: RemoveAll also clears m_connectedKey, and the stored entry
    // would become empty.
    RemoveAll();
}

namespace {

// Takes only the link and touches no member, so PostScan can hand it to the queue while the
// manager's own state stays with the other thread.
bool startScan(CDriverLink& link) {
    CCommVarList list(link, nullptr);
    list.AddBuffer(VAR_START_SCAN, VAR_START_SCAN);
    return list.ExecAll(false, true);
}

}  // namespace

int CStationMngr::TriggerScan() {
    if (!startScan(m_link)) {
        return kScanFailed;
    }
    // The poller hears only of scans that the adapter accepted; a failed start returns before
    // this.
    m_poll.OnScanStarted();
    return kScanStarted;
}

void CStationMngr::PostScan(std::function<void(bool started)> started) {
    // Shared by both callbacks: the exchange writes the outcome and the result callback reads it,
    // after PostScan itself has returned.
    auto result = std::make_shared<bool>(false);
    m_scanSlot->Post([&link = m_link, result] { *result = startScan(link); },
                     [this, result, started = std::move(started)] {
                         if (*result) {
                             m_poll.OnScanStarted();
                         }
                         // Called for a failed start too, and after the poller was told, so the
                         // callback sees the poller already up to date.
                         if (started) {
                             started(*result);
                         }
                     });
}

LinkState CStationMngr::QueryLinkState(CDriverLink& link) {
    CCommVarList list(link, nullptr);
    CCommVar* state = list.AddBuffer(VAR_LINK_STATE, 0);
    // A failed exchange is kept apart from "not associated", so that callers can tell a silent
    // adapter from a link that is down.
    if (!list.ExecAll(false, false)) {
        return LinkState::NoAnswer;
    }
    return record::loadU8<varlayout::linkstate::kAssociated>(*state->GetRecord(0)) != 0
               ? LinkState::Associated
               : LinkState::NotAssociated;
}

bool CStationMngr::IsLinkUp() {
    return QueryLinkState(m_link) == LinkState::Associated;
}

CStation* CStationMngr::GetConnected() {
    // Also null when the key is set but its station is no longer in the set, for example after
    // Remove, which leaves the key alone.
    return m_connectedKey.empty() ? nullptr : Lookup(m_connectedKey);
}

void CStationMngr::SetConnected(const CStation* station) {
    // Copies the key rather than keeping the pointer, so the station may be moved into the map or
    // deleted afterwards.
    m_connectedKey = station != nullptr ? station->Key() : std::string();
}

CStation* CStationMngr::Lookup(const std::string& key) {
    auto found = m_stations.find(key);
    return found == m_stations.end() ? nullptr : found->second.get();
}

CStation* CStationMngr::Strongest(const std::string& netName) const {
    CStation* best = nullptr;
    for (const auto& [key, station] : m_stations) {
        // Unlike CollapseToNetworks this has no lower signal limit: the first match is taken
        // however weak it is.
        if (station->NetName == netName &&
            (best == nullptr || station->m_signal > best->m_signal)) {
            best = station.get();
        }
    }
    return best;
}

void CStationMngr::Add(std::unique_ptr<CStation> station) {
    // The key has to be taken before the move, which leaves `station` null.
    std::string key = station->Key();
    m_stations[key] = std::move(station);
}

void CStationMngr::Remove(const std::string& key) {
    m_stations.erase(key);
}

void CStationMngr::RemoveAll() {
    m_stations.clear();
    SetConnected(nullptr);
}

// Acts on the change from up to down only, so the statistics, the connected station and the
// current profile are reset once and not at each refresh without a link. An adapter that does not
// answer counts as down here, unless an ad hoc connection is up.
void CStationMngr::WatchLink(LinkState link) {
    if (link == LinkState::Associated || g_adHocConnected) {
        m_linkUp = true;
        return;
    }
    if (m_linkUp) {
        m_poll.ResetStats(true);
        SetConnected(nullptr);
        m_profiles.SetCurrent(nullptr, true);
    }
    m_linkUp = false;
}

CStationMngr::Association CStationMngr::QueryAssociation(CDriverLink& link) {
    Association association;
    CCommVarList list(link, nullptr);
    CCommVar* bssid = list.AddBuffer(VAR_GET_BSSID, 0);
    CCommVar* channel = list.AddBuffer(VAR_GET_CHANNEL, VAR_SET_CHANNEL);
    // On failure the association keeps its channel of -1, so AddEntries marks no station as
    // connected.
    if (list.ExecAll(false, false)) {
        auto address =
            record::field<varlayout::mac::kAddress, varlayout::mac::kLength>(*bssid->GetRecord(0));
        std::copy(address.begin(), address.end(), association.bssid.begin());
        association.channel = record::loadU8<varlayout::channel::kNumber>(*channel->GetRecord(0));
    }
    return association;
}

void CStationMngr::AddEntries(const contract::ScanTable& table, const Association& association) {
    // Every station starts from the application key's values: read them once per table.
    const CProfile startingFields(m_context, std::string(), true);
    int index = 0;
    auto addEntry = [&](const contract::ScanEntry& entry, bool secondBlock) {
        std::string key = CStation::KeyOf(entry.ssid, entry.channel);
        // Counts skipped entries too, so names follow the table position: if the second of three
        // entries is a duplicate, the stations are "Station 0" and "Station 2".
        int stationIndex = index++;
        if (Lookup(key) != nullptr) {
            return;  // the first entry of a name and channel wins
        }
        auto station =
            std::make_unique<CStation>(m_context, m_link, entry, secondBlock, startingFields);
        station->ProfName = FormatString(kStationNameFormat, stationIndex);
        // Both must match, so an entry with the associated access point's address but another
        // channel is not taken for the connection.
        if (entry.bssid == association.bssid && entry.channel == association.channel) {
            SetConnected(station.get());
        }
        Add(std::move(station));
    };
    using Block = contract::ScanTable::Block;
    // Access points go first, so one of them wins over an ad hoc network of the same name and
    // channel.
    for (const contract::ScanEntry& entry : table.entries(Block::AccessPoints)) {
        addEntry(entry, false);
    }
    for (const contract::ScanEntry& entry : table.entries(Block::AdHoc)) {
        addEntry(entry, true);
    }
}

bool CStationMngr::RefreshStations() {
    return ApplyScan(ReadScan(m_link));
}

std::shared_ptr<CStationMngr::ScanReading> CStationMngr::ReadScan(CDriverLink& link) {
    auto reading = std::make_shared<ScanReading>();
    reading->link = QueryLinkState(link);
    reading->association = QueryAssociation(link);
    CCommVarList list(link, nullptr);
    CCommVar* scanList = list.AddBuffer(VAR_SCAN_LIST, 0);
    reading->tableRead = list.ExecAll(false, false);
    if (reading->tableRead) {
        // Copies the record out, because `list` ends with this function while the reading is
        // passed on to ApplyScan.
        reading->table = *scanList->GetRecord(0);
    }
    return reading;
}

void CStationMngr::ReapplyLastScan() {
    if (m_lastReading) {
        ApplyScan(m_lastReading);
    }
}

bool CStationMngr::ApplyScan(std::shared_ptr<const ScanReading> last) {
    // Stored before use, so the reference below stays valid and ReapplyLastScan can run the same
    // reading again, even one whose table could not be read.
    m_lastReading = std::move(last);
    const ScanReading& reading = *m_lastReading;
    // Comes before the table check, so a failed read leaves an empty set instead of old stations.
    // It also clears the connected key, which AddEntries sets again on a match.
    RemoveAll();
    WatchLink(reading.link);
    m_tableRead = reading.tableRead;
    if (!m_tableRead) {
        return false;
    }
    contract::ScanTable table(record::whole(reading.table));
    AddEntries(table, reading.association);
    // The override, if set, decides; otherwise a stored value other than 0 selects the network
    // view, and a missing entry means no collapse.
    bool networkView =
        m_networkViewOverride.value_or(m_context.store().getInt("", kViewEntry, 0) != 0);
    if (networkView) {
        CollapseToNetworks();
    }
    return table.scanning();
}

void CStationMngr::ScanForUnheardAssociation(LinkState link, bool scanning) {
    // Losing the association or finding its station in the set rearms the flag, so a later unheard
    // association gets a scan of its own.
    if (link != LinkState::Associated || GetConnected() != nullptr) {
        m_scannedForAssociation = false;
        return;
    }
    // A scan in progress may still find the network, so the flag is left unset until that scan has
    // ended without it.
    if (scanning || m_scannedForAssociation) {
        return;
    }
    m_scannedForAssociation = true;
    PostScan();
}

void CStationMngr::CollapseToNetworks() {
    std::map<std::string, const CStation*> best;
    for (const auto& [key, station] : m_stations) {
        if (best.count(station->NetName) != 0) {
            continue;
        }
        const CStation* strongest = nullptr;
        int bestSignal = kWeakestSignalDbm;
        // Looks through the whole set for the strongest station of this name: with -70 dBm on
        // channel 1 and -55 dBm on channel 6, the one on channel 6 is chosen.
        for (const auto& [otherKey, other] : m_stations) {
            if (other->NetName == station->NetName && other->m_signal > bestSignal) {
                bestSignal = other->m_signal;
                strongest = other.get();
            }
        }
        // A network heard only at -127 dBm or weaker keeps the station met first.
        best[station->NetName] = strongest != nullptr ? strongest : station.get();
    }
    std::vector<std::string> removed;
    for (const auto& [key, station] : m_stations) {
        const CStation* strongest = best[station->NetName];
        // A station goes only if both its MAC text and its channel differ from the strongest
        // one's; the strongest equals itself and stays.
        if (strongest->m_macText != station->m_macText && strongest->PhyChnl != station->PhyChnl) {
            removed.push_back(key);
        }
    }
    // Removal waits until the loop over m_stations is done, since erasing the current element
    // there would invalidate the loop's iterator.
    for (const std::string& key : removed) {
        Remove(key);
    }
}
