#pragma once
// The 802.11 information elements of a beacon or probe response, read with strict bounds: an
// element that claims more bytes than remain ends the walk, and what came before it is kept.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NetlinkTransport.h"

namespace nl80211 {

struct ParsedElements {
    std::optional<std::string> ssid;  // the SSID element's bytes as sent (hidden: empty or zeros)
    std::vector<uint8_t> rates;    // supported and extended rates, in 500 kb/s, basic bit cleared
    std::optional<int> dsChannel;  // the DS parameter set's channel
    bool rsn = false;
    bool rsnSae = false;  // an RSN element offering SAE
    bool wpa = false;     // the WPA vendor element (00:50:F2 type 1)
    bool htCapabilities = false;
    bool truncated = false;  // the list ended inside an element
};

class InformationElements {
public:
    static constexpr uint8_t kSsid = 0;
    static constexpr uint8_t kSupportedRates = 1;
    static constexpr uint8_t kDsParameterSet = 3;
    static constexpr uint8_t kHtCapabilities = 45;
    static constexpr uint8_t kRsn = 48;
    static constexpr uint8_t kExtendedRates = 50;
    static constexpr uint8_t kVendorSpecific = 221;

    static ParsedElements parse(const uint8_t* data, size_t size);
    static ParsedElements parse(const Bytes& bytes) { return parse(bytes.data(), bytes.size()); }

    // True when an RSN element's body lists the SAE key management suite.
    static bool rsnOffersSae(const uint8_t* body, size_t size);
};

}  // namespace nl80211
