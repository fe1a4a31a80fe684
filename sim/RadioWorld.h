#pragma once
// The cells around the adapter and how strongly each is heard at a given time: its scenario
// signal, moved by fades the control channel starts, plus a slow drift of a few dB.
#include <optional>
#include <string_view>
#include <vector>

#include "RegulatoryDomain.h"
#include "Scenario.h"

namespace sim {

class RadioWorld {
public:
    explicit RadioWorld(std::vector<CellSpec> cells);

    size_t cellCount() const { return cells_.size(); }
    const CellSpec& cell(size_t index) const { return cells_[index].spec; }
    // The index of the cell with that id or BSSID text.
    std::optional<size_t> find(std::string_view idOrBssid) const;

    // The signal in dBm at `now`, or nothing while the cell is hidden.
    std::optional<int> signalAt(size_t index, SimTime now) const;
    // Present, strong enough to be heard, and on a channel the domain allows.
    bool audible(size_t index, SimTime now, const RegulatoryDomain& domain,
                 int sensitivityDbm) const;

    void setPresent(size_t index, bool present);
    // Moves the cell's signal to `targetDbm`, linearly over `over` from now.
    void fadeTo(size_t index, int targetDbm, SimTime now, SimTime over);

private:
    struct CellState {
        CellSpec spec;
        bool present = true;
        double fromDbm = 0;
        double toDbm = 0;
        SimTime fadeStart{0};
        SimTime fadeEnd{0};
        double phase = 0;  // spreads the drift of different cells apart
    };
    double baseAt(const CellState& cell, SimTime now) const;
    double driftAt(const CellState& cell, SimTime now) const;

    std::vector<CellState> cells_;
};

}  // namespace sim
