/*
 * Turns a command and its arguments into the bytes of one generic netlink message; nothing is sent
 * here. The family id goes into every request, so it must be known before an object is made.
 */
#pragma once
// Builds the nl80211 requests the card model sends, with libnl's message functions.
#include <cstdint>

#include "ConnectRequest.h"
#include "NetlinkTransport.h"

namespace nl80211 {

class Nl80211Requests {
public:
    explicit Nl80211Requests(uint16_t family) : family_(family) {}

    Bytes dumpInterfaces() const;
    Bytes getScan(uint32_t ifindex) const;
    // Reads six bytes at `mac`, which must not be null.
    Bytes getStation(uint32_t ifindex, const uint8_t* mac) const;
    Bytes getSurvey(uint32_t ifindex) const;
    Bytes triggerScan(uint32_t ifindex) const;
    Bytes getPowerSave(uint32_t ifindex) const;
    Bytes setPowerSave(uint32_t ifindex, bool enabled) const;
    Bytes getRegulatory() const;
    Bytes setInterfaceType(uint32_t ifindex, uint32_t iftype) const;
    Bytes connect(uint32_t ifindex, const ConnectRequest& request) const;
    Bytes joinIbss(uint32_t ifindex, const ConnectRequest& request) const;
    Bytes disconnect(uint32_t ifindex) const;
    Bytes leaveIbss(uint32_t ifindex) const;

private:
    // An `ifindex` of 0 leaves the interface attribute out.
    Bytes simple(uint8_t command, int flags, uint32_t ifindex) const;

    uint16_t family_;
};

}  // namespace nl80211
