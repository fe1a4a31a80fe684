#include "DriverLink.h"

#include <cxxabi.h>

namespace {

constexpr char kSearchAdapter[] = "SEARCH";

// Runs one library call; any exception counts as a failure. Thread cancellation must still
// unwind, so its forced unwind is passed on.
template <typename Call>
ExecResult guardedCall(Call call) {
    try {
        return call() == MIVO_OK ? ExecResult::Done : ExecResult::Failed;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return ExecResult::Raised;
    }
}

}  // namespace

CDriverLink::CDriverLink(DriverLibrary& library) : m_library(library) {}

bool CDriverLink::Connect() {
    bool connected =
        guardedCall([this] { return m_library.connect(kSearchAdapter); }) == ExecResult::Done;
    m_connected = connected;
    return connected;
}

bool CDriverLink::Disconnect() {
    if (m_connected) {
        // Closing cannot fail in a way the program acts on.
        guardedCall([this] { return m_library.disconnect(); });
    }
    m_connected = false;
    return false;
}

bool CDriverLink::IsConnected() const {
    return m_connected;
}

ExecResult CDriverLink::ExecOid(OidRequest& request) {
    return guardedCall([this, &request] { return m_library.execOid(&request); });
}
