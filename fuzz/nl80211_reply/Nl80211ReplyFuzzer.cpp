// nl80211 reply decoding: the input is one netlink message as the kernel (or a recording) might
// send it. It is decoded as it comes, and again with its length field made true so the
// attribute walk is reached whatever the input claims.
#include <cstdint>
#include <cstring>

#include "BssDescription.h"
#include "Nl80211Replies.h"

namespace {

void decodeAll(const nl80211::Bytes& message) {
    nl80211::Nl80211Replies::interface(message);
    if (auto bss = nl80211::Nl80211Replies::bss(message)) {
        nl80211::BssDescription::scanEntry(*bss);
    }
    nl80211::Nl80211Replies::station(message);
    nl80211::Nl80211Replies::survey(message);
    nl80211::Nl80211Replies::regulatoryCountry(message);
    nl80211::Nl80211Replies::powerSaveEnabled(message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nl80211::Bytes message(data, data + size);
    decodeAll(message);
    if (size >= 4) {
        uint32_t length = static_cast<uint32_t>(size);
        std::memcpy(message.data(), &length, sizeof(length));
        decodeAll(message);
    }
    return 0;
}
