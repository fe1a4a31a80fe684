/*
 * Runs the driver without a card: requests go in as raw records, and the netlink side is played by
 * a scripted transport. A test prepares the rig's public transport, host and clock, then passes a
 * Record to ask, which hands its bytes to the driver and returns them with the answer written in.
 * The driver is built at the first ask or driver() call and kept, so whatever its construction
 * needs must be set up before that. Notices gather in a list, and time moves only when the test
 * changes `now`.
 */
#pragma once
// A card model over a scripted transport, with the request records the program sends.
#include <memory>
#include <string>
#include <vector>

#include "HostFacts.h"
#include "NetlinkMessageKit.h"
#include "Nl80211Card.h"
#include "Nl80211Driver.h"
#include "contract/DriverVars.h"
#include "platform/IoctlFrame.h"
#include "platform/LittleEndian.h"

namespace nltest {

// Both facts start out empty, which stands for not known, until a test fills them. The interface
// name is ignored, so every interface gets the same versions.
class FakeHost : public nl80211::HostFacts {
public:
    std::optional<nl80211::DriverVersions> driverVersions(const std::string&) override {
        return versions;
    }
    std::optional<bool> radioBlocked() override { return blocked; }

    std::optional<nl80211::DriverVersions> versions;
    std::optional<bool> blocked;
};

// One request record of the program's private request.
struct Record {
    // The whole record is zeroed at its full size before the code goes into the first four bytes,
    // so fields a test doesn't set read as 0.
    explicit Record(contract::VarCode code) : bytes(platform::ioctl::kOidRequestSize, 0) {
        platform::storeLe32(bytes.data(), static_cast<uint32_t>(code));
    }
    // Returns the record itself so that several fields can be set in one expression. Offsets count
    // from the start of the record and aren't checked against its size.
    Record& u32(size_t offset, uint32_t value) {
        platform::storeLe32(bytes.data() + offset, value);
        return *this;
    }
    uint32_t u32(size_t offset) const { return platform::loadLe32(bytes.data() + offset); }
    uint8_t* data() { return bytes.data(); }
    contract::OidStatus status() const {
        return static_cast<contract::OidStatus>(u32(varlayout::kStatus));
    }

    std::vector<uint8_t> bytes;
};

class DriverRig {
public:
    explicit DriverRig(nl80211::DriverSettings settings = {}) : settings_(std::move(settings)) {}

    nl80211::Nl80211Driver& driver() {
        if (!driver_) {
            card_ = std::make_unique<nl80211::Nl80211Card>(transport, kFamily);
            nl80211::InterfaceInfo interface;
            interface.ifindex = kIfindex;
            interface.name = "wlan0";
            interface.mac = kCardMac;
            // The two callbacks hold a pointer to this rig, so it must not be moved once the
            // driver exists. The clock reads `now` at each call, so a change takes effect at once.
            driver_ = std::make_unique<nl80211::Nl80211Driver>(
                *card_, host, interface, settings_,
                [this](const std::string& text) { notices.push_back(text); },
                [this] { return now; });
        }
        return *driver_;
    }
    // Works on a copy, so the caller's record stays as it was and can be sent again.
    Record ask(Record record) {
        driver().handleOidRequest(record.data());
        return record;
    }
    Record ask(contract::VarCode code) { return ask(Record(code)); }

    ScriptedTransport transport;
    FakeHost host;
    std::vector<std::string> notices;
    std::chrono::steady_clock::time_point now{};

private:
    nl80211::DriverSettings settings_;
    std::unique_ptr<nl80211::Nl80211Card> card_;
    // Declared last and therefore destroyed first, while the card, the host and the notice list it
    // was given still exist.
    std::unique_ptr<nl80211::Nl80211Driver> driver_;
};

}  // namespace nltest
