/*
 * Prints the profile list or one profile's settings, as text or as JSON. listProfiles orders the
 * profiles once and gives the same rows to either output, so the two agree. showProfile builds the
 * JSON object in both cases, and the text output takes its channel and several wordings from it.
 * Keys and the passphrase appear in clear only when showKeys is set; otherwise the text shows a
 * fixed mask and the JSON only whether they are set. The rows are plain pointers into the manager,
 * which must keep its profiles until printing ends.
 */
#include "ProfilesShow.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "ExitStatus.h"
#include "JsonValues.h"
#include "NameTables.h"
#include "OptionWords.h"
#include "Output.h"
#include "ProfileFields.h"
#include "ProfileMngr.h"
#include "ProfileSecurity.h"
#include "Station.h"
#include "VarFormatters.h"
#include "platform/PrintableText.h"

namespace cli {

namespace {

using nlohmann::json;

constexpr int kKeyCount = ProfileFields::kKeyCount;
constexpr int kShortKeyBits = 64;
constexpr int kLongKeyBits = 128;
// One mask for every secret, so its length says nothing about the real one.
constexpr const char* kHiddenKey = "**********";
constexpr const char* kPhyJsonPrefix = "802.11";

// WPA is asked about first, because SecType only separates WEP from no security here. The name
// table is indexed by the value of SecurityOf, so the two must keep the same order.
std::string securityText(const CProfile& profile) {
    if (profile.JoinsWithWpa()) {
        return std::string(ProfileSecurityNames[static_cast<size_t>(SecurityOf(profile))]);
    }
    return profile.SecType != 0 ? "WEP" : "None";
}

// The word of --security for a WPA profile; as before for the others.
json securityJson(const CProfile& profile) {
    if (profile.JoinsWithWpa()) {
        auto word = WordOf(ProfileSecurityWords, static_cast<int>(SecurityOf(profile)));
        // A value without a word becomes null, so the output stays valid JSON.
        return word ? json(std::string(*word)) : json(nullptr);
    }
    return optionalJson(securityName(profile.SecType));
}

// The page's order: the members by priority, then the others.
std::vector<const CProfile*> pageOrder(CProfileMngr& profiles) {
    // One pass over all profiles for each priority from 0 to the member count less one. Members
    // stored with priorities 1 and 0 come out as 0, 1. This counts on the priorities being in that
    // range: a member outside it would be in neither loop. Profiles outside the selection follow
    // in the container's order.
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

// The raw values stand beside "text", which holds the wording of the printed list, so a program
// need not parse that wording.
json listJson(const std::vector<const CProfile*>& ordered) {
    json rows = json::array();
    for (const CProfile* profile : ordered) {
        rows.push_back({{"name", profile->ProfName},
                        {"ssid", profile->NetName},
                        {"mode", modeName(profile->NetMode)},
                        {"security", securityJson(*profile)},
                        {"autoSelect", profile->AutoSelect},
                        {"priority", priorityJson(*profile)},
                        {"text", {{"security", securityText(*profile)}}}});
    }
    return {{"schema", kJsonSchema}, {"profiles", rows}};
}

// Relies on pageOrder putting the members first: the second heading is printed once, at the first
// profile that is not a member.
void printList(const std::vector<const CProfile*>& ordered, FILE* out) {
    std::fprintf(out, "Auto-Selection Profiles\n");
    bool othersStarted = false;
    for (const CProfile* profile : ordered) {
        if (!profile->AutoSelect && !othersStarted) {
            std::fprintf(out, "Additional Profiles\n");
            othersStarted = true;
        }
        std::string place = profile->AutoSelect ? std::to_string(profile->Priority) : "-";
        // The widths are minimums counted in bytes. A longer name is not cut but pushes the rest
        // of its line to the right.
        std::fprintf(out, "  %-3s %-20s %-33s %s\n", place.c_str(),
                     platform::printableText(profile->ProfName).c_str(),
                     platform::printableText(profile->NetName).c_str(),
                     securityText(*profile).c_str());
    }
    // With members only, or no profiles at all, the loop never reached the second heading, so it
    // is printed here and both headings show in every list.
    if (!othersStarted) {
        std::fprintf(out, "Additional Profiles\n");
    }
}

// 0 is automatic and has no entry in the name table, so the others are shifted by one: type 1
// takes entry 0, type 2 entry 1.
std::string powerSaveText(int psType) {
    return psType == 0 ? "auto" : std::string(NameAt(PowerSaveNames, psType - 1));
}

// The profile's PHY mode as the JSON output names it: "802.11b/g" and the like.
std::optional<std::string> phyJsonName(int phyType) {
    std::optional<std::string_view> word = WordOf(PhyTypeWords, phyType);
    return word ? std::optional<std::string>(kPhyJsonPrefix + std::string(*word)) : std::nullopt;
}

// Gives no value for an unknown type, which leaves the caller to decide how its absence is shown.
std::optional<std::string> powerSaveJsonName(int psType) {
    std::optional<std::string_view> word = WordOf(ProfilePowerSaveWords, psType);
    return word ? std::optional<std::string>(*word) : std::nullopt;
}

// The stored length is a code, not a bit count: 0 means 64 bits and anything else 128. An empty
// slot has a length as well.
int keyBits(const CProfile& profile, int index) {
    return profile.SecKeyLen[static_cast<size_t>(index)] == 0 ? kShortKeyBits : kLongKeyBits;
}

// Slots are numbered from 1 for the user, so slot 0 is index 1. Every slot gets an entry, and the
// "key" member is absent, not masked, unless keys were asked for.
json keysJson(const CProfile& profile, bool showKeys) {
    json keys = json::array();
    for (int i = 0; i < kKeyCount; ++i) {
        const std::string& key = profile.SecKey[static_cast<size_t>(i)];
        json entry = {{"index", i + 1}, {"lengthBits", keyBits(profile, i)}, {"set", !key.empty()}};
        if (showKeys) {
            entry["key"] = key;
        }
        keys.push_back(entry);
    }
    return keys;
}

json profileJson(const CProfile& profile, bool showKeys) {
    // The profile stores a position in the channel list of its PHY type, so the number can only be
    // had from both fields together.
    int channel = CStation::PositionToChannel(profile.PhyType, profile.PhyChnl);
    // printProfile reads "mode", "powerSave" and "phy" from here by name; renaming one means
    // changing it there too.
    json texts = {
        {"mode", std::string(NetworkModeNames[profile.NetMode ? 1 : 0])},
        {"powerSave", powerSaveText(profile.PSType)},
        {"phy", profilePhyText(profile.PhyType)},
        {"security", securityText(profile)},
    };
    // The active key is stored from 0 and given from 1: a stored 2 becomes 3. A stored value
    // outside the slots, such as -1, becomes null.
    json shown = {
        {"schema", kJsonSchema},
        {"name", profile.ProfName},
        {"ssid", profile.NetName},
        {"mode", modeName(profile.NetMode)},
        {"powerSave", optionalJson(powerSaveJsonName(profile.PSType))},
        {"phy", optionalJson(phyJsonName(profile.PhyType))},
        {"channel", channel},
        {"frequencyMHz", ChannelFrequencyMhz(channel)},
        {"security", securityJson(profile)},
        {"activeKey", profile.ActiveSecKey >= 0 && profile.ActiveSecKey < kKeyCount
                          ? json(profile.ActiveSecKey + 1)
                          : json(nullptr)},
        {"keys", keysJson(profile, showKeys)},
        {"passphraseSet", !profile.Passphrase.empty()},
        {"autoSelect", profile.AutoSelect},
        {"priority", priorityJson(profile)},
        {"text", texts},
    };
    // Without showKeys the member is left out altogether, and "passphraseSet" alone tells that
    // there is one.
    if (showKeys) {
        shown["passphrase"] = profile.Passphrase;
    }
    return shown;
}

void printKeys(const CProfile& profile, bool showKeys, FILE* out) {
    for (int i = 0; i < kKeyCount; ++i) {
        const std::string& key = profile.SecKey[static_cast<size_t>(i)];
        // Emptiness is tested before showKeys, so the mask appears only for a slot that does hold
        // a key.
        std::string text = key.empty() ? "(none)"
                           : showKeys  ? platform::printableText(key)
                                       : kHiddenKey;
        std::fprintf(out, "Key%d:%s %d bits %s\n", i + 1,
                     profile.ActiveSecKey == i ? " (active)" : "", keyBits(profile, i),
                     text.c_str());
    }
}

// `shown` must be what profileJson made of this same profile, since the lines mix values from
// both.
void printProfile(const CProfile& profile, const json& shown, bool showKeys, FILE* out) {
    // Reading a missing member of a const json object is undefined behaviour in this library, so
    // the names used below must be ones that profileJson writes.
    const json& texts = shown["text"];
    std::fprintf(out, "Name: %s\n", platform::printableText(profile.ProfName).c_str());
    std::fprintf(out, "Network Name (SSID): %s\n",
                 platform::printableText(profile.NetName).c_str());
    std::fprintf(out, "Network Mode: %s\n", texts["mode"].get<std::string>().c_str());
    std::fprintf(out, "Power Save: %s\n", texts["powerSave"].get<std::string>().c_str());
    std::fprintf(out, "Phy Mode: %s\n", texts["phy"].get<std::string>().c_str());
    std::fprintf(out, "Channel: %d\n", shown["channel"].get<int>());
    std::fprintf(out, "Security: %s\n", securityText(profile).c_str());
    printKeys(profile, showKeys, out);
    // The text has a passphrase line only for WPA profiles, while the JSON tells for every profile
    // whether one is set.
    if (profile.JoinsWithWpa()) {
        std::string text = profile.Passphrase.empty() ? "(none)"
                           : showKeys                 ? platform::printableText(profile.Passphrase)
                                                      : kHiddenKey;
        std::fprintf(out, "Passphrase: %s\n", text.c_str());
    }
    if (profile.AutoSelect) {
        std::fprintf(out, "Auto-Selection: member, priority %d\n", profile.Priority);
    } else {
        std::fprintf(out, "Auto-Selection: not a member\n");
    }
}

}  // namespace

// An unknown type still gets a text here, unlike in phyJsonName, which gives no value.
std::string profilePhyText(int phyType) {
    return std::string(WordOf(PhyTypeWords, phyType).value_or(kNotAvailableText));
}

int listProfiles(CProfileMngr& profiles, bool asJson, FILE* out) {
    std::vector<const CProfile*> ordered = pageOrder(profiles);
    if (asJson) {
        printJson(out, listJson(ordered));
    } else {
        printList(ordered, out);
    }
    return kExitOk;
}

int showProfile(const CProfile& profile, bool showKeys, bool asJson, FILE* out) {
    json shown = profileJson(profile, showKeys);
    if (asJson) {
        printJson(out, shown);
    } else {
        printProfile(profile, shown, showKeys, out);
    }
    return kExitOk;
}

}  // namespace cli
