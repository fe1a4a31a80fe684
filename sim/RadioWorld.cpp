/*
 * Computes each cell's signal from the time alone: a base level interpolated along the latest
 * fade, plus a drift made of two sine waves. Nothing advances between calls; only setPresent() and
 * fadeTo() change a cell, so asking twice for the same moment gives the same answer until one of
 * them is called. Cells are neither added nor removed after construction, so an index from find()
 * stays valid.
 */
#include "RadioWorld.h"

#include <cmath>
#include <numbers>

namespace sim {
namespace {

// Two slow waves: the signal wanders within ±drift without ever jumping.
constexpr double kSlowPeriodSeconds = 47.0;
constexpr double kFastPeriodSeconds = 13.0;
// The two shares add up to 1, which keeps the drift within the cell's driftDb.
constexpr double kSlowShare = 0.6;
constexpr double kFastShare = 0.4;
constexpr unsigned kHashMultiplier = 31;
constexpr unsigned kPhaseSteps = 360;

double phaseOf(const MacAddress& bssid) {
    // The hash picks one of 360 steps around the circle, the same one for a BSSID on every run.
    // 00:00:00:00:01:05 gives 1 * 31 + 5 = 36, a tenth of a turn.
    unsigned sum = 0;
    for (uint8_t byte : bssid) {
        sum = sum * kHashMultiplier + byte;
    }
    return 2 * std::numbers::pi * static_cast<double>(sum % kPhaseSteps) / kPhaseSteps;
}

double seconds(SimTime time) {
    return static_cast<double>(time.count()) / 1000.0;
}

}  // namespace

RadioWorld::RadioWorld(std::vector<CellSpec> cells) {
    for (auto& spec : cells) {
        CellState state;
        state.present = spec.present;
        state.fromDbm = spec.signalDbm;
        state.toDbm = spec.signalDbm;
        // The BSSID must be read before the spec is moved away below.
        state.phase = phaseOf(spec.bssid);
        state.spec = std::move(spec);
        cells_.push_back(std::move(state));
    }
}

std::optional<size_t> RadioWorld::find(std::string_view idOrBssid) const {
    // Text that is no MAC address leaves this empty, and only ids are compared. The first match
    // wins.
    auto bssid = parseMacAddress(idOrBssid);
    for (size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i].spec.id == idOrBssid || (bssid && *bssid == cells_[i].spec.bssid)) {
            return i;
        }
    }
    return std::nullopt;
}

double RadioWorld::baseAt(const CellState& cell, SimTime now) const {
    // A fade of no length ends here, before the division below could divide by zero. So does a
    // cell that never faded, whose two times are both 0.
    if (now >= cell.fadeEnd || cell.fadeEnd <= cell.fadeStart) {
        return cell.toDbm;
    }
    if (now <= cell.fadeStart) {
        return cell.fromDbm;
    }
    // For a fade from -60 to -80 over 4000 ms, 1000 ms in, this is 0.25 and the result -65.
    double done = seconds(now - cell.fadeStart) / seconds(cell.fadeEnd - cell.fadeStart);
    return cell.fromDbm + (cell.toDbm - cell.fromDbm) * done;
}

double RadioWorld::driftAt(const CellState& cell, SimTime now) const {
    double t = seconds(now);
    double wave =
        kSlowShare * std::sin(2 * std::numbers::pi * t / kSlowPeriodSeconds + cell.phase) +
        kFastShare * std::sin(2 * std::numbers::pi * t / kFastPeriodSeconds + 2 * cell.phase);
    return cell.spec.driftDb * wave;
}

std::optional<int> RadioWorld::signalAt(size_t index, SimTime now) const {
    const CellState& cell = cells_.at(index);
    if (!cell.present) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(baseAt(cell, now) + driftAt(cell, now)));
}

bool RadioWorld::audible(size_t index, SimTime now, const RegulatoryDomain& domain,
                         int sensitivityDbm) const {
    auto signal = signalAt(index, now);
    return signal && *signal >= sensitivityDbm && domain.allows(cells_.at(index).spec.channel);
}

void RadioWorld::setPresent(size_t index, bool present) {
    cells_.at(index).present = present;
}

void RadioWorld::fadeTo(size_t index, int targetDbm, SimTime now, SimTime over) {
    CellState& cell = cells_.at(index);
    // A fade begun during another starts from the level reached so far, so this must run before
    // the fields below are overwritten. Drift is left out because signalAt() adds it.
    cell.fromDbm = baseAt(cell, now);
    cell.toDbm = targetDbm;
    cell.fadeStart = now;
    cell.fadeEnd = now + over;
}

}  // namespace sim
