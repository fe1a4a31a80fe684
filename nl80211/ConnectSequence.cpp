/*
 * Collects the program's separate connect settings until they can be taken as one request. Mode,
 * SSID, channel and security each mark the sequence as pending, while a key alone does not. Taking
 * the request ends the sequence but keeps the values, so they can still be shown or used again.
 */
#include "ConnectSequence.h"

#include "Frequency.h"

namespace nl80211 {

void ConnectSequence::setMode(bool adHoc) {
    // The mode opens the program's sequence: what a previous one left is not carried on.
    pending_ = true;
    adHoc_ = adHoc;
    keyGiven_ = false;
    securityGiven_ = false;
}

void ConnectSequence::setSsid(std::string ssid) {
    pending_ = true;
    ssid_ = std::move(ssid);
}

void ConnectSequence::setChannel(int channel) {
    pending_ = true;
    channel_ = channel;
}

void ConnectSequence::setSecurity(uint32_t security) {
    pending_ = true;
    wep_ = security == varlayout::security::kWep;
    // A key counts towards completion only if it comes after the security setting, so WEP waits
    // for a new one.
    keyGiven_ = false;
    securityGiven_ = true;
}

void ConnectSequence::setKey(uint8_t index, std::vector<uint8_t> key) {
    // Throws std::out_of_range for an index above 3, before any state changes.
    keys_.keys.at(index) = std::move(key);
    keys_.activeKey = index;
    keyGiven_ = true;
}

ConnectRequest ConnectSequence::take() {
    pending_ = false;
    securityGiven_ = false;
    ConnectRequest request;
    request.adHoc = adHoc_;
    request.ssid = ssid_;
    request.frequency = adHoc_ ? frequencyOfChannel(channel_) : 0;
    request.wep = wep_;
    if (wep_) {
        request.keys = keys_.keys;
        request.activeKey = keys_.activeKey;
    }
    return request;
}

}  // namespace nl80211
