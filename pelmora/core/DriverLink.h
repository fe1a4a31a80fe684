#pragma once
// The application's link to the driver: opened by search, closed at exit, and the one place
// where a library call is guarded so that an exception becomes a failure.
#include <atomic>

#include "DriverLibrary.h"

enum class ExecResult {
    Done,    // the library carried the record to the driver and back
    Failed,  // the library reported a failure; the record is as it was
    Raised,  // the call raised an exception
};

class CDriverLink {
public:
    explicit CDriverLink(DriverLibrary& library);
    CDriverLink(const CDriverLink&) = delete;
    CDriverLink& operator=(const CDriverLink&) = delete;

    // Opens the first adapter that answers; returns the connected flag.
    bool Connect();
    // Closes the link if it is open; always returns false.
    bool Disconnect();
    // True while the link is open: Connect succeeded and Disconnect has not been called since.
    bool IsConnected() const;

    ExecResult ExecOid(OidRequest& request);

private:
    DriverLibrary& m_library;
    // Read by the poller thread and the user-interface thread alike.
    std::atomic<bool> m_connected{false};
};
