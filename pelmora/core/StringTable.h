#pragma once
// The program's string table: the user-facing texts that several parts show by id.
#include <string>

namespace string_id {
constexpr int kProfileConfiguration = 102;
constexpr int kSaveConnectionToProfile = 103;
constexpr int kEditConnectionParameters = 104;
constexpr int kAddToAutoSelection = 109;
constexpr int kDefineSecurityKey = 110;
constexpr int kInvalidProfileName = 111;
constexpr int kInvalidNetworkName = 112;
constexpr int kEnterSecurityParameters = 113;
constexpr int kNotConnected = 114;
constexpr int kDriverConnectError = 115;
constexpr int kNetworkView = 118;
constexpr int kApView = 119;
constexpr int kProfileConnectError = 120;
constexpr int kDeleteProfileQuestion = 121;
constexpr int kStationConnectError = 122;
constexpr int kDisabled = 123;
}  // namespace string_id

namespace StringTable {

// Texts are loaded into a buffer of this many characters, terminator included.
constexpr size_t kLoadBufferLength = 100;

// The text of `id`, cut to fit the load buffer; empty for an id the table does not have.
std::string Load(int id);

}  // namespace StringTable
