#pragma once
// The driver-link library as the process has loaded it.
#include "DriverLibrary.h"

class TorvaneLibrary : public DriverLibrary {
public:
    int connect(const char* adapterName) override;
    int disconnect() override;
    int execOid(OidRequest* request) override;
};
