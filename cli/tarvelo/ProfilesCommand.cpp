#include "ProfilesCommand.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "ChannelList.h"
#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "JsonValues.h"
#include "KeyInput.h"
#include "NameTables.h"
#include "Output.h"
#include "ProfileActions.h"
#include "ProfileMngr.h"
#include "Station.h"
#include "StringTable.h"
#include "VarFormatters.h"
#include "platform/PrintableText.h"

namespace cli {

namespace {

using nlohmann::json;

constexpr int kKeyCount = 4;
constexpr int kPhyA = 0;
constexpr int kPhyBG = 1;
constexpr int kPhyG = 2;
constexpr int kWep = 1;
constexpr int kMaxChannel = 255;
constexpr int kShortKeyBits = 64;
constexpr int kLongKeyBits = 128;
constexpr const char* kHiddenKey = "**********";

const std::set<std::string> kOperations = {"list",      "show", "add",  "edit", "remove",
                                           "duplicate", "up",   "down", "auto"};

const std::set<std::string> kSettingOptions = {
    "name",       "ssid",     "mode",      "phy",          "channel",
    "power-save", "security", "key-index", "wep-key-file", "auto"};

std::string securityText(const CProfile& profile) {
    return profile.SecType != 0 ? "WEP" : "None";
}

// The page's order: the members by priority, then the others.
std::vector<const CProfile*> pageOrder(CProfileMngr& profiles) {
    std::vector<const CProfile*> ordered;
    for (int priority = 0; priority < profiles.GetAutoCount(); ++priority) {
        for (const auto& [name, profile] : profiles.Profiles()) {
            if (profile->AutoSelect && profile->Priority == priority) {
                ordered.push_back(profile.get());
            }
        }
    }
    for (const auto& [name, profile] : profiles.Profiles()) {
        if (!profile->AutoSelect) {
            ordered.push_back(profile.get());
        }
    }
    return ordered;
}

// The place in the automatic selection; null for a profile outside it.
json priorityJson(const CProfile& profile) {
    return profile.AutoSelect ? json(profile.Priority) : json(nullptr);
}

int listProfiles(CProfileMngr& profiles, bool asJson, FILE* out) {
    std::vector<const CProfile*> ordered = pageOrder(profiles);
    if (asJson) {
        json rows = json::array();
        for (const CProfile* profile : ordered) {
            rows.push_back({{"name", profile->ProfName},
                            {"ssid", profile->NetName},
                            {"mode", modeName(profile->NetMode)},
                            {"security", optionalJson(securityName(profile->SecType))},
                            {"autoSelect", profile->AutoSelect},
                            {"priority", priorityJson(*profile)},
                            {"text", {{"security", securityText(*profile)}}}});
        }
        printJson(out, {{"schema", kJsonSchema}, {"profiles", rows}});
        return kExitOk;
    }
    std::fprintf(out, "Auto-Selection Profiles\n");
    bool othersStarted = false;
    for (const CProfile* profile : ordered) {
        if (!profile->AutoSelect && !othersStarted) {
            std::fprintf(out, "Additional Profiles\n");
            othersStarted = true;
        }
        std::string place = profile->AutoSelect ? std::to_string(profile->Priority) : "-";
        std::fprintf(out, "  %-3s %-20s %-33s %s\n", place.c_str(),
                     platform::printableText(profile->ProfName).c_str(),
                     platform::printableText(profile->NetName).c_str(),
                     securityText(*profile).c_str());
    }
    if (!othersStarted) {
        std::fprintf(out, "Additional Profiles\n");
    }
    return kExitOk;
}

std::string phyText(int phyType) {
    switch (phyType) {
        case kPhyA:
            return "a";
        case kPhyBG:
            return "b/g";
        case kPhyG:
            return "g";
        default:
            return std::string(kNotAvailableText);
    }
}

std::string powerSaveText(int psType) {
    return psType == 0 ? "auto" : std::string(NameAt(PowerSaveNames, psType - 1));
}

// The profile's PHY mode as the JSON output names it.
std::optional<std::string> phyJsonName(int phyType) {
    switch (phyType) {
        case kPhyA:
            return "802.11a";
        case kPhyBG:
            return "802.11b/g";
        case kPhyG:
            return "802.11g";
        default:
            return std::nullopt;
    }
}

std::optional<std::string> powerSaveJsonName(int psType) {
    return psType == 0 ? std::optional<std::string>("auto") : powerSaveName(psType - 1);
}

int showProfile(const CProfile& profile, bool showKeys, bool asJson, FILE* out) {
    int channel = CStation::PositionToChannel(profile.PhyType, profile.PhyChnl);
    json keys = json::array();
    for (int i = 0; i < kKeyCount; ++i) {
        const std::string& key = profile.SecKey[static_cast<size_t>(i)];
        json entry = {{"index", i + 1},
                      {"lengthBits", profile.SecKeyLen[static_cast<size_t>(i)] == 0 ? kShortKeyBits
                                                                                    : kLongKeyBits},
                      {"set", !key.empty()}};
        if (showKeys) {
            entry["key"] = key;
        }
        keys.push_back(entry);
    }
    json texts = {
        {"mode", std::string(NetworkModeNames[profile.NetMode ? 1 : 0])},
        {"powerSave", powerSaveText(profile.PSType)},
        {"phy", phyText(profile.PhyType)},
        {"security", securityText(profile)},
    };
    json shown = {
        {"schema", kJsonSchema},
        {"name", profile.ProfName},
        {"ssid", profile.NetName},
        {"mode", modeName(profile.NetMode)},
        {"powerSave", optionalJson(powerSaveJsonName(profile.PSType))},
        {"phy", optionalJson(phyJsonName(profile.PhyType))},
        {"channel", channel},
        {"frequencyMHz", ChannelFrequencyMhz(channel)},
        {"security", optionalJson(securityName(profile.SecType))},
        {"activeKey", profile.ActiveSecKey >= 0 && profile.ActiveSecKey < kKeyCount
                          ? json(profile.ActiveSecKey + 1)
                          : json(nullptr)},
        {"keys", keys},
        {"autoSelect", profile.AutoSelect},
        {"priority", priorityJson(profile)},
        {"text", texts},
    };
    if (asJson) {
        printJson(out, shown);
        return kExitOk;
    }
    std::fprintf(out, "Name: %s\n", platform::printableText(profile.ProfName).c_str());
    std::fprintf(out, "Network Name (SSID): %s\n",
                 platform::printableText(profile.NetName).c_str());
    std::fprintf(out, "Network Mode: %s\n", texts["mode"].get<std::string>().c_str());
    std::fprintf(out, "Power Save: %s\n", texts["powerSave"].get<std::string>().c_str());
    std::fprintf(out, "Phy Mode: %s\n", texts["phy"].get<std::string>().c_str());
    std::fprintf(out, "Channel: %d\n", channel);
    std::fprintf(out, "Security: %s\n", securityText(profile).c_str());
    for (int i = 0; i < kKeyCount; ++i) {
        const std::string& key = profile.SecKey[static_cast<size_t>(i)];
        std::string text = key.empty() ? "(none)"
                           : showKeys  ? platform::printableText(key)
                                       : kHiddenKey;
        std::fprintf(out, "Key%d:%s %d bits %s\n", i + 1,
                     profile.ActiveSecKey == i ? " (active)" : "",
                     profile.SecKeyLen[static_cast<size_t>(i)] == 0 ? kShortKeyBits : kLongKeyBits,
                     text.c_str());
    }
    if (profile.AutoSelect) {
        std::fprintf(out, "Auto-Selection: member, priority %d\n", profile.Priority);
    } else {
        std::fprintf(out, "Auto-Selection: not a member\n");
    }
    return kExitOk;
}

bool onOff(const std::string& text, const std::string& what) {
    if (text == "on") {
        return true;
    }
    if (text == "off") {
        return false;
    }
    throw UsageError(what + " takes on or off");
}

// The editor's fields of `profile` with the settings given on the command line.
struct Edits {
    ProfileGeneralEdit general;
    ProfileSecurityEdit security;
};

Edits editsFor(const CProfile& profile, const CliArgs& options, FILE* in, bool& keyComplete) {
    Edits edits;
    ProfileGeneralEdit& general = edits.general;
    general.profileName = options.value("name").value_or(profile.ProfName);
    general.netName = options.value("ssid").value_or(profile.NetName);
    general.autoMember = profile.AutoSelect;
    general.psType = profile.PSType;
    general.infrastructure = profile.NetMode;
    general.phyType = profile.PhyType;
    general.phyChnl = profile.PhyChnl;
    if (auto mode = options.value("mode")) {
        if (*mode != "infrastructure" && *mode != "ad-hoc") {
            throw UsageError("--mode takes infrastructure or ad-hoc");
        }
        general.infrastructure = *mode == "infrastructure";
    }
    if (auto phy = options.value("phy")) {
        if (*phy == "a") {
            general.phyType = kPhyA;
        } else if (*phy == "b/g") {
            general.phyType = kPhyBG;
        } else if (*phy == "g") {
            general.phyType = kPhyG;
        } else {
            throw UsageError("--phy takes b/g, g or a");
        }
    }
    // The profile keeps a position in the channel list; the user names the channel.
    if (auto given = options.value("channel")) {
        int channel = parseInt(*given, 1, kMaxChannel, "--channel");
        general.phyChnl = CStation::ChannelToPosition(general.phyType, channel);
        if (CStation::PositionToChannel(general.phyType, general.phyChnl) != channel) {
            throw UsageError("channel " + std::to_string(channel) +
                             " is not in the channel list of phy " + phyText(general.phyType));
        }
    }
    if (auto powerSave = options.value("power-save")) {
        if (*powerSave == "auto") {
            general.psType = 0;
        } else if (*powerSave == "max-performance") {
            general.psType = 1;
        } else if (*powerSave == "good-performance") {
            general.psType = 2;
        } else if (*powerSave == "max-power-save") {
            general.psType = 3;
        } else {
            throw UsageError(
                "--power-save takes auto, max-performance, good-performance or max-power-save");
        }
    }
    if (auto member = options.value("auto")) {
        general.autoMember = onOff(*member, "--auto");
    }

    ProfileSecurityEdit& security = edits.security;
    security.secType = profile.SecType;
    security.activeKey = profile.ActiveSecKey;
    security.keys = profile.SecKey;
    security.keyLengths = profile.SecKeyLen;
    if (auto type = options.value("security")) {
        if (*type != "none" && *type != "wep") {
            throw UsageError("--security takes none or wep");
        }
        security.secType = *type == "wep" ? kWep : 0;
    }
    keyComplete = true;
    if (auto key = readKeyOptions(options.intValue("key-index", 1, kKeyCount),
                                  options.value("wep-key-file"), in, keyComplete)) {
        auto index = static_cast<size_t>(key->index);
        security.keys[index] = key->digits;
        security.keyLengths[index] = key->lengthCode;
        security.activeKey = key->index;
    }
    return edits;
}

// The editor's checks in its order, before anything changes: the name (111), the network name
// (112), a complete active key for WEP (110).
bool checkEdits(const Edits& edits, bool keyComplete, FILE* err) {
    int failed = 0;
    const ProfileGeneralEdit& general = edits.general;
    const ProfileSecurityEdit& security = edits.security;
    if (!CProfileActions::IsValidProfileName(general.profileName)) {
        failed = string_id::kInvalidProfileName;
    } else if (!CProfileActions::IsValidNetName(general.netName)) {
        failed = string_id::kInvalidNetworkName;
    } else if (security.secType == kWep) {
        bool activeComplete = keyComplete && security.activeKey >= 0 &&
                              security.activeKey < kKeyCount &&
                              CProfileActions::IsKeyComplete(
                                  security.keys[static_cast<size_t>(security.activeKey)],
                                  security.keyLengths[static_cast<size_t>(security.activeKey)]);
        if (!activeComplete) {
            failed = string_id::kDefineSecurityKey;
        }
    }
    if (failed != 0) {
        std::fprintf(err, "tarvelo: %s\n", StringTable::Load(failed).c_str());
        return false;
    }
    return true;
}

// As the editor's channel list does: a channel given for an ad hoc network must be one the
// adapter's regulatory domain allows for the PHY type (any of 1 to 14 when the domain is unknown).
bool checkChannel(CPelmoraApp& app, const Edits& edits, const CliArgs& options, FILE* err) {
    auto given = options.value("channel");
    if (!given) {
        return true;
    }
    int channel = parseInt(*given, 1, kMaxChannel, "--channel");
    CChannelList allowed(edits.general.phyType, CChannelList::QueryRegDomain(app.Link()));
    if (allowed.Contains(channel)) {
        return true;
    }
    std::string choices;
    for (const ChannelEntry& entry : allowed.Entries()) {
        choices += (choices.empty() ? "" : " ") + std::to_string(entry.channel);
    }
    std::fprintf(err,
                 "tarvelo: channel %d is not allowed by the adapter's regulatory domain for phy "
                 "%s; choose one of %s\n",
                 channel, phyText(edits.general.phyType).c_str(), choices.c_str());
    return false;
}

// The operations put their confirmation ("Added profile X") in `done`: it is printed only once
// the change is known to be saved, since a failed save must not read as a success.
int addProfile(CPelmoraApp& app, const CliArgs& options, FILE* in, std::string& done, FILE* err) {
    if (!options.value("name") || !options.value("ssid")) {
        throw UsageError("a new profile needs --name and --ssid");
    }
    CProfileActions actions(app);
    CProfileMngr& profiles = *app.ProfileManager();
    CProfile defaults(app.Profiles());
    defaults.Priority = ProfileFields::kNotMember;
    bool keyComplete = true;
    Edits edits = editsFor(defaults, options, in, keyComplete);
    if (!checkEdits(edits, keyComplete, err) || !checkChannel(app, edits, options, err)) {
        return kExitUsage;
    }
    std::string name = actions.NewProfile();
    if (name.empty()) {
        return kExitFailure;
    }
    if (!actions.ApplyGeneral(name, edits.general) ||
        !actions.ApplySecurity(name, edits.security)) {
        actions.FinishNewProfile(name, true);
        return kExitUsage;
    }
    actions.FinishNewProfile(name, false);
    const CProfile* added = profiles.FindProfile(name);
    done = "Added profile " + (added != nullptr ? added->ProfName : std::string()) + "\n";
    return kExitOk;
}

int editProfile(CPelmoraApp& app, const std::string& name, const CliArgs& options, FILE* in,
                std::string& done, FILE* err) {
    CProfile* profile = app.ProfileManager()->FindProfile(name);
    if (profile == nullptr) {
        std::fprintf(err, "tarvelo: no profile named %s\n", platform::printableText(name).c_str());
        return kExitUsage;
    }
    bool keyComplete = true;
    Edits edits = editsFor(*profile, options, in, keyComplete);
    if (!checkEdits(edits, keyComplete, err) || !checkChannel(app, edits, options, err)) {
        return kExitUsage;
    }
    bool wasMember = profile->AutoSelect;
    int oldPriority = profile->Priority;
    CProfileActions actions(app);
    std::string current = name;
    if (!actions.ApplyGeneral(current, edits.general) ||
        !actions.ApplySecurity(current, edits.security)) {
        return kExitUsage;
    }
    actions.FinishEdit(current, wasMember, oldPriority);
    done = "Saved profile " + current + "\n";
    return kExitOk;
}

int runOperation(CPelmoraApp& app, const std::string& operation, const CliArgs& options, FILE* in,
                 FILE* out, std::string& done, FILE* err) {
    CProfileMngr& profiles = *app.ProfileManager();
    CProfileActions actions(app);
    if (operation == "add") {
        options.expectPositional(1, 1);
        return addProfile(app, options, in, done, err);
    }
    options.expectPositional(2, operation == "auto" ? 3 : 2);
    const std::string& name = options.positional()[1];
    if (operation == "edit") {
        return editProfile(app, name, options, in, done, err);
    }
    CProfile* profile = profiles.FindProfile(name);
    if (profile == nullptr) {
        std::fprintf(err, "tarvelo: no profile named %s\n", platform::printableText(name).c_str());
        return kExitUsage;
    }
    if (operation == "show") {
        return showProfile(*profile, options.has("show-keys"), options.has("json"), out);
    }
    if (operation == "remove") {
        actions.Delete(name);
        return kExitOk;
    }
    if (operation == "duplicate") {
        std::string copy = actions.Duplicate(name);
        if (copy.empty()) {
            return kExitFailure;
        }
        actions.FinishNewProfile(copy, false);
        done = "Added profile " + copy + "\n";
        return kExitOk;
    }
    if (operation == "up" || operation == "down") {
        if (!profile->AutoSelect) {
            std::fprintf(err, "tarvelo: %s is not in the automatic selection\n",
                         platform::printableText(name).c_str());
            return kExitUsage;
        }
        if (operation == "up") {
            actions.MoveUp(name);
        } else {
            actions.MoveDown(name);
        }
        return kExitOk;
    }
    if (operation == "auto") {
        if (options.positional().size() == 3) {
            actions.SetAutoSelect(name, onOff(options.positional()[2], "auto"));
        } else {
            actions.ToggleAutoSelect(name);
        }
        return kExitOk;
    }
    throw UsageError("unknown profiles operation '" + operation + "'");
}

}  // namespace

int runProfilesCommand(const std::vector<std::string>& args, FILE* in, FILE* out, FILE* err) {
    std::set<std::string> flags = {"json", "show-keys"};
    CliArgs options(args, flags, kSettingOptions);
    std::string operation = options.positional().empty() ? "list" : options.positional()[0];
    if (kOperations.count(operation) == 0) {
        throw UsageError("unknown profiles operation '" + operation + "'");
    }
    if (operation == "list") {
        options.expectPositional(0, 1);
    }
    bool reading = operation == "list" || operation == "show";
    std::optional<CliSession> session;
    if (!openSession(session, {.ownsProfiles = !reading}, err, false)) {
        return kExitFailure;
    }
    CliSession::MainSection main(session->app());
    if (operation == "list") {
        return listProfiles(*session->app().ProfileManager(), options.has("json"), out);
    }
    std::string done;
    auto operate = [&] {
        return runOperation(session->app(), operation, options, in, out, done, err);
    };
    // A change is made on the profiles as stored now, by pelmora or another command included.
    int status = reading ? operate() : session->ChangeProfiles(operate);
    if (session->saveFailed()) {
        return status == kExitOk ? kExitFailure : status;
    }
    std::fputs(done.c_str(), out);
    return status;
}

}  // namespace cli
