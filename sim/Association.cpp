/*
 * Models joining a network as a state machine that moves with time only when update is called. A
 * caller edits the settings and calls reconfigure, which drops the link and sets when the next try
 * is due; update makes that try, watches an existing link and returns what happened. A try takes
 * the best cell from chooseCell, and when it fails, failureOf goes through the same cells again to
 * find the reason.
 */
#include "Association.h"

#include <algorithm>
#include <cctype>

namespace sim {
namespace {

constexpr uint8_t kLocallyAdministered = 0x02;
constexpr uint8_t kGroupBit = 0x01;
// The cell's address differs from the adapter's own in its last byte as well.
constexpr uint8_t kOwnCellLastByteFlip = 0xFF;

// A 64-digit key is hexadecimal, whose case does not matter; a passphrase's does.
bool sameSecret(const std::string& ours, const std::string& theirs) {
    // Equal lengths are also what keeps the comparison below from running past the end of the
    // second string.
    if (ours.size() != theirs.size()) {
        return false;
    }
    if (ours.size() != varlayout::passphrase::kHexKeyLength) {
        return ours == theirs;
    }
    return std::equal(ours.begin(), ours.end(), theirs.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

Association::Association(const TimingSpec& timing, const MacAddress& ownMac, int defaultChannel)
    : timing_(timing), ownMac_(ownMac) {
    config_.channel = defaultChannel;
}

void Association::reconfigure(SimTime now) {
    link_ = LinkState{};
    outcome_ = JoinOutcome::None;
    phase_ = Phase::Joining;
    joinAt_ = now + timing_.associationDelay;
}

void Association::disconnect() {
    link_ = LinkState{};
    outcome_ = JoinOutcome::None;
    phase_ = Phase::Idle;
}

void Association::reset(int defaultChannel) {
    // Wiped first, because assigning a fresh config could leave the old passphrase's bytes in
    // memory.
    config_.forgetWpa();
    config_ = LinkConfig{};
    config_.channel = defaultChannel;
    disconnect();
}

bool Association::kindMatches(const CellSpec& cell) const {
    // If either side is without WPA, both must be, and the legacy security must agree too.
    // Otherwise the mixed kind on either side accepts any WPA kind on the other.
    if (cell.wpa == WpaKind::None || config_.joinKind == WpaKind::None) {
        return cell.wpa == config_.joinKind && cell.security == config_.security;
    }
    // A WPA3-only cell takes no WPA2 join, a WPA2-only cell no WPA3 one.
    return cell.wpa == WpaKind::Wpa2Wpa3 || config_.joinKind == WpaKind::Wpa2Wpa3 ||
           cell.wpa == config_.joinKind;
}

bool Association::securityMatches(const CellSpec& cell) const {
    if (!kindMatches(cell)) {
        return false;
    }
    if (cell.wpa != WpaKind::None) {
        return sameSecret(config_.passphrase, cell.passphrase);
    }
    bool cellHasKeys = false;
    for (const auto& key : cell.keys) {
        cellHasKeys = cellHasKeys || key.has_value();
    }
    if (!cellHasKeys) {
        return true;
    }
    if (!config_.activeKey) {
        return false;
    }
    // Both sides are read at our active index: the right key stored by the cell at index 0 does
    // not match when ours is active at index 1.
    const auto& ours = config_.keys[*config_.activeKey];
    const auto& theirs = cell.keys[*config_.activeKey];
    return ours && theirs && *ours == *theirs;
}

std::optional<size_t> Association::chooseCell(SimTime now, const RadioWorld& world,
                                              const RegulatoryDomain& domain,
                                              int sensitivityDbm) const {
    bool wantAdHoc = config_.mode == NetworkMode::AdHoc;
    std::optional<size_t> best;
    int bestSignal = 0;
    for (size_t i = 0; i < world.cellCount(); ++i) {
        const CellSpec& cell = world.cell(i);
        if (cell.adHoc != wantAdHoc || cell.ssid != config_.ssid ||
            !world.audible(i, now, domain, sensitivityDbm) || !securityMatches(cell)) {
            continue;
        }
        int signal = *world.signalAt(i, now);
        // A tie keeps the earlier cell: signals of -70, -55 and -55 choose index 1. The initial
        // zero is not compared, since best is still empty then.
        if (!best || signal > bestSignal) {
            best = i;
            bestSignal = signal;
        }
    }
    return best;
}

JoinOutcome Association::failureOf(SimTime now, const RadioWorld& world,
                                   const RegulatoryDomain& domain, int sensitivityDbm) const {
    bool wantAdHoc = config_.mode == NetworkMode::AdHoc;
    bool heard = false;
    bool kindOffered = false;
    for (size_t i = 0; i < world.cellCount(); ++i) {
        const CellSpec& cell = world.cell(i);
        if (cell.adHoc != wantAdHoc || cell.ssid != config_.ssid ||
            !world.audible(i, now, domain, sensitivityDbm)) {
            continue;
        }
        heard = true;
        kindOffered = kindOffered || kindMatches(cell);
    }
    if (!heard) {
        return JoinOutcome::NotHeard;
    }
    // One cell of the right kind is enough to blame the key, even if others of that name refuse
    // the kind.
    return kindOffered ? JoinOutcome::WrongKey : JoinOutcome::Refused;
}

void Association::startOwnCell() {
    // The cell index stays empty, which tells update to check the channel against the domain
    // instead of a cell's audibility.
    link_ = LinkState{};
    link_.up = true;
    link_.bssid = ownMac_;
    // Sets the local bit and clears the group bit, so 0x11 becomes 0x12.
    link_.bssid[0] = static_cast<uint8_t>((ownMac_[0] | kLocallyAdministered) & ~kGroupBit);
    link_.bssid[5] = static_cast<uint8_t>(ownMac_[5] ^ kOwnCellLastByteFlip);
    link_.ssid = config_.ssid;
    link_.channel = config_.channel;
    link_.phy = isFiveGigahertzChannel(config_.channel) ? PhyType::A : PhyType::G;
}

bool Association::join(SimTime at, const RadioWorld& world, const RegulatoryDomain& domain,
                       int sensitivityDbm) {
    if (config_.ssid.empty()) {
        return false;
    }
    if (auto chosen = chooseCell(at, world, domain, sensitivityDbm)) {
        const CellSpec& cell = world.cell(*chosen);
        link_ = LinkState{true, chosen, cell.bssid, cell.ssid, cell.channel, cell.phy};
        return true;
    }
    // Also reached when an ad hoc cell of that name was heard but its security did not match.
    if (config_.mode == NetworkMode::AdHoc && domain.allows(config_.channel)) {
        startOwnCell();
        return true;
    }
    return false;
}

std::vector<LinkEvent> Association::update(SimTime now, const RadioWorld& world,
                                           const RegulatoryDomain& domain, int sensitivityDbm) {
    std::vector<LinkEvent> events;
    if (phase_ == Phase::Associated) {
        bool lost = link_.cell ? !world.audible(*link_.cell, now, domain, sensitivityDbm)
                               : !domain.allows(link_.channel);
        // The outcome stays Associated until the next try ends. With a delay of zero that try
        // follows in this same update, so LinkLost comes first in the events.
        if (lost) {
            link_ = LinkState{};
            phase_ = Phase::Joining;
            joinAt_ = now + timing_.associationDelay;
            events.push_back(LinkEvent::LinkLost);
        }
    }
    if (phase_ == Phase::Joining && now >= joinAt_) {
        // The world is judged at the time the try was due, so a late update does not shift the
        // moment that is looked at.
        if (join(joinAt_, world, domain, sensitivityDbm)) {
            phase_ = Phase::Associated;
            outcome_ = JoinOutcome::Associated;
            events.push_back(LinkEvent::Associated);
        } else {
            outcome_ = failureOf(joinAt_, world, domain, sensitivityDbm);
            // At most one try is made per update, and missed ones are not caught up. With a 5 s
            // interval and a try due at 10 s, an update at 12 s sets the next for 15 s; one at 17
            // s finds 15 s past and sets 22 s.
            joinAt_ += timing_.retryInterval;
            if (joinAt_ < now) {
                joinAt_ = now + timing_.retryInterval;
            }
            events.push_back(LinkEvent::AssociationFailed);
        }
    }
    return events;
}

}  // namespace sim
