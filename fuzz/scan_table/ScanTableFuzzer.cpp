// The driver's scan table turned into stations: the whole model rebuilds its station set from
// a scan list reply laid out from the input, in the access point view and the network view, with
// the associated access point taken from the table or not, and every station is made into a
// profile as the connect and save paths do.
//
// Input: a flags byte (bit 0 network view, bit 1 associated with the first entry), the state
// byte, the two block counts, then the first kEntryBytes of each entry in turn, first block then
// second; what the input does not reach stays zero.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ModelTestWorld.h"
#include "RecordFields.h"
#include "StationMngr.h"
#include "contract/DriverVars.h"

namespace {

using Answer = testsupport::ScriptedDriverLibrary::Answer;
namespace list = varlayout::scanlist;
namespace field = varlayout::scanentry;

// Past the furthest field the model reads (the signal at 104).
constexpr size_t kEntryBytes = 112;
static_assert(field::kSignal + 4 <= kEntryBytes);
constexpr size_t kMaxStations = 2 * list::kMaxEntriesPerBlock;
constexpr size_t kMaxNameLength = field::kMaxSsidLength;

struct Reader {
    const uint8_t* data;
    size_t size;

    uint8_t take() {
        if (size == 0) {
            return 0;
        }
        --size;
        return *data++;
    }
    void copyTo(uint8_t* out, size_t length) {
        size_t n = length < size ? length : size;
        std::memcpy(out, data, n);
        data += n;
        size -= n;
    }
};

testsupport::ModelTestWorld& world() {
    static auto* model = [] {
        auto* made = new testsupport::ModelTestWorld;
        if (!made->app.Start()) {
            std::abort();
        }
        return made;
    }();
    return *model;
}

void layOut(Reader& in, OidRequest& request, uint8_t state, uint8_t first, uint8_t second) {
    auto* bytes = reinterpret_cast<uint8_t*>(&request);
    std::memset(bytes + varlayout::kValue, 0, sizeof request - varlayout::kValue);
    bytes[list::kState] = state;
    bytes[list::kFirstCount] = first;
    bytes[list::kSecondCount] = second;
    for (size_t i = 0; i < list::kMaxEntriesPerBlock; ++i) {
        in.copyTo(bytes + list::kFirstBlock + i * list::kEntrySize, kEntryBytes);
    }
    for (size_t i = 0; i < list::kMaxEntriesPerBlock; ++i) {
        in.copyTo(bytes + list::kSecondBlock + i * list::kEntrySize, kEntryBytes);
    }
}

void check(CStationMngr& stations) {
    if (stations.Stations().size() > kMaxStations) {
        std::abort();
    }
    for (const auto& [key, station] : stations.Stations()) {
        if (station->NetName.size() > kMaxNameLength || station->Key() != key) {
            std::abort();
        }
        auto profile = station->MakeProfileSource();
        if (profile == nullptr) {
            std::abort();
        }
    }
    CStation* connected = stations.GetConnected();
    if (connected != nullptr && stations.Lookup(connected->Key()) != connected) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testsupport::ModelTestWorld& model = world();
    Reader in{data, size};
    uint8_t flags = in.take();
    uint8_t state = in.take();
    uint8_t first = in.take();
    uint8_t second = in.take();
    auto table = std::make_shared<OidRequest>();
    layOut(in, *table, state, first, second);
    bool associated = (flags & 2) != 0;
    const uint8_t* firstEntry = record::bytes(*table) + list::kFirstBlock;

    // The association is the first entry's access point and channel, or nothing.
    model.driver.answer(VAR_LINK_STATE, Answer::replying([associated](OidRequest& request) {
                            record::bytes(request)[varlayout::linkstate::kAssociated] =
                                associated ? 1 : 0;
                        }));
    model.driver.answer(VAR_GET_BSSID, Answer::replying([table, firstEntry](OidRequest& request) {
                            std::memcpy(record::bytes(request) + varlayout::mac::kAddress,
                                        firstEntry + field::kBssid, field::kBssidLength);
                        }));
    model.driver.answer(VAR_GET_CHANNEL,
                        Answer::replying([table, firstEntry, associated](OidRequest& request) {
                            record::bytes(request)[varlayout::channel::kNumber] =
                                associated ? firstEntry[field::kChannel] : 0;
                        }));
    model.driver.answer(VAR_SCAN_LIST, Answer::replying([table](OidRequest& request) {
                            std::memcpy(record::bytes(request) + varlayout::kValue,
                                        record::bytes(*table) + varlayout::kValue,
                                        varlayout::kValueSize);
                        }));
    model.store.writeInt("", CStationMngr::kViewEntry, flags & 1);

    CStationMngr& stations = *model.app.Stations();
    bool scanning = stations.RefreshStations();
    if (scanning != (state == list::kStateScanning)) {
        std::abort();
    }
    check(stations);
    stations.RemoveAll();
    // The scripted driver keeps every record it was sent.
    model.driver.sent.clear();
    return 0;
}
