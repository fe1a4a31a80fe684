/*
 * Looks up user-facing texts by numeric id in a fixed table built at compile time. The views point
 * at string literals, and Load hands out an owned copy of the text it finds.
 */
#include "StringTable.h"

#include <array>
#include <string_view>

namespace {

struct Entry {
    int id;
    std::string_view text;
};

// The order does not matter to the search, but ids must be unique, because the first match wins.
// The size is stated by hand: one entry too many does not compile, and one too few leaves an entry
// with id 0 and no text.
constexpr std::array<Entry, 16> kEntries = {{
    {string_id::kProfileConfiguration, "Profile Configuration"},
    {string_id::kSaveConnectionToProfile, "Save Connection to Profile"},
    {string_id::kEditConnectionParameters, "Edit Connection Parameters"},
    {string_id::kAddToAutoSelection, "Add to Au&to-Selection"},
    {string_id::kDefineSecurityKey, "Please define at least one complete security key."},
    {string_id::kInvalidProfileName, "Invalid Profile name (1-20 characters)."},
    {string_id::kInvalidNetworkName, "Invalid Network Name (SSID) (1-32 characters)."},
    {string_id::kEnterSecurityParameters, "Enter Security Parameters"},
    {string_id::kNotConnected, "Not Connected"},
    {string_id::kDriverConnectError,
     "An error occured connecting to the driver. Try restarting the application if error "
     "persists."},
    {string_id::kNetworkView, "NetworkView"},
    {string_id::kApView, "AP View"},
    {string_id::kProfileConnectError, "Could not connect to profile. Verify profile parameters."},
    {string_id::kDeleteProfileQuestion, "Do you want to delete the profile ?"},
    {string_id::kStationConnectError, "Could not connect to specified station."},
    {string_id::kDisabled, "Disabled"},
}};

}  // namespace

namespace StringTable {

std::string Load(int id) {
    for (const Entry& entry : kEntries) {
        if (entry.id == id) {
            // At most 99 characters are kept, leaving one for the terminator.
            return std::string(entry.text.substr(0, kLoadBufferLength - 1));
        }
    }
    return {};
}

}  // namespace StringTable
