#pragma once
// Joining a network. Every change of a link setting drops the link and, after the
// association delay, makes the adapter try to join with the settings it then holds:
// in infrastructure mode the strongest audible access point of that name whose security, and
// key where it has keys, or WPA kind and passphrase where it offers WPA, match; in ad hoc mode such
// a cell, or a new cell of its own. A failed try is repeated at the retry interval; a lost link is
// looked for again after the delay.
#include <optional>
#include <string>
#include <vector>

#include "RadioWorld.h"
#include "Scenario.h"
#include "contract/DriverVars.h"
#include "platform/SecretMemory.h"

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
    WpaKind joinKind = WpaKind::None;
    std::string passphrase;  // kept in memory only; wiped when replaced or forgotten

    LinkConfig() = default;
    LinkConfig(const LinkConfig&) = default;
    LinkConfig& operator=(const LinkConfig&) = default;
    ~LinkConfig() { platform::wipeSecret(passphrase); }
    // Back to legacy security without a passphrase (what a set of the security variable does).
    void forgetWpa() {
        joinKind = WpaKind::None;
        platform::wipeSecret(passphrase);
    }
};

// How the last try to join ended, in the driver's values.
enum class JoinOutcome : uint32_t {
    None = varlayout::assocoutcome::kNone,
    Associated = varlayout::assocoutcome::kAssociated,
    WrongKey = varlayout::assocoutcome::kWrongKey,
    NotHeard = varlayout::assocoutcome::kNotHeard,
    Refused = varlayout::assocoutcome::kRefused,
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
    JoinOutcome outcome() const { return outcome_; }

private:
    enum class Phase { Idle, Joining, Associated };

    std::optional<size_t> chooseCell(SimTime now, const RadioWorld& world,
                                     const RegulatoryDomain& domain, int sensitivityDbm) const;
    // Whether the cell offers the security kind asked for, and whether it takes our key.
    bool kindMatches(const CellSpec& cell) const;
    bool securityMatches(const CellSpec& cell) const;
    // Why no cell was chosen: none of that name heard, the kind refused, or the key.
    JoinOutcome failureOf(SimTime now, const RadioWorld& world, const RegulatoryDomain& domain,
                          int sensitivityDbm) const;
    bool join(SimTime at, const RadioWorld& world, const RegulatoryDomain& domain,
              int sensitivityDbm);
    void startOwnCell();

    TimingSpec timing_;
    MacAddress ownMac_;
    LinkConfig config_;
    LinkState link_;
    Phase phase_ = Phase::Idle;
    JoinOutcome outcome_ = JoinOutcome::None;
    SimTime joinAt_{0};
};

}  // namespace sim
