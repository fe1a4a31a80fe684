// Both threads at once: the poller's worker, on a short period, connects members of the automatic
// selection and reads the connections back from the station set, while the user-interface thread
// runs main ticks that rebuild that set, and uses the statistics and the profiles. Run under
// ThreadSanitizer this shows that the two never touch shared state at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "ModelTestWorld.h"
#include "ProfileMngr.h"
#include "RecordFields.h"
#include "RecordingWindow.h"
#include "ScanTableWriter.h"
#include "StationMngr.h"
#include "StatsPointSink.h"
#include "TestSupport.h"
#include "contract/DriverVars.h"

using testsupport::LockedDriverLibrary;
using testsupport::MemoryProfileStore;
using testsupport::PlainDataProtector;
using testsupport::RecordingMessages;
using testsupport::ScanEntrySpec;
using testsupport::ScanTableWriter;
using testsupport::ScriptedDriverLibrary;
using Answer = testsupport::ScriptedDriverLibrary::Answer;

namespace {

using namespace std::chrono_literals;

constexpr uint8_t kAlphaMac[6] = {0x00, 0x1B, 0x2C, 0x10, 0x00, 0x01};

class CountingSink : public StatsPointSink {
public:
    void AddPoint(int, int, int) override { ++points; }
    std::atomic<int> points{0};
};

void writeMember(MemoryProfileStore& store, int index, const std::string& netName) {
    std::string section = "Profile " + std::to_string(index);
    store.writeString(section, "ProfName", "Member " + std::to_string(index));
    store.writeString(section, "NetName", netName);
    store.writeInt(section, "NetMode", 1);
    store.writeInt(section, "AutoSelect", 1);
    store.writeInt(section, "Priority", static_cast<uint32_t>(index));
}

TEST(AppThreads, PollerAndMainTicksShareStationsProfilesAndStatistics) {
    ScriptedDriverLibrary driver;
    LockedDriverLibrary library{driver};
    MemoryProfileStore store;
    PlainDataProtector protector;
    RecordingMessages messages;
    store.writeInt("", "NumOfProfiles", 2);
    writeMember(store, 0, "Alpha");
    writeMember(store, 1, "Bravo");

    ScanEntrySpec alpha;
    alpha.ssid = "Alpha";
    alpha.channel = 1;
    std::memcpy(alpha.bssid.data(), kAlphaMac, sizeof(kAlphaMac));
    ScanEntrySpec bravo;
    bravo.ssid = "Bravo";
    bravo.channel = 6;
    driver.answer(
        VAR_SCAN_LIST,
        Answer::replying(ScanTableWriter().accessPoint(alpha).accessPoint(bravo).reply()));
    driver.answer(VAR_GET_BSSID, Answer::replying([](OidRequest& request) {
                      std::memcpy(record::bytes(request) + 8, kAlphaMac, sizeof(kAlphaMac));
                  }));
    driver.answer(VAR_GET_CHANNEL,
                  Answer::replying([](OidRequest& request) { record::bytes(request)[16] = 1; }));

    // The adapter reports its link up at every other reading: members are tried while it is
    // down, and the connects read back from the station set while it is up.
    auto linkReadings = std::make_shared<std::atomic<int>>(0);
    driver.answer(VAR_LINK_STATE, Answer::replying([linkReadings](OidRequest& request) {
                      record::bytes(request)[8] = ++*linkReadings % 2 == 0 ? 1 : 0;
                  }));

    // Bravo is refused; every accepted connect of Alpha is read back from the station set.
    std::atomic<int> scanReads{0};
    std::atomic<int> readBacks{0};
    library.setStatusOverride([&](const OidRequest& request) -> std::optional<uint32_t> {
        switch (record::code(request)) {
            case VAR_SCAN_LIST:
                ++scanReads;
                break;
            case VAR_GET_NETWORK_MODE:
                ++readBacks;
                break;
            case VAR_SET_SSID:
                if (record::loadU8<8>(request) == 5 &&
                    std::memcmp(record::bytes(request) + 9, "Bravo", 5) == 0) {
                    return 3u;
                }
                break;
            default:
                break;
        }
        return std::nullopt;
    });

    CPelmoraApp app(CPelmoraApp::Services{
        library, store, protector, messages, {}, CPoll::Timing{2ms, 0ms}, true, true});
    ASSERT_TRUE(app.Start());
    RecordingWindow window;
    CountingSink sink;

    bool busyEnough = testsupport::waitUntil(
        [&] {
            app.OnMainTick(&window);
            app.SetStatsPage(&sink, false);
            app.StatsSnapshot();
            app.SetStatsPage(nullptr, false);
            if (app.TryLockSection(Section::Main)) {
                app.ProfileManager()->FindBySSID("Alpha");
                app.Stations()->GetConnected();
                app.UnlockSection(Section::Main);
            }
            library.inspect([&driver](DriverLibrary&) { driver.sent.clear(); });
            return scanReads >= 30 && readBacks >= 5;
        },
        60s);

    app.Exit();
    EXPECT_TRUE(busyEnough) << scanReads << " scan reads, " << readBacks << " read-backs";
    EXPECT_FALSE(window.refreshes.empty());
}

}  // namespace
