#include "StatusReport.h"

#include <array>

#include "CliSession.h"
#include "CommVarList.h"
#include "DriverVars.h"
#include "FieldPanel.h"
#include "GeneralPageVars.h"
#include "JsonValues.h"
#include "RecordFields.h"
#include "VarFormatters.h"
#include "torvane.h"

namespace cli {

namespace {

using nlohmann::json;
using G = CGeneralPageVars;

constexpr std::array<PageTextKey, 11> kTextKeys = {{
    {G::kSsid, "ssid"},
    {G::kNetworkMode, "networkMode"},
    {G::kChannelFrequency, "channelFrequency"},
    {G::kMaxRate, "maxRate"},
    {G::kSecurity, "security"},
    {G::kPowerSave, "powerSave"},
    {G::kReceived, "received"},
    {G::kSent, "sent"},
    {G::kRadioStatus, "radioStatus"},
    {G::kLinkQuality, "linkQuality"},
    {G::kNetworkRate, "networkRate"},
}};

// The library opens the first registered adapter that answers; with one registered, that is
// the one. With several it does not say which.
std::optional<std::string> soleAdapterName() {
    const char* first = mivo_get_connection(0);
    if (first == nullptr) {
        return std::nullopt;
    }
    std::string name = first;
    if (mivo_get_connection(1) != nullptr) {
        return std::nullopt;
    }
    return name;
}

// The adapter's settings and counters, each field on its own so that one refused variable
// leaves only its own fields unknown.
bool readDriverFields(CliSession& session, StatusReport& report) {
    namespace layout = varlayout;
    CCommVarList list(session.app().Link(), nullptr);
    CCommVar* ssid = list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid);
    CCommVar* bssid = list.AddBuffer(VAR_GET_BSSID, 0);
    CCommVar* mode = list.AddBuffer(VAR_GET_NETWORK_MODE, VAR_SET_NETWORK_MODE);
    CCommVar* channel = list.AddBuffer(VAR_GET_CHANNEL, VAR_SET_CHANNEL, FormatChannelPair);
    CCommVar* phy = list.AddBuffer(VAR_GET_PHY_TYPE, VAR_SET_PHY_TYPE);
    CCommVar* security = list.AddBuffer(VAR_GET_SECURITY, VAR_SET_SECURITY);
    CCommVar* powerSave = list.AddBuffer(VAR_GET_POWER_SAVE, VAR_SET_POWER_SAVE);
    CCommVar* counters = list.AddBuffer(VAR_COUNTERS, VAR_COUNTERS);
    CCommVar* hardware = list.AddBuffer(VAR_HW_STATUS, VAR_HW_STATUS);
    list.ReadEach();
    if (!list.Answered()) {
        return false;
    }
    if (powerSave->IsOk()) {
        report.powerSave =
            powerSaveName(record::loadS32<layout::powersave::kMode>(*powerSave->GetRecord(0)));
    }
    if (counters->IsOk()) {
        const OidRequest& record = *counters->GetRecord(0);
        report.received = record::loadU32<layout::counters::kReceived>(record);
        report.sent = record::loadU32<layout::counters::kSent>(record);
    }
    if (hardware->IsOk()) {
        report.radioReady = record::loadU32<layout::hwstatus::kReady>(*hardware->GetRecord(0)) != 0;
    }
    if (!report.associated) {
        return true;
    }
    if (ssid->IsOk()) {
        report.ssid = ssid->Value();
    }
    if (bssid->IsOk()) {
        report.bssid = colonMac(
            record::field<layout::mac::kAddress, layout::mac::kLength>(*bssid->GetRecord(0)));
    }
    if (mode->IsOk()) {
        switch (record::loadU32<layout::networkmode::kMode>(*mode->GetRecord(0))) {
            case layout::networkmode::kInfrastructure:
                report.mode = modeName(true);
                break;
            case layout::networkmode::kAdHoc:
                report.mode = modeName(false);
                break;
            default:
                break;
        }
    }
    if (channel->IsOk()) {
        report.channel = record::loadU8<layout::channel::kNumber>(*channel->GetRecord(0));
        report.frequencyMHz = ChannelFrequencyMhz(*report.channel);
    }
    if (phy->IsOk()) {
        auto type = static_cast<int>(record::loadU32<layout::phy::kType>(*phy->GetRecord(0)));
        report.phy = phyName(type);
        if (report.phy) {
            report.maxRateMbps = phyRateMbps(type);
        }
    }
    if (security->IsOk()) {
        report.security = securityName(
            static_cast<int>(record::loadU32<layout::security::kMode>(*security->GetRecord(0))));
    }
    return true;
}

}  // namespace

std::span<const PageTextKey> statusTextKeys() {
    return kTextKeys;
}

std::optional<StatusReport> readStatusReport(CliSession& session) {
    session.FindConnectedStation();
    FieldPanel panel(CGeneralPageVars::Fields());
    CGeneralPageVars page(session.app(), panel);
    page.Initialise();
    PageRefresh refreshed = page.Refresh();
    if (refreshed == PageRefresh::DriverFailed) {
        return std::nullopt;
    }
    StatusReport report;
    report.associated = refreshed == PageRefresh::Shown;
    if (!readDriverFields(session, report)) {
        return std::nullopt;
    }
    report.adapter = soleAdapterName();
    if (report.associated) {
        if (auto station = session.app().ConnectedStationSummary()) {
            report.signalDbm = station->signalDbm;
            report.linkQualityPercent = SignalQualityPercent(station->signalDbm);
            report.networkRateMbps = phyRateMbps(station->phyType);
        }
    }
    report.text = panelTexts(panel, kTextKeys);
    return report;
}

json statusJson(const StatusReport& report) {
    return {
        {"schema", kJsonSchema},
        {"adapter", optionalJson(report.adapter)},
        {"associated", report.associated},
        {"ssid", optionalJson(report.ssid)},
        {"bssid", optionalJson(report.bssid)},
        {"mode", optionalJson(report.mode)},
        {"channel", optionalJson(report.channel)},
        {"frequencyMHz", optionalJson(report.frequencyMHz)},
        {"phy", optionalJson(report.phy)},
        {"maxRateMbps", optionalJson(report.maxRateMbps)},
        {"networkRateMbps", optionalJson(report.networkRateMbps)},
        {"security", optionalJson(report.security)},
        {"powerSave", optionalJson(report.powerSave)},
        {"radioReady", optionalJson(report.radioReady)},
        {"signalDbm", optionalJson(report.signalDbm)},
        {"linkQualityPercent", optionalJson(report.linkQualityPercent)},
        {"received", optionalJson(report.received)},
        {"sent", optionalJson(report.sent)},
        {"text", report.text},
    };
}

}  // namespace cli
