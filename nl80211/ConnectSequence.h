#pragma once
// Gathers the program's connect sets (mode, option, SSID, channel, security, key) into one
// request. The sets arrive one by one; the driver carries the request out once the last set of
// the sequence has come, or when any other request shows that the sequence has ended.
#include <cstdint>
#include <optional>
#include <vector>

#include "ConnectRequest.h"
#include "contract/DriverVars.h"

namespace nl80211 {

class ConnectSequence {
public:
    void setMode(bool adHoc);
    void setSsid(std::string ssid);
    void setChannel(int channel);
    void setSecurity(uint32_t security);
    void setKey(uint8_t index, std::vector<uint8_t> key);

    bool pending() const { return pending_; }
    // True when no further set of the sequence is to be expected.
    bool complete() const { return pending_ && securityGiven_ && (!wep_ || keyGiven_); }
    void cancel() { pending_ = false; }
    // The request to carry out; the sequence is no longer pending.
    ConnectRequest take();

    // What was last asked for, shown while no link reports otherwise.
    bool adHoc() const { return adHoc_; }
    const std::string& ssid() const { return ssid_; }
    int channel() const { return channel_; }
    uint32_t security() const {
        return wep_ ? varlayout::security::kWep : varlayout::security::kDisabled;
    }
    const ConnectRequest& keys() const { return keys_; }

private:
    bool pending_ = false;
    bool adHoc_ = false;
    bool wep_ = false;
    bool keyGiven_ = false;
    bool securityGiven_ = false;
    std::string ssid_;
    int channel_ = 1;
    ConnectRequest keys_;  // only its keys and active key are used
};

}  // namespace nl80211
