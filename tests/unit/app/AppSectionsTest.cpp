// The two sections and the main tick: a busy main section makes the tick do nothing, a gate held
// elsewhere fails the try at once, another thread never waits for the main section, and the tick
// answers the poller's refresh requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "ModelTestWorld.h"
#include "RecordFields.h"
#include "RecordingWindow.h"
#include "ScanTableWriter.h"
#include "StationMngr.h"
#include "TestSupport.h"
#include "contract/DriverVars.h"
#include "platform/NamedLock.h"

using testsupport::ModelTestWorld;
using testsupport::ScanEntrySpec;
using testsupport::ScanTableWriter;
using Answer = testsupport::ScriptedDriverLibrary::Answer;

namespace {

class AppSectionsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.app.Start()); }
    void scanState(uint8_t state) {
        ScanEntrySpec spec;
        spec.ssid = "Harbour";
        spec.channel = 6;
        world.driver.answer(
            VAR_SCAN_LIST,
            Answer::replying(ScanTableWriter().scanning(state).accessPoint(spec).reply()));
    }
    bool tryOnOtherThread(Section section) {
        bool taken = false;
        std::thread([&] {
            taken = world.app.TryLockSection(section);
            if (taken) {
                world.app.UnlockSection(section);
            }
        }).join();
        return taken;
    }

    ModelTestWorld world;
    RecordingWindow window;
};

TEST_F(AppSectionsTest, MainSectionIsNotReenteredByTheUserInterfaceThread) {
    ASSERT_TRUE(world.app.TryLockSection(Section::Main));
    EXPECT_FALSE(world.app.TryLockSection(Section::Main));
    EXPECT_FALSE(tryOnOtherThread(Section::Main));
    world.app.UnlockSection(Section::Main);

    EXPECT_TRUE(world.app.TryLockSection(Section::Main));
    world.app.UnlockSection(Section::Main);
    EXPECT_TRUE(tryOnOtherThread(Section::Main));
}

TEST_F(AppSectionsTest, StatisticsSectionIsReentrantForItsOwner) {
    ASSERT_TRUE(world.app.TryLockSection(Section::Statistics));
    EXPECT_TRUE(world.app.TryLockSection(Section::Statistics));
    world.app.UnlockSection(Section::Statistics);
    world.app.UnlockSection(Section::Statistics);
    EXPECT_TRUE(tryOnOtherThread(Section::Statistics));
}

TEST_F(AppSectionsTest, AGateHeldElsewhereFailsTheTryAtOnce) {
    platform::NamedLock gate(CPelmoraApp::kMainGateName);
    std::thread holder;
    std::mutex release;
    release.lock();
    std::atomic<bool> held{false};
    holder = std::thread([&] {
        gate.lock();
        held = true;
        release.lock();
        gate.unlock();
        release.unlock();
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return held.load(); }));

    EXPECT_FALSE(world.app.TryLockSection(Section::Main));
    release.unlock();
    holder.join();

    ASSERT_TRUE(world.app.TryLockSection(Section::Main));
    world.app.UnlockSection(Section::Main);
}

TEST_F(AppSectionsTest, PlainTickRefreshesTheActivePageOnly) {
    world.app.OnMainTick(&window);
    EXPECT_EQ(window.refreshes, (std::vector<bool>{false}));
    EXPECT_EQ(window.siteRefreshes, 0);
}

TEST_F(AppSectionsTest, TickDoesNothingWhileTheMainSectionIsBusy) {
    world.app.m_refreshPending = true;
    ASSERT_TRUE(world.app.TryLockSection(Section::Main));
    world.app.OnMainTick(&window);
    world.app.UnlockSection(Section::Main);

    EXPECT_TRUE(window.refreshes.empty());
    EXPECT_TRUE(world.app.m_refreshPending);
}

