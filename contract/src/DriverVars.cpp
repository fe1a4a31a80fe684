/*
 * Ties the record layout to the ioctl frame at compile time and accepts a raw number as a variable
 * code only when the variable list contains it.
 */
#include "contract/DriverVars.h"

#include <array>

#include "platform/IoctlFrame.h"

static_assert(varlayout::kRecordSize == platform::ioctl::kOidRequestSize);
static_assert(varlayout::kValue == platform::ioctl::kOidRequestDataOffset);
static_assert(static_cast<uint32_t>(contract::OidStatus::Accepted) ==
              platform::ioctl::kStatusAccepted);

namespace contract {
namespace {

// Expanded from the shared list, so knownVarCode recognises a variable added there.
constexpr std::array kKnownCodes = {
#define TARVELO_VAR_KNOWN(name, driverName, code) VarCode::driverName,
    TARVELO_DRIVER_VARIABLES(TARVELO_VAR_KNOWN)
#undef TARVELO_VAR_KNOWN
};

}  // namespace

std::optional<VarCode> knownVarCode(uint32_t raw) {
    for (VarCode code : kKnownCodes) {
        if (static_cast<uint32_t>(code) == raw) {
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace contract
