/*
 * Walks a list of id, length and body elements and gathers the few facts the driver uses into one
 * result. The walk checks that a body fits before passing it on, so the element handler only has
 * to check the lengths its own fields need. The RSN body has nested counted lists, which get their
 * own bounds checks.
 */
#include "InformationElements.h"

namespace nl80211 {
namespace {

constexpr uint8_t kBasicRateBit = 0x80;
constexpr uint8_t kIeeeOui[3] = {0x00, 0x0F, 0xAC};
constexpr uint8_t kMicrosoftOui[3] = {0x00, 0x50, 0xF2};
constexpr uint8_t kWpaVendorType = 1;
constexpr uint8_t kAkmSae = 8;
constexpr size_t kRsnVersionBytes = 2;
constexpr size_t kSuiteBytes = 4;
constexpr size_t kCountBytes = 2;

bool isOui(const uint8_t* bytes, const uint8_t (&oui)[3]) {
    return bytes[0] == oui[0] && bytes[1] == oui[1] && bytes[2] == oui[2];
}

// Steps over a suite count and its suites; false when the body ends first.
bool skipSuiteList(const uint8_t* body, size_t size, size_t& offset, size_t& count) {
    // Needs an offset no greater than size, or the unsigned subtraction would wrap.
    if (size - offset < kCountBytes) {
        return false;
    }
    count = static_cast<size_t>(body[offset] | body[offset + 1] << 8);
    offset += kCountBytes;
    // Dividing the remaining bytes avoids multiplying an unchecked count. The offset now stands at
    // the first suite, and the caller steps over the suites.
    return count <= (size - offset) / kSuiteBytes;
}

void takeElement(uint8_t id, const uint8_t* body, size_t length, ParsedElements& parsed) {
    switch (id) {
        case InformationElements::kSsid:
            // The first SSID element wins, even an empty one.
            if (!parsed.ssid) {
                parsed.ssid = std::string(reinterpret_cast<const char*>(body), length);
            }
            break;
        case InformationElements::kSupportedRates:
        case InformationElements::kExtendedRates:
            for (size_t i = 0; i < length; ++i) {
                // A rate byte of 0x82 becomes 2, which is 1 Mb/s.
                parsed.rates.push_back(body[i] & static_cast<uint8_t>(~kBasicRateBit));
            }
            break;
        case InformationElements::kDsParameterSet:
            if (length >= 1) {
                parsed.dsChannel = body[0];
            }
            break;
        case InformationElements::kHtCapabilities:
            parsed.htCapabilities = true;
            break;
        case InformationElements::kRsn:
            parsed.rsn = true;
            // Once one RSN element offers SAE, a later one cannot withdraw it.
            parsed.rsnSae = parsed.rsnSae || InformationElements::rsnOffersSae(body, length);
            break;
        case InformationElements::kVendorSpecific:
            // The length test comes first because the vendor bytes and the type take four bytes.
            if (length >= 4 && isOui(body, kMicrosoftOui) && body[3] == kWpaVendorType) {
                parsed.wpa = true;
            }
            break;
        default:
            break;
    }
}

}  // namespace

bool InformationElements::rsnOffersSae(const uint8_t* body, size_t size) {
    size_t offset = kRsnVersionBytes + kSuiteBytes;  // version, group cipher
    if (size < offset) {
        return false;
    }
    size_t count = 0;
    if (!skipSuiteList(body, size, offset, count)) {
        return false;
    }
    offset += count * kSuiteBytes;  // pairwise ciphers
    if (!skipSuiteList(body, size, offset, count)) {
        return false;
    }
    // The count was checked against the body, so all four bytes of each suite can be read.
    for (size_t i = 0; i < count; ++i, offset += kSuiteBytes) {
        if (isOui(body + offset, kIeeeOui) && body[offset + 3] == kAkmSae) {
            return true;
        }
    }
    return false;
}

ParsedElements InformationElements::parse(const uint8_t* data, size_t size) {
    ParsedElements parsed;
    size_t offset = 0;
    while (offset < size) {
        if (size - offset < 2) {
            parsed.truncated = true;
            break;
        }
        uint8_t id = data[offset];
        size_t length = data[offset + 1];
        offset += 2;
        // Compared with what remains after the two header bytes; a zero length passes and gives an
        // empty body.
        if (length > size - offset) {
            parsed.truncated = true;
            break;
        }
        takeElement(id, data + offset, length, parsed);
        offset += length;
    }
    return parsed;
}

}  // namespace nl80211
