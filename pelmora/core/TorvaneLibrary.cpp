/*
 * Passes each driver-link call to its mivo function and returns the result unchanged.
 */
#include "TorvaneLibrary.h"

int TorvaneLibrary::connect(const char* adapterName) {
    return mivo_connect(adapterName);
}

int TorvaneLibrary::disconnect() {
    return mivo_disconnect();
}

int TorvaneLibrary::execOid(OidRequest* request) {
    return mivo_exec_oid(request);
}