TEST_F(AppSectionsTest, RefreshRequestRebuildsStationsUntilTheScanEnds) {
    window.siteVisible = true;
    world.app.m_scanning = true;
    scanState(1);
    world.app.m_refreshPending = true;

    world.app.OnMainTick(&window);

    EXPECT_FALSE(world.app.m_refreshPending);
    EXPECT_TRUE(world.app.m_scanning);
    EXPECT_EQ(window.refreshes, (std::vector<bool>{true}));
    EXPECT_EQ(window.siteRefreshes, 1);
    EXPECT_NE(world.app.Stations()->Lookup("Harbour;6"), nullptr);

    scanState(0);
    world.app.m_refreshPending = true;
    world.app.OnMainTick(&window);
    EXPECT_FALSE(world.app.m_scanning);

    window.siteVisible = false;
    world.app.m_refreshPending = true;
    world.app.OnMainTick(&window);
    EXPECT_EQ(window.siteRefreshes, 2);
}

TEST_F(AppSectionsTest, TrayTipReachesTheWindowOnItsOwnThreadOnce) {
    std::thread poller([this] {
        CStation station(world.app.Profiles(), world.app.Link(), nullptr, nullptr, 0);
        station.NetName = "Harbour";
        world.app.UpdateTrayTip(station);
    });
    poller.join();

    world.app.OnMainTick(&window);
    world.app.OnMainTick(&window);

    EXPECT_EQ(window.tips, (std::vector<std::string>{"Tarvelo Utility\nConnected to:\nHarbour"}));
}

void linkState(testsupport::ScriptedDriverLibrary& driver, uint8_t associated) {
    driver.answer(VAR_LINK_STATE, Answer::replying([associated](OidRequest& request) {
                      record::bytes(request)[8] = associated;
                  }));
}

int scansStarted(testsupport::ScriptedDriverLibrary& driver) {
    return static_cast<int>(std::count_if(
        driver.sent.begin(), driver.sent.end(),
        [](const auto& request) { return record::code(*request) == VAR_START_SCAN; }));
}

TEST_F(AppSectionsTest, AnAssociationTheScanDidNotHearGetsOneScanOnly) {
    scanState(0);
    linkState(world.driver, 1);  // associated, but with no access point of the table
    for (int tick = 0; tick < 3; ++tick) {
        world.app.m_refreshPending = true;
        world.app.OnMainTick(&window);
    }
    EXPECT_EQ(scansStarted(world.driver), 1);
}

TEST_F(AppSectionsTest, AfterAConnectTheStationsAreReadAtEveryTickUntilTheAssociationShows) {
    scanState(0);
    linkState(world.driver, 0);
    world.app.WatchForAssociation();
    world.app.m_refreshPending = true;
    world.app.OnMainTick(&window);
    EXPECT_TRUE(world.app.m_refreshPending);

    // The adapter joined "Harbour" on channel 6, the access point of the table.
    linkState(world.driver, 1);
    world.driver.answer(VAR_GET_CHANNEL, Answer::replying([](OidRequest& request) {
                            record::bytes(request)[16] = 6;
                        }));
    world.app.OnMainTick(&window);
    ASSERT_NE(world.app.Stations()->GetConnected(), nullptr);
    EXPECT_FALSE(world.app.m_refreshPending);
    EXPECT_EQ(window.refreshes, (std::vector<bool>{true, true}));
}

TEST_F(AppSectionsTest, AnAdapterThatStopsAnsweringLeavesNoNetworkInTheTip) {
    CStation station(world.app.Profiles(), world.app.Link(), nullptr, nullptr, 0);
    station.NetName = "Harbour";
    world.app.UpdateTrayTip(station);
    world.driver.answer(VAR_LINK_STATE, Answer::failing(MIVO_ERR_EXCHANGE));
    world.app.m_refreshPending = true;
    world.app.OnMainTick(&window);
    world.app.OnMainTick(&window);
    ASSERT_FALSE(window.tips.empty());
    EXPECT_EQ(window.tips.back(), "Tarvelo Utility\nNot Connected");
}

}  // namespace
