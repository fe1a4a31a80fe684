/*
 * Binds the About page's driver fields to driver variables and fills them by jobs posted to the
 * driver queue. The jobs only exchange records; their completion, ShowRead, writes the texts to
 * the page. Initialise must come first, since it creates the list that Refresh and ShowRead work
 * on. The device name and the utility's version are constants and are not touched by later reads.
 */
#include "AboutPageVars.h"

#include <array>

#include "CommVarList.h"
#include "ControlContainer.h"
#include "PelmoraApp.h"
#include "StringTable.h"
#include "TextDisplay.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"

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
    : m_app(app), m_page(page), m_slot(app.Queue()) {}

CAboutPageVars::~CAboutPageVars() = default;

void CAboutPageVars::Initialise() {
    if (m_list) {
        return;
    }
    setText(m_page, kDeviceName, kDeviceNameText);
    setText(m_page, kDriverVersion, StringTable::Load(string_id::kNotConnected));
    // Deferred keeps AddControl from querying the driver while the fields are bound; the posted
    // jobs do the reading.
    m_list =
        std::make_shared<CCommVarList>(m_app.Link(), &m_page, CCommVarList::FirstRead::Deferred);
    // Three fields use VAR_VERSIONS, but each has a variable and record of its own, so one pass of
    // ReadEach queries it three times.
    m_list->AddControl(kDriverVersion, VAR_VERSIONS, VAR_VERSIONS, FormatDriverVersion);
    m_list->AddControl(kFirmwareVersion, VAR_VERSIONS, VAR_VERSIONS, FormatFirmwareVersion);
    m_list->AddControl(kNvmVersion, VAR_VERSIONS, VAR_VERSIONS, FormatNvmVersion);
    m_list->AddControl(kMacAddress, VAR_GET_MAC_ADDRESS, VAR_SET_MAC_ADDRESS, FormatMacAddress);
    m_list->AddControl(kRegulatoryDomain, VAR_REG_DOMAIN, VAR_REG_DOMAIN, FormatRegDomain);
    // Each field is read on its own first, whatever the others give.
    m_slot.Post([list = m_list] { list->ReadEach(); }, [this] { ShowRead(); });
    Refresh();
    setText(m_page, kVersion, kVersionText);
}

// The order matters: one unanswered exchange is enough to replace the texts just shown with the
// not-connected ones.
void CAboutPageVars::ShowRead() {
    m_list->ShowAnswered();
    if (!m_list->Answered()) {
        ShowNotConnected();
    }
}

PageRefresh CAboutPageVars::Refresh() {
    if (!m_list) {
        return PageRefresh::DriverFailed;
    }
    // Shared by both lambdas, since the completion may run after Refresh has returned.
    auto read = std::make_shared<bool>(false);
    bool posted = m_slot.Post([list = m_list, read] { *read = list->ExecAll(false, false); },
                              [this, read] {
                                  ShowRead();
                                  m_lastRefresh =
                                      *read ? PageRefresh::Shown : PageRefresh::DriverFailed;
                              });
    // m_lastRefresh is given only when the slot took the job and is already idle again; a refused
    // post gives Pending too.
    return posted && !m_slot.Busy() ? m_lastRefresh : PageRefresh::Pending;
}

void CAboutPageVars::ShowNotConnected() {
    setText(m_page, kDriverVersion, StringTable::Load(string_id::kNotConnected));
    for (int id : {kFirmwareVersion, kNvmVersion, kMacAddress, kRegulatoryDomain}) {
        setText(m_page, id, "");
    }
}
