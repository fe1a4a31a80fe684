/*
 * Checks raw numbers from request records against a fixed list of codes, so that later code can
 * switch on VarCode without meeting a number outside it.
 */
#include "VariableCodes.h"

#include <array>

namespace sim {

namespace {

// A new enumerator must be added here as well, or knownVarCode reports it as unknown.
constexpr std::array kKnownCodes = {
    VarCode::Versions,
    VarCode::GetMacAddress,
    VarCode::SetMacAddress,
    VarCode::GetBssid,
    VarCode::GetSsid,
    VarCode::SetSsid,
    VarCode::GetPhyType,
    VarCode::SetPhyType,
    VarCode::GetPowerSave,
    VarCode::SetPowerSave,
    VarCode::Snr,
    VarCode::ScanList,
    VarCode::StartScan,
    VarCode::GetNetworkMode,
    VarCode::SetNetworkMode,
    VarCode::GetChannel,
    VarCode::SetChannel,
    VarCode::Counters,
    VarCode::ResetCounters,
    VarCode::WepKey,
    VarCode::GetSecurity,
    VarCode::SetSecurity,
    VarCode::GetConnectOption,
    VarCode::SetConnectOption,
    VarCode::HardwareStatus,
    VarCode::LinkState,
    VarCode::ModemRegisterRead,
    VarCode::ModemRegisterWrite,
    VarCode::EepromRead,
    VarCode::EepromWrite,
    VarCode::ModemMessage,
    VarCode::RegulatoryDomain,
};

}  // namespace

// A plain cast would accept any number, since the enum has a fixed underlying type. Here 0x161
// yields Snr and 0x20 yields nullopt.
std::optional<VarCode> knownVarCode(uint32_t raw) {
    for (VarCode code : kKnownCodes) {
        if (static_cast<uint32_t>(code) == raw) {
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace sim
