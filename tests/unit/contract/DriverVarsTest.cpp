// The variable codes: the drivers' own numbers, the same under the program's name and the
// drivers', and nothing else taken for a variable.
#include <gtest/gtest.h>

#include <cstdint>

#include "contract/DriverVars.h"

namespace {

using contract::VarCode;

struct CodeCase {
    uint32_t programName;
    VarCode driverName;
    uint32_t wire;
};

// Written out from the driver's table, so that a changed number in the one list shows here.
const CodeCase kCodes[] = {
    {VAR_VERSIONS, VarCode::Versions, 0x10},
    {VAR_GET_MAC_ADDRESS, VarCode::GetMacAddress, 0x30},
    {VAR_SET_MAC_ADDRESS, VarCode::SetMacAddress, 0x40},
    {VAR_GET_BSSID, VarCode::GetBssid, 0x50},
    {VAR_GET_SSID, VarCode::GetSsid, 0x70},
    {VAR_SET_SSID, VarCode::SetSsid, 0x80},
    {VAR_GET_PHY_TYPE, VarCode::GetPhyType, 0x90},
    {VAR_SET_PHY_TYPE, VarCode::SetPhyType, 0x100},
    {VAR_GET_POWER_SAVE, VarCode::GetPowerSave, 0x120},
    {VAR_SET_POWER_SAVE, VarCode::SetPowerSave, 0x130},
    {VAR_SNR, VarCode::Snr, 0x161},
    {VAR_SCAN_LIST, VarCode::ScanList, 0x190},
    {VAR_START_SCAN, VarCode::StartScan, 0x200},
    {VAR_GET_NETWORK_MODE, VarCode::GetNetworkMode, 0x210},
    {VAR_SET_NETWORK_MODE, VarCode::SetNetworkMode, 0x220},
    {VAR_GET_CHANNEL, VarCode::GetChannel, 0x350},
    {VAR_SET_CHANNEL, VarCode::SetChannel, 0x360},
    {VAR_COUNTERS, VarCode::Counters, 0x370},
    {VAR_RESET_COUNTERS, VarCode::ResetCounters, 0x380},
    {VAR_WEP_KEY, VarCode::WepKey, 0x400},
    {VAR_GET_SECURITY, VarCode::GetSecurity, 0x420},
    {VAR_SET_SECURITY, VarCode::SetSecurity, 0x430},
    {VAR_GET_CONNECT_OPTION, VarCode::GetConnectOption, 0x460},
    {VAR_SET_CONNECT_OPTION, VarCode::SetConnectOption, 0x470},
    {VAR_HW_STATUS, VarCode::HardwareStatus, 0x530},
    {VAR_LINK_STATE, VarCode::LinkState, 0x590},
    {VAR_MODEM_REGISTER_READ, VarCode::ModemRegisterRead, 2416},
    {VAR_MODEM_REGISTER_WRITE, VarCode::ModemRegisterWrite, 2417},
    {VAR_EEPROM_READ, VarCode::EepromRead, 2418},
    {VAR_EEPROM_WRITE, VarCode::EepromWrite, 2419},
    {VAR_MODEM_MESSAGE, VarCode::ModemMessage, 2420},
    {VAR_REG_DOMAIN, VarCode::RegulatoryDomain, 0x891},
};

TEST(DriverVars, EachCodeIsTheDriversNumberUnderBothNamesAndIsKnown) {
    for (const CodeCase& c : kCodes) {
        EXPECT_EQ(c.programName, c.wire) << std::hex << c.wire;
        EXPECT_EQ(static_cast<uint32_t>(c.driverName), c.wire) << std::hex << c.wire;
        EXPECT_EQ(contract::knownVarCode(c.wire), c.driverName) << std::hex << c.wire;
    }
}

TEST(DriverVars, NoOtherNumberIsTakenForAVariable) {
    for (uint32_t raw : {0x0u, 0x11u, 0x60u, 0x160u, 0x892u, 2415u, 2421u, 16u + 0x10000u,
                         0x80000190u, UINT32_MAX}) {
        EXPECT_FALSE(contract::knownVarCode(raw)) << std::hex << raw;
    }
}

}  // namespace
