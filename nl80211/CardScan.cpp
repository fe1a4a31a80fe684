#include "CardScan.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "BssDescription.h"
#include "ScanResult.h"
#include "ScanTableEncoder.h"

namespace nl80211 {

sim::OidStatus CardScan::start() {
    int error = card_.change(card_.requests().triggerScan(interface_.ifindex));
    if (error != 0 && error != -EBUSY) {
        return sim::OidStatus::InvalidValue;
    }
    started_ = clock_();
    return sim::OidStatus::Accepted;
}

sim::OidStatus CardScan::queryList(uint8_t* record) {
    bool scanning = started_ && clock_() - *started_ < scanTime_;
    if (!scanning) {
        started_.reset();
    }
    std::vector<sim::ScanResult> infrastructure;
    std::vector<sim::ScanResult> adHoc;
    for (const BssInfo& bss : card_.scanResults(interface_.ifindex)) {
        sim::ScanResult result = BssDescription::scanResult(bss);
        (result.adHoc ? adHoc : infrastructure).push_back(std::move(result));
    }
    auto strongestFirst = [](const sim::ScanResult& a, const sim::ScanResult& b) {
        return a.signalDbm > b.signalDbm;
    };
    std::stable_sort(infrastructure.begin(), infrastructure.end(), strongestFirst);
    std::stable_sort(adHoc.begin(), adHoc.end(), strongestFirst);
    sim::ScanTableEncoder::encode(scanning, infrastructure, adHoc, record + sim::record::kValue);
    return sim::OidStatus::Accepted;
}

}  // namespace nl80211
