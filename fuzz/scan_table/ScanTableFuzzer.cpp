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

#include "DriverVars.h"
#include "ModelTestWorld.h"
#include "RecordFields.h"
#include "ScanTable.h"
#include "StationMngr.h"

namespace {

using Answer = testsupport::ScriptedDriverLibrary::Answer;

// Past the furthest field the model reads (the signal at 104).
constexpr size_t kEntryBytes = 112;
constexpr size_t kMaxStations = 2 * ScanTable::kMaxEntriesPerBlock;
constexpr size_t kMaxNameLength = 32;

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
    std::memset(bytes + record::kValueOffset, 0, sizeof request - record::kValueOffset);
    bytes[ScanTable::kStateOffset] = state;
    bytes[ScanTable::kFirstCountOffset] = first;
    bytes[ScanTable::kSecondCountOffset] = second;
    for (size_t i = 0; i < ScanTable::kMaxEntriesPerBlock; ++i) {
        in.copyTo(bytes + ScanTable::kFirstBlockOffset + i * ScanTable::kEntrySize, kEntryBytes);
    }
    for (size_t i = 0; i < ScanTable::kMaxEntriesPerBlock; ++i) {
        in.copyTo(bytes + ScanTable::kSecondBlockOffset + i * ScanTable::kEntrySize, kEntryBytes);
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
    const uint8_t* firstEntry =
        reinterpret_cast<const uint8_t*>(table.get()) + ScanTable::kFirstBlockOffset;

    // The association is the first entry's access point and channel, or nothing.
    model.driver.answer(VAR_LINK_STATE, Answer::replying([associated](OidRequest& request) {
                            record::bytes(request)[8] = associated ? 1 : 0;
                        }));
    model.driver.answer(VAR_GET_BSSID, Answer::replying([table, firstEntry](OidRequest& request) {
                            std::memcpy(record::bytes(request) + 8, firstEntry + 2, 6);
                        }));
    model.driver.answer(VAR_GET_CHANNEL,
                        Answer::replying([table, firstEntry, associated](OidRequest& request) {
                            record::bytes(request)[8] = associated ? firstEntry[96] : 0;
                        }));
    model.driver.answer(VAR_SCAN_LIST, Answer::replying([table](OidRequest& request) {
                            std::memcpy(record::bytes(request) + 8, record::bytes(*table) + 8,
                                        sizeof request - 8);
                        }));
    model.store.writeInt("", CStationMngr::kViewEntry, flags & 1);

    CStationMngr& stations = *model.app.Stations();
    bool scanning = stations.RefreshStations();
    if (scanning != (state == ScanTable::kStateScanning)) {
        std::abort();
    }
    check(stations);
    stations.RemoveAll();
    // The scripted driver keeps every record it was sent.
    model.driver.sent.clear();
    return 0;
}
