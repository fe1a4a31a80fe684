/*
 * Turns the command-line options for a profile into a complete edit and checks it. editsFor starts
 * from the values the profile holds and lays the given options over them, so an option left out
 * keeps the old value and the profile itself is not touched. Options that make no sense throw a
 * UsageError there. The two checks take the finished edit, print their reason and return false
 * instead: checkEdits judges the edit by itself, checkChannel compares a given channel with what
 * the adapter's regulatory domain allows.
 */
#include "ProfileEditOptions.h"

#include <span>
#include <string>

#include "ChannelList.h"
#include "KeyInput.h"
#include "OptionWords.h"
#include "PelmoraApp.h"
#include "Profile.h"
#include "ProfileEditCheck.h"
#include "ProfileFields.h"
#include "ProfileSecurity.h"
#include "ProfilesShow.h"
#include "Station.h"
#include "platform/SecretMemory.h"

namespace cli {

namespace {

constexpr int kKeyCount = ProfileFields::kKeyCount;
constexpr int kMaxChannel = 255;

// The value of `word` in the table of `option`; a usage error listing its words otherwise.
int optionValue(std::span<const OptionWord> table, const std::string& word,
                const std::string& option) {
    if (std::optional<int> value = ValueOf(table, word)) {
        return *value;
    }
    throw UsageError(option + " takes " + JoinWords(WordsOf(table), " or "));
}

// The profile keeps a position in the channel list; the user names the channel.
int channelPosition(int phyType, const std::string& given) {
    int channel = parseInt(given, 1, kMaxChannel, "--channel");
    int position = CStation::ChannelToPosition(phyType, channel);
    // Converting back shows whether the position really stands for this channel: if 14 came back
    // as another number, the list has no 14 and the option is refused.
    if (CStation::PositionToChannel(phyType, position) != channel) {
        throw UsageError("channel " + std::to_string(channel) +
                         " is not in the channel list of phy " + profilePhyText(phyType));
    }
    return position;
}

ProfileGeneralEdit generalEdit(const CProfile& profile, const CliArgs& options) {
    ProfileGeneralEdit general;
    general.profileName = options.value("name").value_or(profile.ProfName);
    general.netName = options.value("ssid").value_or(profile.NetName);
    general.autoMember = profile.AutoSelect;
    general.psType = profile.PSType;
    general.infrastructure = profile.NetMode;
    general.phyType = profile.PhyType;
    general.phyChnl = profile.PhyChnl;
    if (auto mode = options.value("mode")) {
        // The table yields a number and the edit holds a bool: any value but 0 means
        // infrastructure.
        general.infrastructure = optionValue(NetworkModeWords, *mode, "--mode") != 0;
    }
    if (auto phy = options.value("phy")) {
        general.phyType = optionValue(PhyTypeWords, *phy, "--phy");
    }
    // Must follow --phy: a position has a meaning only within one phy type's list, so with both
    // options given the channel is looked up under the new type.
    if (auto given = options.value("channel")) {
        general.phyChnl = channelPosition(general.phyType, *given);
    }
    if (auto powerSave = options.value("power-save")) {
        general.psType = optionValue(ProfilePowerSaveWords, *powerSave, "--power-save");
    }
    if (auto member = options.value("auto")) {
        general.autoMember = onOff(*member, "--auto");
    }
    return general;
}

void readPassphraseOptions(const CliArgs& options, FILE* in, ProfileSecurityEdit& security) {
    auto file = options.value("passphrase-file");
    if (file) {
        if (security.wpaSecurity == ProfileFields::kWpaNone) {
            throw UsageError("--passphrase-file goes with --security wpa2, wpa3 or wpa2/wpa3");
        }
        std::string text = readPassphraseOption(*file, in);
        // Wiped before the assignment, which may move to a larger buffer and release the old one
        // with the stored passphrase still in it.
        platform::wipeSecret(security.passphrase);
        security.passphrase = text;
        platform::wipeSecret(text);
    }
    // Judges the result, not the option: a profile that already holds a passphrase passes without
    // --passphrase-file, while an empty file fails like a missing option.
    if (security.wpaSecurity != ProfileFields::kWpaNone && security.passphrase.empty()) {
        throw UsageError(
            "a WPA profile needs its passphrase: give --passphrase-file FILE "
            "(- for standard input)");
    }
}

ProfileSecurityEdit securityEdit(const CProfile& profile, const CliArgs& options, FILE* in,
                                 bool& keyComplete) {
    ProfileSecurityEdit security;
    security.secType = profile.SecType;
    security.activeKey = profile.ActiveSecKey;
    security.keys = profile.SecKey;
    security.keyLengths = profile.SecKeyLen;
    security.wpaSecurity = profile.WpaSecurity;
    security.passphrase = profile.Passphrase;
    if (auto type = options.value("security")) {
        auto kind =
            static_cast<ProfileSecurity>(optionValue(ProfileSecurityWords, *type, "--security"));
        // One word settles both fields. This has to precede readPassphraseOptions, which goes by
        // the new wpaSecurity: switching a profile without a passphrase to wpa2 demands one in the
        // same command.
        SplitSecurity(kind, security.secType, security.wpaSecurity);
    }
    readPassphraseOptions(options, in, security);
    // Users count keys from 1 and readKeyOptions subtracts one, so --key-index 3 fills keys[2] and
    // makes it the active key; the other slots keep the profile's keys. Text that is not a proper
    // key does not throw here but clears keyComplete, for checkEdits to act on.
    if (auto key = readKeyOptions(options.intValue("key-index", 1, kKeyCount),
                                  options.value("wep-key-file"), in, keyComplete)) {
        auto index = static_cast<size_t>(key->index);
        security.keys[index] = key->digits;
        security.keyLengths[index] = key->lengthCode;
        security.activeKey = key->index;
    }
    return security;
}

}  // namespace

// The match is exact, so "On" or "yes" is refused; `what` names the option in the message.
bool onOff(const std::string& text, const std::string& what) {
    if (text == "on") {
        return true;
    }
    if (text == "off") {
        return false;
    }
    throw UsageError(what + " takes on or off");
}

ProfileEdits editsFor(const CProfile& profile, const CliArgs& options, FILE* in) {
    ProfileEdits edits;
    edits.general = generalEdit(profile, options);
    edits.security = securityEdit(profile, options, in, edits.keyComplete);
    return edits;
}

bool checkEdits(const ProfileEdits& edits, FILE* err) {
    ProfileEditFault fault = CProfileEditCheck::Edit(edits.general, edits.security);
    // A WEP key read from a file must also be all hexadecimal digits.
    if (fault == ProfileEditFault::None && edits.security.secType == CProfileEditCheck::kWep &&
        !edits.keyComplete) {
        // The length code cannot reveal this: readKeyOptions gives 12 digits code 0, the same as
        // 10, and only keyComplete tells them apart. With a security type other than WEP an
        // incomplete key does not stop the edit.
        fault = ProfileEditFault::KeyLength;
    }
    if (fault == ProfileEditFault::None) {
        return true;
    }
    std::fprintf(err, "tarvelo: %s\n", CProfileEditCheck::Message(fault, edits.security).c_str());
    return false;
}

bool checkChannel(CPelmoraApp& app, const ProfileEdits& edits, const CliArgs& options, FILE* err) {
    auto given = options.value("channel");
    if (!given) {
        // Without --channel the adapter is not asked, and a channel kept from the profile passes
        // unchecked here.
        return true;
    }
    int channel = parseInt(*given, 1, kMaxChannel, "--channel");
    // Uses the edited phy type, so --phy and --channel are judged together. channelPosition has
    // already matched the channel to that type's list; this adds the adapter's domain.
    CChannelList allowed(edits.general.phyType, CChannelList::QueryRegDomain(app.Link()));
    if (allowed.Contains(channel)) {
        return true;
    }
    std::string choices;
    for (const ChannelEntry& entry : allowed.Entries()) {
        // The space goes before each entry but the first: 1, 6 and 11 become "1 6 11".
        choices += (choices.empty() ? "" : " ") + std::to_string(entry.channel);
    }
    std::fprintf(err,
                 "tarvelo: channel %d is not allowed by the adapter's regulatory domain for phy "
                 "%s; choose one of %s\n",
                 channel, profilePhyText(edits.general.phyType).c_str(), choices.c_str());
    return false;
}

}  // namespace cli
