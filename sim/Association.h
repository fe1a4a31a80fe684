#pragma once
// Joining a network. Every change of a link setting drops the link and, after the
// association delay, makes the adapter try to join with the settings it then holds:
// in infrastructure mode the strongest audible access point of that name whose security, and
// key where it has keys, match; in ad hoc mode such a cell, or a new cell of its own. A failed
// try is repeated at the retry interval; a lost link is looked for again after the delay.
#include <optional>
#include <string>
#include <vector>

#include "RadioWorld.h"
#include "Scenario.h"
#include "contract/DriverVars.h"

namespace sim {

// The driver's values for the network mode.
enum class NetworkMode : uint32_t {
    Infrastructure = varlayout::networkmode::kInfrastructure,
    AdHoc = varlayout::networkmode::kAdHoc,
};

struct LinkConfig {
    NetworkMode mode = NetworkMode::Infrastructure;
    uint32_t connectOption = 0;
    std::string ssid;
    int channel = 1;
    Security security = Security::None;
    WepKeySet keys;
    std::optional<size_t> activeKey;
};

struct LinkState {
    bool up = false;
    std::optional<size_t> cell;  // the world's cell; none for an ad hoc cell of our own
    MacAddress bssid{};
    std::string ssid;
    int channel = 0;
    PhyType phy = PhyType::G;
};

// What happened during an update, in order.
enum class LinkEvent { Associated, AssociationFailed, LinkLost };

class Association {
public:
    Association(const TimingSpec& timing, const MacAddress& ownMac, int defaultChannel);

    const LinkConfig& config() const { return config_; }
    // The settings, for a change that the caller follows with reconfigure().
    LinkConfig& editConfig() { return config_; }
    void reconfigure(SimTime now);
    // Drops the link and stops trying until the next change.
    void disconnect();
    // Back to the settings of power-on.
    void reset(int defaultChannel);

    std::vector<LinkEvent> update(SimTime now, const RadioWorld& world,
                                  const RegulatoryDomain& domain, int sensitivityDbm);
    const LinkState& link() const { return link_; }
    bool trying() const { return phase_ == Phase::Joining; }

private:
    enum class Phase { Idle, Joining, Associated };

    std::optional<size_t> chooseCell(SimTime now, const RadioWorld& world,
                                     const RegulatoryDomain& domain, int sensitivityDbm) const;
    bool securityMatches(const CellSpec& cell) const;
    bool join(SimTime at, const RadioWorld& world, const RegulatoryDomain& domain,
              int sensitivityDbm);
    void startOwnCell();

    TimingSpec timing_;
    MacAddress ownMac_;
    LinkConfig config_;
    LinkState link_;
    Phase phase_ = Phase::Idle;
    SimTime joinAt_{0};
};

}  // namespace sim
