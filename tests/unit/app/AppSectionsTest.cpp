// The two sections and the main tick: a busy main section makes the tick do nothing, a gate held
// elsewhere fails the try at once, another thread never waits for the main section, and the tick
// answers the poller's refresh requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "ModelTestWorld.h"
#include "ProfileMngr.h"
#include "RecordFields.h"
#include "RecordingWindow.h"
#include "ScanTableWriter.h"
#include "StationMngr.h"
#include "TestSupport.h"
#include "TrayState.h"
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

// One poller tick on a thread of its own, as the worker runs it, then the main tick.
void tickBoth(ModelTestWorld& world, RecordingWindow& window) {
    std::thread([&world] { world.app.Poller()->Tick(); }).join();
    world.app.OnMainTick(&window);
}

void networkName(testsupport::ScriptedDriverLibrary& driver, const std::string& name) {
    driver.answer(VAR_GET_SSID, Answer::replying([name](OidRequest& request) {
                      record::bytes(request)[8] = static_cast<uint8_t>(name.size());
                      std::copy(name.begin(), name.end(), record::bytes(request) + 9);
                  }));
}

int scanReads(const testsupport::ScriptedDriverLibrary& driver) {
    return static_cast<int>(
        std::count_if(driver.sent.begin(), driver.sent.end(),
                      [](const auto& request) { return record::code(*request) == VAR_SCAN_LIST; }));
}

// The tray and the notices follow the poller's reading of the link at each main tick, whatever
// the stations the last refresh left say; the tip reaches the window on its own thread.
TEST_F(AppSectionsTest, TheTrayFollowsThePollersReadingOfTheLink) {
    // A long polling interval: no refresh of the stations comes between the readings.
    world.store.writeInt("", "Polling Interval", 100000);
    world.app.Poller()->Begin();
    linkState(world.driver, 1);
    networkName(world.driver, "Harbour");
    tickBoth(world, window);  // the state found at start: not told
    linkState(world.driver, 0);
    tickBoth(world, window);
    world.driver.answer(VAR_LINK_STATE, Answer::failing(MIVO_ERR_EXCHANGE));
    tickBoth(world, window);
    tickBoth(world, window);

    EXPECT_EQ(window.tips, (std::vector<std::string>{"Tarvelo Utility\nConnected to:\nHarbour",
                                                     "Tarvelo Utility\nNot Connected",
                                                     "Tarvelo Utility\nNo adapter found"}));
    EXPECT_EQ(window.notices, (std::vector<std::string>{"Link lost", "Adapter gone"}));
    ASSERT_FALSE(window.states.empty());
    EXPECT_EQ(window.states.back(), TrayState::NoAdapter);
}

// The adapter moved to another network between two readings, its link never seen down: the next
// refresh of the stations shows it, the name is read again and the move told once.
TEST_F(AppSectionsTest, AnotherNetworkJoinedBetweenTwoReadingsIsToldOnceARefreshShowsIt) {
    world.store.writeInt("", "Polling Interval", 100000);
    world.app.Poller()->Begin();
    linkState(world.driver, 1);
    networkName(world.driver, "Harbour");
    tickBoth(world, window);

    networkName(world.driver, "Quay");
    ScanEntrySpec quay;
    quay.ssid = "Quay";
    quay.channel = 6;
    world.driver.answer(VAR_SCAN_LIST,
                        Answer::replying(ScanTableWriter().accessPoint(quay).reply()));
    world.driver.answer(VAR_GET_CHANNEL, Answer::replying([](OidRequest& request) {
                            record::bytes(request)[16] = 6;
                        }));
    tickBoth(world, window);
    EXPECT_TRUE(window.notices.empty()) << "nothing shows the move yet";
    world.app.m_refreshPending = true;
    world.app.OnMainTick(&window);
    tickBoth(world, window);
    tickBoth(world, window);

    EXPECT_EQ(window.notices, std::vector<std::string>{"Connected to Quay"});
    EXPECT_EQ(
        std::count_if(world.driver.sent.begin(), world.driver.sent.end(),
                      [](const auto& request) { return record::code(*request) == VAR_GET_SSID; }),
        2);
}

// With the automatic selection's networks out of reach (the adapter takes each attempt, never
// associates), the stations are read once a polling interval, not at every tick; an association
// the stations do not show yet is read at every tick until the watch gives up.
TEST_F(AppSectionsTest, TheStationsAreReadAtEveryTickOnlyWhileAnAssociationWaitsToShow) {
    world.store.writeInt("", "Polling Interval", 10000);
    for (const char* name : {"Alpha", "Bravo"}) {
        CProfileMngr& profiles = *world.app.ProfileManager();
        CProfile* profile = profiles.FindProfile(profiles.AddProfile(nullptr));
        profile->NetName = name;
        profile->NetMode = true;
        profile->AutoSelect = true;
        profile->Priority = profiles.AdjustPriorities(-1);
    }
    scanState(0);
    linkState(world.driver, 0);
    world.app.Poller()->Begin();
    const int ticks = 60;
    for (int tick = 0; tick < ticks; ++tick) {
        tickBoth(world, window);
    }
    EXPECT_LE(scanReads(world.driver), ticks / 10 + 1);

    // Associated with an access point the table does not hold.
    linkState(world.driver, 1);
    int before = scanReads(world.driver);
    for (int tick = 0; tick < CPelmoraApp::kAssociationWatchTicks; ++tick) {
        tickBoth(world, window);
    }
    EXPECT_GE(scanReads(world.driver) - before, CPelmoraApp::kAssociationWatchTicks - 2);
    before = scanReads(world.driver);
    for (int tick = 0; tick < 20; ++tick) {
        tickBoth(world, window);
    }
    EXPECT_LE(scanReads(world.driver) - before, 3) << "the watch gave up: the interval again";

    // The adapter joins the table's access point (channel 6): once the stations show it, they
    // are read at the interval again.
    linkState(world.driver, 0);
    tickBoth(world, window);
    world.driver.answer(VAR_GET_CHANNEL, Answer::replying([](OidRequest& request) {
                            record::bytes(request)[16] = 6;
                        }));
    linkState(world.driver, 1);
    before = scanReads(world.driver);
    for (int tick = 0; tick < 10; ++tick) {
        tickBoth(world, window);
    }
    EXPECT_NE(world.app.Stations()->GetConnected(), nullptr);
    EXPECT_LE(scanReads(world.driver) - before, 3);
}

}  // namespace
