#pragma once
// Builds the driver's scan table for model tests: entries in the first (access point) and
// second (ad hoc) blocks, the state byte and the counts, which a test may set to anything.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "contract/DriverVars.h"
#include "contract/ScanTable.h"
#include "torvane.h"

namespace testsupport {

struct ScanEntrySpec {
    std::string ssid;
    int channel = 1;
    int signal = -60;
    std::array<uint8_t, 6> bssid{};
    uint32_t phyType = 2;
    bool privacy = false;
    // The security kind byte: 0 not given, 1 open, 2 WEP, 3 WPA, 4 WPA2, 5 WPA3, or any other.
    uint8_t securityKind = 0;
    // Written as the SSID length when set; the SSID bytes are written up to 32 either way.
    int claimedSsidLength = -1;
};

class ScanTableWriter {
public:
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
        namespace list = varlayout::scanlist;
        auto* bytes = reinterpret_cast<uint8_t*>(&request);
        std::memset(bytes + varlayout::kValue, filler_, varlayout::kValueSize);
        bytes[list::kState] = state_;
        bytes[list::kFirstCount] = countByte(firstCount_, first_);
        bytes[list::kSecondCount] = countByte(secondCount_, second_);
        writeBlock(first_, bytes + list::kFirstBlock);
        writeBlock(second_, bytes + list::kSecondBlock);
    }

    std::function<void(OidRequest&)> reply() const {
        ScanTableWriter copy = *this;
        return [copy](OidRequest& request) { copy.writeInto(request); };
    }

private:
    static uint8_t countByte(int count, const std::vector<ScanEntrySpec>& entries) {
        return static_cast<uint8_t>(count >= 0 ? static_cast<size_t>(count) : entries.size());
    }

    static void writeBlock(const std::vector<ScanEntrySpec>& entries, uint8_t* block) {
        namespace list = varlayout::scanlist;
        for (size_t i = 0; i < entries.size() && i < list::kMaxEntriesPerBlock; ++i) {
            contract::ScanTable::WritableEntry at(block + i * list::kEntrySize, list::kEntrySize);
            contract::ScanTable::encodeEntry(entryOf(entries[i]), at);
            if (entries[i].claimedSsidLength >= 0) {
                at[varlayout::scanentry::kSsidLength] =
                    static_cast<uint8_t>(entries[i].claimedSsidLength);
            }
        }
    }

    // The codec writes the kind byte as it is given, a value no reader knows included.
    static contract::ScanEntry entryOf(const ScanEntrySpec& spec) {
        contract::ScanEntry entry;
        entry.bssid = spec.bssid;
        entry.ssid = spec.ssid;
        entry.phyType = spec.phyType;
        entry.channel = static_cast<uint8_t>(spec.channel);
        entry.privacy = spec.privacy;
        entry.security = static_cast<contract::SecurityKind>(spec.securityKind);
        entry.signalDbm = spec.signal;
        return entry;
    }

    uint8_t state_ = 0;
    uint8_t filler_ = 0;
    int firstCount_ = -1;
    int secondCount_ = -1;
    std::vector<ScanEntrySpec> first_;
    std::vector<ScanEntrySpec> second_;
};

}  // namespace testsupport
