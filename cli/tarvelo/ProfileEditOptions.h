#pragma once
// The settings options of `tarvelo profiles add` and `edit` read into the profile editor's
// fields, and the editor's checks of them before anything changes.
#include <cstdio>

#include "CliArgs.h"
#include "ProfileEdits.h"

class CPelmoraApp;
class CProfile;

namespace cli {

// The editor's fields of a profile with the settings given on the command line.
struct ProfileEdits {
    ProfileGeneralEdit general;
    ProfileSecurityEdit security;
    bool keyComplete = false;  // a key read from --wep-key-file is 10 or 26 hex digits
};

// Throws UsageError for a word an option does not take.
ProfileEdits editsFor(const CProfile& profile, const CliArgs& options, FILE* in);
// The editor's checks in its order; the first that fails is told on `err`.
bool checkEdits(const ProfileEdits& edits, FILE* err);
// As the editor's channel list does: a channel given for an ad hoc network must be one the
// adapter's regulatory domain allows for the PHY type (any of 1 to 14 when the domain is
// unknown).
bool checkChannel(CPelmoraApp& app, const ProfileEdits& edits, const CliArgs& options, FILE* err);
// "on" or "off"; a usage error naming `what` otherwise.
bool onOff(const std::string& text, const std::string& what);

}  // namespace cli
