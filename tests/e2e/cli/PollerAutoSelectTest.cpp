// The poller's automatic selection against the simulated adapter: the worker ticks on a shorter
// period (still longer than a third of the adapter's association time, since an accepted member
// holds the selection for three ticks), the main ticks rebuild the stations, and the first
// member the adapter accepts ends up associated; a member the adapter refuses is passed over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "AutoSelectPause.h"
#include "CommVarList.h"
#include "MainWindowPort.h"
#include "MemoryProfileStore.h"
#include "ModelTestWorld.h"
#include "PelmoraApp.h"
#include "PlainDataProtector.h"
#include "ProfileActions.h"
#include "ProfileMngr.h"
#include "StationMngr.h"
#include "TestSupport.h"
#include "TorvaneLibrary.h"
#include "VarFormatters.h"
#include "contract/DriverVars.h"
#include "torvane.h"

using namespace std::chrono_literals;

namespace {

class IdleWindow : public MainWindowPort {
public:
    void RefreshPages(bool) override {}
    bool IsSiteWindowVisible() override { return false; }
    void RefreshSiteWindow() override {}
    void SetTrayTip(const std::string& text) override { tip = text; }
    std::string tip;
};

void writeMember(testsupport::MemoryProfileStore& store, int index, const std::string& netName,
                 const std::string& wepKey) {
    std::string section = "Profile " + std::to_string(index);
    store.writeString(section, "ProfName", "Member " + std::to_string(index));
    store.writeString(section, "NetName", netName);
    store.writeInt(section, "NetMode", 1);
    if (!wepKey.empty()) {
        store.writeInt(section, "SecType", 1);
        store.writeInt(section, "ActiveSecKey", 0);
        store.writeString(section, "Sec Key 0", wepKey);
    }
    store.writeInt(section, "AutoSelect", 1);
    store.writeInt(section, "Priority", static_cast<uint32_t>(index));
}

TEST(PollerAutoSelect, ConnectsTheFirstMemberTheAdapterAccepts) {
    testsupport::TempDir adapters;
    ::setenv("W32N50_ADAPTERS", adapters.path().c_str(), 1);
    testsupport::SimProcess sim(adapters.path(), {}, {"TarveloSim0"});
    ASSERT_TRUE(sim.ready());
    // The adapter refuses every WEP key: the WEP member's connect fails at its last variable.
    ASSERT_EQ(testsupport::sendControlLine(adapters.file("TarveloSim0.ctl"), "status 0x400 3")
                  .rfind("ok", 0),
              0u);
    mivo_disconnect();

    testsupport::MemoryProfileStore store;
    store.writeInt("", "NumOfProfiles", 2);
    writeMember(store, 0, "Quayside", "1A2B3C4D5E");
    writeMember(store, 1, "Harbour", "");
    TorvaneLibrary library;
    testsupport::PlainDataProtector protector;
    testsupport::RecordingMessages messages;
    CPelmoraApp app(CPelmoraApp::Services{
        library, store, protector, messages, {}, CPoll::Timing{500ms, 0ms}, true, true});
    ASSERT_TRUE(app.Start());
    IdleWindow window;

    std::string current;
    bool associated = testsupport::waitUntil(
        [&] {
            app.OnMainTick(&window);
            if (!app.TryLockSection(Section::Main)) {
                return false;
            }
            CProfile* profile = app.ProfileManager()->GetCurrent();
            current = profile != nullptr ? profile->NetName : "";
            std::string ssid;
            CCommVarList list(app.Link(), nullptr);
            list.AddBuffer(VAR_GET_SSID, VAR_SET_SSID, FormatSsid, &ssid);
            bool up = app.IsLinkUp() && list.ExecAll(false, false) && ssid == "Harbour";
            app.UnlockSection(Section::Main);
            return up && current == "Harbour";
        },
        40s);

    app.Exit();
    EXPECT_TRUE(associated) << "current profile: " << current << ", tip: " << window.tip;
    EXPECT_TRUE(messages.texts().empty());
    mivo_disconnect();
}

// A user's disconnect pauses the selection: the poller's ticks try no member while the pause
// is stored, try one again once it ends, and a connect from the Profiles page ends it.
TEST(PollerAutoSelect, ADisconnectPausesTheSelectionUntilTheNextConnect) {
    testsupport::TempDir adapters;
    ::setenv("W32N50_ADAPTERS", adapters.path().c_str(), 1);
    testsupport::SimProcess sim(adapters.path(), {}, {"TarveloSim0"});
    ASSERT_TRUE(sim.ready());
    mivo_disconnect();

    testsupport::MemoryProfileStore store;
    store.writeInt("", "NumOfProfiles", 1);
    writeMember(store, 0, "Harbour", "");
    TorvaneLibrary library;
    testsupport::PlainDataProtector protector;
    testsupport::RecordingMessages messages;
    CPelmoraApp app(CPelmoraApp::Services{
        library, store, protector, messages, {}, CPoll::Timing{}, false, false});
    ASSERT_TRUE(app.Start());
    CPoll& poll = *app.Poller();
    poll.Begin();
    auto ticksTryAMember = [&] {
        for (int tick = 0; tick < 2 * CPoll::kAutoConnectEveryTicks; ++tick) {
            poll.Tick();
            if (app.m_connectCountdown != CPoll::kCountdownIdle) {
                return true;
            }
        }
        return false;
    };

    ASSERT_TRUE(CAutoSelectPause::Disconnect(app));
    EXPECT_TRUE(CAutoSelectPause::IsPaused(store));
    EXPECT_FALSE(ticksTryAMember());

    CAutoSelectPause::Resume(store);
    EXPECT_TRUE(ticksTryAMember());

    ASSERT_TRUE(CAutoSelectPause::Disconnect(app));
    EXPECT_TRUE(CProfileActions(app).Connect("Member 0"));
    EXPECT_FALSE(CAutoSelectPause::IsPaused(store));

    app.Exit();
    EXPECT_TRUE(messages.texts().empty());
    mivo_disconnect();
}

}  // namespace
