// The nl80211 recording file a replay reads, and the replay answering a few requests from it.
#include <linux/netlink.h>

#include <cstdint>
#include <string_view>

#include "NetlinkRecording.h"
#include "Nl80211Requests.h"
#include "ReplayTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto load = nl80211::NetlinkRecording::parse(
        std::string_view(reinterpret_cast<const char*>(data), size));
    if (!load.recording) {
        return 0;
    }
    nl80211::ReplayTransport replay(std::move(*load.recording));
    nl80211::Nl80211Requests requests(replay.familyId().value_or(NLMSG_MIN_TYPE));
    replay.exchange(requests.dumpInterfaces());
    replay.exchange(requests.triggerScan(1));
    replay.exchange(requests.getScan(1));
    replay.exchange(requests.connect(1, {}));
    replay.exchange(requests.dumpInterfaces());
    return 0;
}
