#pragma once
// The three calls of the driver-link library that the program makes. The real one calls
// torvane.h; tests script the driver through their own implementation.
#include "torvane.h"

class DriverLibrary {
public:
    virtual ~DriverLibrary() = default;
    // Each returns the library's result code (MIVO_OK on success).
    virtual int connect(const char* adapterName) = 0;
    virtual int disconnect() = 0;
    virtual int execOid(OidRequest* request) = 0;
};
