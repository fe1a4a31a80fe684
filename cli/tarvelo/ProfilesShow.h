#pragma once
// `tarvelo profiles` and `tarvelo profiles show NAME`: the Profiles page's list and one
// profile's settings, as text or as JSON.
#include <cstdio>
#include <string>

class CProfile;
class CProfileMngr;

namespace cli {

int listProfiles(CProfileMngr& profiles, bool asJson, FILE* out);
int showProfile(const CProfile& profile, bool showKeys, bool asJson, FILE* out);
// "a", "b/g" or "g" for a profile's PHY type; "N/A" outside them.
std::string profilePhyText(int phyType);

}  // namespace cli
