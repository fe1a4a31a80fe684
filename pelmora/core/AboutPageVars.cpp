#include "AboutPageVars.h"

#include <array>

#include "CommVarList.h"
#include "ControlContainer.h"
#include "DriverVars.h"
#include "PelmoraApp.h"
#include "StringTable.h"
#include "TextDisplay.h"
#include "VarFormatters.h"

namespace {

constexpr std::array<PageField, 7> kFields = {{
    {CAboutPageVars::kDeviceName, "Device Name:"},
    {CAboutPageVars::kRegulatoryDomain, "Regulatory Domain:"},
    {CAboutPageVars::kDriverVersion, "Driver Version :"},
    {CAboutPageVars::kFirmwareVersion, "Firmware Version :"},
    {CAboutPageVars::kNvmVersion, "NVM Version:"},
    {CAboutPageVars::kMacAddress, "MAC Address:"},
    {CAboutPageVars::kVersion, "Version :"},
}};

void setText(ControlContainer& page, int controlId, const std::string& text) {
    if (TextDisplay* control = page.findControl(controlId)) {
        control->setText(text);
    }
}

}  // namespace

std::span<const PageField> CAboutPageVars::Fields() {
    return kFields;
}

CAboutPageVars::CAboutPageVars(CPelmoraApp& app, ControlContainer& page)
    : m_app(app), m_page(page) {}

CAboutPageVars::~CAboutPageVars() = default;

void CAboutPageVars::Initialise() {
    if (m_list) {
        return;
    }
    setText(m_page, kDeviceName, kDeviceNameText);
    setText(m_page, kDriverVersion, StringTable::Load(string_id::kNotConnected));
    m_list = std::make_unique<CCommVarList>(m_app.Link(), &m_page);
    m_list->AddControl(kDriverVersion, VAR_VERSIONS, VAR_VERSIONS, FormatDriverVersion);
    m_list->AddControl(kFirmwareVersion, VAR_VERSIONS, VAR_VERSIONS, FormatFirmwareVersion);
    m_list->AddControl(kNvmVersion, VAR_VERSIONS, VAR_VERSIONS, FormatNvmVersion);
    m_list->AddControl(kMacAddress, VAR_GET_MAC_ADDRESS, VAR_SET_MAC_ADDRESS, FormatMacAddress);
    m_list->AddControl(kRegulatoryDomain, VAR_REG_DOMAIN, VAR_REG_DOMAIN, FormatRegDomain);
    Refresh();
    setText(m_page, kVersion, kVersionText);
}

PageRefresh CAboutPageVars::Refresh() {
    if (!m_list) {
        return PageRefresh::DriverFailed;
    }
    return m_list->ExecAll(false, true) ? PageRefresh::Shown : PageRefresh::DriverFailed;
}
