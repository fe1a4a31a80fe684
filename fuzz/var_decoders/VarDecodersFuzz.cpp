// Every formatter over records filled with whatever a driver might return, and texts of any
// content. The records are allocated to their exact size, so a sanitizer build sees any read
// or write past them; the checks below catch writes outside the value layouts in any build.
//
// Input: formatter selector, phase selector, record count selector, text length, the text, then
// the bytes of the records from the first byte of record 0 on (the rest stays zero).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "AppProfile.h"
#include "CommVar.h"
#include "VarFormatters.h"

namespace {

constexpr VarFormatter kFormatters[] = {
    FormatDriverVersion, FormatFirmwareVersion, FormatNvmVersion,       FormatMacAddress,
    FormatSsid,          FormatMaxRate,         FormatPowerSave,        FormatNumber,
    FormatNetworkMode,   FormatChannelPair,     FormatChannelFrequency, FormatSentCount,
    FormatReceivedCount, FormatWepKey,          FormatSecurity,         FormatHwStatus,
    FormatRegDomain,
};
constexpr size_t kFormatterCount = std::size(kFormatters);
constexpr VarPhase kPhases[] = {VarPhase::PHASE_DECODE, VarPhase::PHASE_ENCODE,
                                VarPhase::PHASE_PREPARE};

// No formatter writes at or past this offset of record 0 (the decoded network name's
// terminator is the furthest write: 9 + 255), nor into any later record.
constexpr size_t kFurthestWrite = 9 + 255 + 1;

class FixedProfile : public AppProfile {
public:
    explicit FixedProfile(uint32_t value) : value_(value) {}
    uint32_t getInt(const std::string&, const std::string&, uint32_t) override { return value_; }
    std::string getString(const std::string&, const std::string&, const std::string& d) override {
        return d;
    }
    std::optional<std::vector<uint8_t>> getBinary(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    bool writeInt(const std::string&, const std::string&, uint32_t) override { return false; }
    bool writeString(const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    bool writeBinary(const std::string&, const std::string&, const std::vector<uint8_t>&) override {
        return false;
    }

private:
    uint32_t value_;
};

struct Input {
    const uint8_t* data;
    size_t size;

    uint8_t take() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
};

void checkUnchangedFrom(const uint8_t* before, const uint8_t* after, size_t from, size_t to) {
    if (from < to && std::memcmp(before + from, after + from, to - from) != 0) {
        std::abort();
    }
}

void runSignal(Input& in) {
    FixedProfile profile(in.take());
    int32_t dbm = 0;
    for (int i = 0; i < 4; ++i) {
        dbm = static_cast<int32_t>(static_cast<uint32_t>(dbm) << 8 | in.take());
    }
    std::string text;
    int percent = FormatSignal(profile, dbm, text);
    if (percent < 0 || percent > 99 || text.empty()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    size_t selector = in.take();
    if (selector % (kFormatterCount + 1) == kFormatterCount) {
        runSignal(in);
        return 0;
    }
    VarFormatter formatter = kFormatters[selector % (kFormatterCount + 1)];
    VarPhase phase = kPhases[in.take() % std::size(kPhases)];
    size_t count = 1 + in.take() % MAX_VAR_RECORDS;
    size_t textLength = std::min<size_t>(in.take(), in.size);
    std::string value(reinterpret_cast<const char*>(in.data), textLength);
    in.data += textLength;
    in.size -= textLength;

    auto records = std::make_unique<OidRequest[]>(count);
    auto* bytes = reinterpret_cast<uint8_t*>(records.get());
    size_t total = count * sizeof(OidRequest);
    std::memcpy(bytes, in.data, std::min(total, in.size));
    auto before = std::make_unique<uint8_t[]>(total);
    std::memcpy(before.get(), bytes, total);

    formatter(std::span<OidRequest>(records.get(), count), value, phase);

    checkUnchangedFrom(before.get(), bytes, kFurthestWrite, total);
    return 0;
}
