/*
 * Fills the page in two steps: an exchange on the driver queue collects data without touching a
 * control, then its result writes the texts on the posting thread. Initialise binds the variables
 * and posts their first read; each Refresh asks for the link state first and reads the variables
 * only when the adapter is associated. Both go through one slot, so a refresh posts nothing while
 * an earlier exchange is outstanding. Show turns what was collected into texts and the refresh
 * result.
 */
#include "GeneralPageVars.h"

#include "CommVarList.h"
#include "ControlContainer.h"
#include "PelmoraApp.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "TextConversions.h"
#include "TextDisplay.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"

namespace {

constexpr std::array<PageField, 11> kFields = {{
    {CGeneralPageVars::kSsid, "Connected to (SSID):"},
    {CGeneralPageVars::kNetworkMode, "Network Mode:"},
    {CGeneralPageVars::kChannelFrequency, "Channel / Frequency:"},
    {CGeneralPageVars::kMaxRate, "Max. Network Rate:"},
    {CGeneralPageVars::kSecurity, "Security:"},
    {CGeneralPageVars::kPowerSave, "Power Save:"},
    {CGeneralPageVars::kReceived, "Received:"},
    {CGeneralPageVars::kSent, "Sent:"},
    {CGeneralPageVars::kRadioStatus, "Radio Status:"},
    {CGeneralPageVars::kLinkQuality, "Link Quality:"},
    {CGeneralPageVars::kNetworkRate, "Network Rate:"},
}};

// The ids from the network mode to the sent counter, which the not-connected state empties.
constexpr int kFirstEmptiedId = CGeneralPageVars::kNetworkMode;
constexpr int kLastEmptiedId = CGeneralPageVars::kSent;

// One text drawn from two variables, exchanged as the two records of a single control.
constexpr std::array<VarCodePair, 2> kChannelAndPhy = {{
    {VAR_GET_CHANNEL, VAR_SET_CHANNEL},
    {VAR_GET_PHY_TYPE, VAR_SET_PHY_TYPE},
}};

constexpr int kPhyBRateMbps = 11;
constexpr int kFastPhyRateMbps = 54;

}  // namespace

std::span<const PageField> CGeneralPageVars::Fields() {
    return kFields;
}

// Written by the exchange and read by its result, which share ownership of it. The defaults stand
// if the exchange raises before setting them, so the page then shows no adapter.
struct CGeneralPageVars::Reading {
    LinkState link = LinkState::NoAnswer;
    bool listRead = false;
    bool radioRead = false;
};

CGeneralPageVars::CGeneralPageVars(CPelmoraApp& app, ControlContainer& page)
    : m_app(app), m_page(page), m_slot(app.Queue()) {}

CGeneralPageVars::~CGeneralPageVars() = default;

void CGeneralPageVars::Initialise() {
    if (m_list) {
        return;
    }
    // Deferred, so that adding the controls does not make the window thread wait for the adapter.
    // Shared, because a queued exchange must keep the list alive if the page goes first.
    m_list =
        std::make_shared<CCommVarList>(m_app.Link(), &m_page, CCommVarList::FirstRead::Deferred);
    // ExecAll follows this order and stops at the first failure, so the fields added after a
    // failing one are not read in that pass.
    m_list->AddControl(kSsid, VAR_GET_SSID, VAR_SET_SSID, FormatSsid);
    m_list->AddControl(kNetworkMode, VAR_GET_NETWORK_MODE, VAR_SET_NETWORK_MODE, FormatNetworkMode);
    m_list->AddControlMulti(kChannelFrequency, kChannelAndPhy, FormatChannelFrequency);
    m_list->AddControl(kMaxRate, VAR_GET_PHY_TYPE, VAR_SET_PHY_TYPE, FormatMaxRate);
    m_list->AddControl(kSecurity, VAR_GET_SECURITY, VAR_SET_SECURITY, FormatSecurity);
    m_list->AddControl(kPowerSave, VAR_GET_POWER_SAVE, VAR_SET_POWER_SAVE, FormatPowerSave);
    m_list->AddControl(kReceived, VAR_COUNTERS, VAR_COUNTERS, FormatReceivedCount);
    m_list->AddControl(kSent, VAR_COUNTERS, VAR_COUNTERS, FormatSentCount);
    m_radio = m_list->AddControl(kRadioStatus, VAR_HW_STATUS, VAR_HW_STATUS, FormatHwStatus);
    ShowNotConnected();
    m_slot.Post([list = m_list] { list->ReadEach(); },
                [this] {
                    // Shows all that was answered, then empties the connection fields again; the
                    // radio status is what remains visible.
                    m_list->ShowAnswered();
                    m_radioShown = m_radio->Answered();
                    ShowNotConnected();
                });
}

