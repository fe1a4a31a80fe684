/*
 * Gathers the device's details in two ways: as values from driver records and as the texts of the
 * About page. readAboutReport refreshes the page into a FieldPanel, has readDriverFields query
 * three variables through a list of its own, and last collects the panel's texts under the names
 * in kTextKeys. A driver failure in either pass gives no report, while one variable that is not ok
 * only leaves its own fields unset.
 */
#include "AboutReport.h"

#include <array>

#include "AboutPageVars.h"
#include "CliSession.h"
#include "CommVarList.h"
#include "FieldPanel.h"
#include "JsonValues.h"
#include "RecordFields.h"
#include "TextConversions.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"

namespace cli {

namespace {

using nlohmann::json;
using A = CAboutPageVars;

constexpr std::array<PageTextKey, 7> kTextKeys = {{
    {A::kDeviceName, "deviceName"},
    {A::kRegulatoryDomain, "regulatoryDomain"},
    {A::kDriverVersion, "driverVersion"},
    {A::kFirmwareVersion, "firmwareVersion"},
    {A::kNvmVersion, "nvmVersion"},
    {A::kMacAddress, "macAddress"},
    {A::kVersion, "version"},
}};

constexpr uint32_t kHighWordShift = 16;
constexpr uint32_t kLowWordMask = 0xFFFF;

void takeVersions(const OidRequest& r, AboutReport& report) {
    namespace v = varlayout::versions;
    using record::loadU32;
    report.driverVersion =
        FormatString("%u.%u.%u.%u", loadU32<v::kDriverA>(r), loadU32<v::kDriverB>(r),
                     loadU32<v::kDriverC>(r), loadU32<v::kDriverD>(r));
    uint32_t first = loadU32<v::kFirmwareFirst>(r);
    uint32_t second = loadU32<v::kFirmwareSecond>(r);
    report.firmwareVersion =
        FormatString("%u.%u.%u.%u", first >> kHighWordShift, first & kLowWordMask,
                     second >> kHighWordShift, second & kLowWordMask);
    report.nvmVersion =
        FormatString("%u.%u", loadU32<v::kNvmFirstPart>(r), loadU32<v::kNvmSecondPart>(r));
}

bool readDriverFields(CliSession& session, AboutReport& report) {
    CCommVarList list(session.app().Link(), nullptr);
    CCommVar* versions = list.AddBuffer(VAR_VERSIONS, VAR_VERSIONS);
    CCommVar* mac = list.AddBuffer(VAR_GET_MAC_ADDRESS, VAR_SET_MAC_ADDRESS);
    // Never a set: the record holds no domain code before the query.
    CCommVar* domain = list.AddBuffer(VAR_REG_DOMAIN, VAR_REG_DOMAIN, FormatRegDomain);
    list.ReadEach();
    // Judges the query as a whole; the IsOk tests below then decide for each variable, so one that
    // fails does not cost the others their values.
    if (!list.Answered()) {
        return false;
    }
    if (versions->IsOk()) {
        takeVersions(*versions->GetRecord(0), report);
    }
    if (mac->IsOk()) {
        report.macAddress = colonMac(
            record::field<varlayout::mac::kAddress, varlayout::mac::kLength>(*mac->GetRecord(0)));
    }
    // Code and text are set together, which lets aboutJson decide on the code alone.
    if (domain->IsOk()) {
        report.regulatoryDomainCode =
            record::loadU32<varlayout::regdomain::kCode>(*domain->GetRecord(0));
        report.regulatoryDomainText = domain->Value();
    }
    return true;
}

}  // namespace

std::span<const PageTextKey> aboutTextKeys() {
    return kTextKeys;
}

std::optional<AboutReport> readAboutReport(CliSession& session) {
    FieldPanel panel(CAboutPageVars::Fields());
    CAboutPageVars page(session.app(), panel);
    page.Initialise();
    // Only DriverFailed ends the report; any other outcome of the refresh goes on to the driver
    // fields.
    if (page.Refresh() == PageRefresh::DriverFailed) {
        return std::nullopt;
    }
    AboutReport report;
    // These two are constants of the page class, not driver answers, so they are plain strings and
    // not optional.
    report.deviceName = CAboutPageVars::kDeviceNameText;
    report.version = CAboutPageVars::kVersionText;
    if (!readDriverFields(session, report)) {
        return std::nullopt;
    }
    report.text = panelTexts(panel, kTextKeys);
    return report;
}

json aboutJson(const AboutReport& report) {
    // Stays null when no code was read, so the key is present in the output either way.
    json domain = nullptr;
    if (report.regulatoryDomainCode) {
        domain = {{"code", *report.regulatoryDomainCode},
                  {"text", optionalJson(report.regulatoryDomainText)}};
    }
    return {
        {"schema", kJsonSchema},
        {"deviceName", report.deviceName},
        {"regulatoryDomain", domain},
        {"driverVersion", optionalJson(report.driverVersion)},
        {"firmwareVersion", optionalJson(report.firmwareVersion)},
        {"nvmVersion", optionalJson(report.nvmVersion)},
        {"macAddress", optionalJson(report.macAddress)},
        {"version", report.version},
        {"text", report.text},
    };
}

}  // namespace cli
