/*
 * Reads the General page's state once and delivers it as typed fields, display texts and JSON.
 * readStatusReport finds the connected station, refreshes the page into a panel in memory and
 * learns from that refresh whether the adapter is associated. The raw values come from a separate
 * variable list that readDriverFields fills, and the signal comes from the app's station summary.
 * The association flag has to be set before readDriverFields runs, because it decides whether the
 * network's fields are read at all.
 */
#include "StatusReport.h"

#include <array>

#include "CliSession.h"
#include "CommVarList.h"
#include "FieldPanel.h"
#include "GeneralPageVars.h"
#include "JsonValues.h"
#include "RecordFields.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"
#include "torvane.h"

namespace cli {

namespace {

using nlohmann::json;
using G = CGeneralPageVars;

// Raise the 11 with each added key: one entry too many does not compile, while too large a number
// leaves blank entries at the end.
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
    // Copied before the library is called again, so the name does not depend on how long the
    // returned pointer stays valid.
    std::string name = first;
    // A second registered adapter makes the first one's name a guess, so none is reported.
    if (mivo_get_connection(1) != nullptr) {
        return std::nullopt;
    }
    return name;
}

namespace layout = varlayout;

// The variables the status reads, each on its own so that one refused variable leaves only its
// own fields unknown.
struct StatusVars {
    CCommVar* ssid;
    CCommVar* bssid;
    CCommVar* mode;
    CCommVar* channel;
    CCommVar* phy;
    CCommVar* security;
    CCommVar* powerSave;
    CCommVar* counters;
    CCommVar* hardware;
};

// Braced initialisers run from left to right, so the variables join the list in the order written,
// which has to follow the order of the struct's fields. The SSID needs its formatter because the
// report takes its text from Value(); the channel is decoded from the raw record instead.
StatusVars addStatusVars(CCommVarList& list) {
    return {
        .ssid = list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid),
        .bssid = list.AddBuffer(VAR_GET_BSSID, 0),
        .mode = list.AddBuffer(VAR_GET_NETWORK_MODE, VAR_SET_NETWORK_MODE),
        .channel = list.AddBuffer(VAR_GET_CHANNEL, VAR_SET_CHANNEL, FormatChannelPair),
        .phy = list.AddBuffer(VAR_GET_PHY_TYPE, VAR_SET_PHY_TYPE),
        .security = list.AddBuffer(VAR_GET_SECURITY, VAR_SET_SECURITY),
        .powerSave = list.AddBuffer(VAR_GET_POWER_SAVE, VAR_SET_POWER_SAVE),
        .counters = list.AddBuffer(VAR_COUNTERS, VAR_COUNTERS),
        .hardware = list.AddBuffer(VAR_HW_STATUS, VAR_HW_STATUS),
    };
}

// The settings and counters the adapter has whether or not it is associated.
void readAdapterFields(const StatusVars& vars, StatusReport& report) {
    // Each variable is tested before its record is read, so a refused one leaves its field empty
    // and the next is still tried.
    if (vars.powerSave->IsOk()) {
        report.powerSave =
            powerSaveName(record::loadS32<layout::powersave::kMode>(*vars.powerSave->GetRecord(0)));
    }
    if (vars.counters->IsOk()) {
        const OidRequest& record = *vars.counters->GetRecord(0);
        // The counters are loaded as unsigned 32-bit numbers into int64_t fields, so a count of
        // 4294967295 stays positive and exact.
        report.received = record::loadU32<layout::counters::kReceived>(record);
        report.sent = record::loadU32<layout::counters::kSent>(record);
    }
    if (vars.hardware->IsOk()) {
        // Any nonzero value counts as ready. A refused variable leaves the field empty, which
        // differs from false, "not ready".
        report.radioReady =
            record::loadU32<layout::hwstatus::kReady>(*vars.hardware->GetRecord(0)) != 0;
    }
}

// A mode other than the two known ones comes back empty, so the report says unknown instead of
// naming a wrong mode.
std::optional<std::string> modeOf(const OidRequest& record) {
    switch (record::loadU32<layout::networkmode::kMode>(record)) {
        case layout::networkmode::kInfrastructure:
            return modeName(true);
        case layout::networkmode::kAdHoc:
            return modeName(false);
        default:
            return std::nullopt;
    }
}

// The network's fields, known only while associated.
void readLinkFields(const StatusVars& vars, StatusReport& report) {
    if (vars.ssid->IsOk()) {
        report.ssid = vars.ssid->Value();
    }
    if (vars.bssid->IsOk()) {
        report.bssid = colonMac(
            record::field<layout::mac::kAddress, layout::mac::kLength>(*vars.bssid->GetRecord(0)));
    }
    if (vars.mode->IsOk()) {
        report.mode = modeOf(*vars.mode->GetRecord(0));
    }
    if (vars.channel->IsOk()) {
        // The channel is read as one byte, and the frequency is worked out from it, not asked of
        // the driver. The two are therefore set or empty together as far as the driver's answer
        // goes.
        report.channel = record::loadU8<layout::channel::kNumber>(*vars.channel->GetRecord(0));
        report.frequencyMHz = ChannelFrequencyMhz(*report.channel);
    }
    if (vars.phy->IsOk()) {
        auto type = static_cast<int>(record::loadU32<layout::phy::kType>(*vars.phy->GetRecord(0)));
        report.phy = phyName(type);
        // The maximum rate is filled in only for a type that has a name, so the report does not
        // pair a rate with an unknown type.
        if (report.phy) {
            report.maxRateMbps = phyRateMbps(type);
        }
    }
    if (vars.security->IsOk()) {
        report.security = securityName(static_cast<int>(
            record::loadU32<layout::security::kMode>(*vars.security->GetRecord(0))));
    }
}

// False when the driver answered none of the variables.
bool readDriverFields(CliSession& session, StatusReport& report) {
    // The pointers in vars come from this list, so both stay local and the fields are copied into
    // the report before the function ends.
    CCommVarList list(session.app().Link(), nullptr);
    StatusVars vars = addStatusVars(list);
    list.ReadEach();
    if (!list.Answered()) {
        return false;
    }
    readAdapterFields(vars, report);
    // Reads the flag the caller has already set; with its default of false the network's fields
    // would be skipped.
    if (report.associated) {
        readLinkFields(vars, report);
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
    // Shown alone counts as associated, so with any other outcome the network and signal fields
    // stay empty.
    report.associated = refreshed == PageRefresh::Shown;
    // A driver that answers the page but none of these variables still fails the whole reading; no
    // half-filled report is returned.
    if (!readDriverFields(session, report)) {
        return std::nullopt;
    }
    report.adapter = soleAdapterName();
    if (report.associated) {
        // The station may be missing even while associated, and the three fields it supplies then
        // stay empty.
        if (auto station = session.app().ConnectedStationSummary()) {
            report.signalDbm = station->signalDbm;
            report.linkQualityPercent = SignalQualityPercent(station->signalDbm);
            report.networkRateMbps = phyRateMbps(station->phyType);
        }
    }
    report.text = panelTexts(panel, kTextKeys);
    return report;
}

// Each key is present in every report, whether or not its value is known, so a reader of the JSON
// can rely on a fixed set of names.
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