PageRefresh CGeneralPageVars::Refresh() {
    auto reading = std::make_shared<Reading>();
    // `radio` is a plain pointer into the list, valid here because the task holds `list` too. It
    // is null while the page already shows the radio status, which saves an exchange.
    bool posted = m_slot.Post(
        [&link = m_app.Link(), list = m_list, reading, radio = m_radioShown ? nullptr : m_radio] {
            reading->link = CStationMngr::QueryLinkState(link);
            if (reading->link == LinkState::Associated && list) {
                reading->listRead = list->ExecAll(false, false);
            } else if (reading->link == LinkState::NotAssociated && radio) {
                // The radio status went with the adapter; read it again once it answers.
                radio->DriverRecv(false);
                reading->radioRead = radio->Answered();
            }
        },
        [this, reading] { m_lastRefresh = Show(*reading); });
    // An inline queue has run the result by now, so the slot is free and m_lastRefresh is this
    // call's. With a worker the slot is still busy.
    return posted && !m_slot.Busy() ? m_lastRefresh : PageRefresh::Pending;
}

PageRefresh CGeneralPageVars::Show(const Reading& reading) {
    switch (reading.link) {
        case LinkState::NoAnswer:
            ShowNoAdapter();
            return PageRefresh::NotAssociated;
        case LinkState::NotAssociated:
            if (reading.radioRead) {
                m_radio->ShowValue();
                m_radioShown = true;
            }
            ShowNotConnected();
            return PageRefresh::NotAssociated;
        case LinkState::Associated:
            break;
    }
    // These two texts come from the application's station summary, not from the list; without a
    // summary they keep what they showed.
    if (auto station = m_app.ConnectedStationSummary()) {
        std::string signal;
        FormatSignal(m_app.Preferences(), station->signalDbm, signal);
        SetText(kLinkQuality, signal);
        // PHY type 1 shows 11 Mbps; every other type shows 54 Mbps.
        int rate = station->phyType == static_cast<int>(varlayout::phy::kPhyB) ? kPhyBRateMbps
                                                                               : kFastPhyRateMbps;
        SetText(kNetworkRate, FormatString("%d Mbps", rate));
    }
    // Before Initialise there are no bound variables to show.
    if (!m_list) {
        return PageRefresh::DriverFailed;
    }
    m_list->ShowAnswered();
    if (!m_list->Answered()) {
        // The adapter went away between the link state and the fields.
        ShowNoAdapter();
    } else {
        m_radioShown = true;
    }
    // A variable may fail although the driver answered; the texts then stay and only the returned
    // value tells.
    return reading.listRead ? PageRefresh::Shown : PageRefresh::DriverFailed;
}

void CGeneralPageVars::ShowNotConnected() {
    SetText(kSsid, StringTable::Load(string_id::kNotConnected));
    // The range 1064 to 1071 includes 1069, which is none of the page's fields; SetText skips an
    // id without a control.
    for (int id = kFirstEmptiedId; id <= kLastEmptiedId; ++id) {
        SetText(id, "");
    }
    SetText(kLinkQuality, "");
    SetText(kNetworkRate, "");
}

void CGeneralPageVars::ShowNoAdapter() {
    ShowNotConnected();
    SetText(kRadioStatus, "");
    // Makes the next refresh that finds the adapter answering but not associated read the radio
    // status again.
    m_radioShown = false;
}

void CGeneralPageVars::SetText(int controlId, const std::string& text) {
    if (TextDisplay* control = m_page.findControl(controlId)) {
        control->setText(text);
    }
}
