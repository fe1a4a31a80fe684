#pragma once
// Builds the driver's scan table for model tests: entries in the first (access point) and
// second (ad hoc) blocks, the state byte and the counts, which a test may set to anything.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/LittleEndian.h"
#include "torvane.h"

namespace testsupport {

struct ScanEntrySpec {
    std::string ssid;
    int channel = 1;
    int signal = -60;
    std::array<uint8_t, 6> bssid{};
    uint32_t phyType = 2;
    bool privacy = false;
    // The security kind byte: 0 not given, 1 open, 2 WEP, 3 WPA, 4 WPA2, 5 WPA3.
    uint8_t securityKind = 0;
    // Written as the SSID length when set; the SSID bytes are written up to 32 either way.
    int claimedSsidLength = -1;
};

class ScanTableWriter {
public:
    static constexpr size_t kValue = 8;
    static constexpr size_t kEntrySize = 384;
    static constexpr size_t kFirstBlock = kValue + 4;
    static constexpr size_t kSecondCount = kValue + 7684;
    static constexpr size_t kSecondBlock = kValue + 7688;

    ScanTableWriter& scanning(uint8_t state) {
        state_ = state;
        return *this;
    }
    ScanTableWriter& accessPoint(ScanEntrySpec entry) {
        first_.push_back(std::move(entry));
        return *this;
    }
    ScanTableWriter& adHoc(ScanEntrySpec entry) {
        second_.push_back(std::move(entry));
        return *this;
    }
    // Counts that differ from the number of entries given.
    ScanTableWriter& counts(int first, int second) {
        firstCount_ = first;
        secondCount_ = second;
        return *this;
    }
    // Fills every byte of both blocks with `byte` before the entries are written.
    ScanTableWriter& filler(uint8_t byte) {
        filler_ = byte;
        return *this;
    }

    void writeInto(OidRequest& request) const {
        auto* bytes = reinterpret_cast<uint8_t*>(&request);
        std::memset(bytes + kValue, filler_, sizeof(OidRequest) - kValue);
        bytes[kValue] = state_;
        bytes[kValue + 1] = static_cast<uint8_t>(firstCount_ >= 0 ? firstCount_ : first_.size());
        bytes[kSecondCount] =
            static_cast<uint8_t>(secondCount_ >= 0 ? secondCount_ : second_.size());
        for (size_t i = 0; i < first_.size() && i < 20; ++i) {
            writeEntry(first_[i], bytes + kFirstBlock + i * kEntrySize);
        }
        for (size_t i = 0; i < second_.size() && i < 20; ++i) {
            writeEntry(second_[i], bytes + kSecondBlock + i * kEntrySize);
        }
    }

    std::function<void(OidRequest&)> reply() const {
        ScanTableWriter copy = *this;
        return [copy](OidRequest& request) { copy.writeInto(request); };
    }

private:
    static void writeEntry(const ScanEntrySpec& entry, uint8_t* at) {
        std::memcpy(at + 2, entry.bssid.data(), entry.bssid.size());
        size_t length = std::min<size_t>(entry.ssid.size(), 32);
        at[53] = static_cast<uint8_t>(entry.claimedSsidLength >= 0 ? entry.claimedSsidLength
                                                                   : static_cast<int>(length));
        std::memcpy(at + 54, entry.ssid.data(), length);
        platform::storeLe32(at + 88, entry.phyType);
        at[96] = static_cast<uint8_t>(entry.channel);
        at[99] = entry.privacy ? 1 : 0;
        at[100] = entry.securityKind;
        platform::storeLe32(at + 104, static_cast<uint32_t>(entry.signal));
    }

    uint8_t state_ = 0;
    uint8_t filler_ = 0;
    int firstCount_ = -1;
    int secondCount_ = -1;
    std::vector<ScanEntrySpec> first_;
    std::vector<ScanEntrySpec> second_;
};

}  // namespace testsupport
