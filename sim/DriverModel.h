#pragma once
// The driver side of one adapter: what it answers to each request.
#include <cstddef>
#include <cstdint>

namespace sim {

class DriverModel {
public:
    virtual ~DriverModel() = default;

    // Acts on one well-formed OidRequest of the private request (15376 bytes, in place) and
    // writes its status field. Returns false when the driver refuses the whole NDIS request.
    virtual bool handleOidRequest(uint8_t* oidRequest) = 0;

    // Fills the trace buffer with trace words; returns the number of bytes written (at most
    // length), or nothing when the read is refused.
    virtual bool readTrace(uint8_t* buffer, size_t length, size_t& written) = 0;
};

}  // namespace sim
