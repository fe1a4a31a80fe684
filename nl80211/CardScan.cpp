/*
 * Triggers scans on the card and encodes the cells it knows into the program's scan table. The
 * start time links the two calls: it is set by a trigger and makes list queries report a running
 * scan until the scan time has passed. The results are handed over during that time too.
 */
#include "CardScan.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "BssDescription.h"
#include "contract/ScanTable.h"

namespace nl80211 {

contract::OidStatus CardScan::start() {
    int error = card_.change(card_.requests().triggerScan(interface_.ifindex));
    // EBUSY means a scan is already under way, so the request counts as started.
    if (error != 0 && error != -EBUSY) {
        return contract::OidStatus::InvalidValue;
    }
    started_ = clock_();
    return contract::OidStatus::Accepted;
}

contract::OidStatus CardScan::queryList(uint8_t* record) {
    bool scanning = started_ && clock_() - *started_ < scanTime_;
    if (!scanning) {
        started_.reset();
    }
    std::vector<contract::ScanEntry> infrastructure;
    std::vector<contract::ScanEntry> adHoc;
    for (const BssInfo& bss : card_.scanResults(interface_.ifindex)) {
        (BssDescription::adHoc(bss) ? adHoc : infrastructure)
            .push_back(BssDescription::scanEntry(bss));
    }
    auto strongestFirst = [](const contract::ScanEntry& a, const contract::ScanEntry& b) {
        return a.signalDbm > b.signalDbm;
    };
    // The stable sort keeps cells of equal signal in the order the card listed them.
    std::stable_sort(infrastructure.begin(), infrastructure.end(), strongestFirst);
    std::stable_sort(adHoc.begin(), adHoc.end(), strongestFirst);
    contract::ScanTable::encode(
        scanning, infrastructure, adHoc,
        contract::ScanTable::WritableRecord(record, varlayout::kRecordSize));
    return contract::OidStatus::Accepted;
}

}  // namespace nl80211
