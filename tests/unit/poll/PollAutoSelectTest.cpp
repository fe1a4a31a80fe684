// The poller's automatic selection: members tried in priority order one per eligible tick, the
// first one the adapter accepts held until the connection is read back, nothing while the
// adapter is associated, a scan runs or the main section is busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AutoSelectPause.h"
#include "ConnectHoldWatch.h"
#include "ModelTestWorld.h"
#include "PelmoraApp.h"
#include "Poll.h"
#include "ProfileMngr.h"
#include "RecordFields.h"
#include "ScanTableWriter.h"
#include "StationMngr.h"
#include "contract/DriverVars.h"

using testsupport::ModelTestWorld;
using testsupport::ScanEntrySpec;
using testsupport::ScanTableWriter;
using Answer = testsupport::ScriptedDriverLibrary::Answer;

namespace {

constexpr uint32_t kRefused = 3;

std::string ssidOf(const OidRequest& request) {
    const uint8_t* bytes = record::bytes(request);
    return std::string(reinterpret_cast<const char*>(bytes) + varlayout::ssid::kText,
                       bytes[varlayout::ssid::kLength]);
}

class PollAutoSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.app.Start());
        g_adHocConnected = false;
        for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
            addMember(name);
        }
        // The adapter refuses the network names in `refused`.
        world.locked.setStatusOverride([this](const OidRequest& request) {
            std::optional<uint32_t> status;
            if (record::code(request) == VAR_SET_SSID && refused.count(ssidOf(request)) != 0) {
                status = kRefused;
            }
            return status;
        });
        poll().Begin();
    }
    void TearDown() override { g_adHocConnected = false; }

    CPoll& poll() { return *world.app.Poller(); }
    CProfileMngr& profiles() { return *world.app.ProfileManager(); }
    CProfile* addMember(const std::string& netName) {
        CProfile* profile = profiles().FindProfile(profiles().AddProfile(nullptr));
        profile->NetName = netName;
        profile->NetMode = true;
        profile->AutoSelect = true;
        profile->Priority = profiles().AdjustPriorities(-1);
        return profile;
    }
    std::vector<std::string> ssidsSet() {
        std::vector<std::string> names;
        for (const auto& request : world.driver.sent) {
            if (record::code(*request) == VAR_SET_SSID) {
                names.push_back(ssidOf(*request));
            }
        }
        return names;
    }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            poll().Tick();
        }
    }
    void linkUp(bool up) {
        world.driver.answer(VAR_LINK_STATE, Answer::replying([up](OidRequest& request) {
                                record::bytes(request)[8] = up ? 1 : 0;
                            }));
    }

    ModelTestWorld world;
    std::set<std::string> refused;
};

TEST_F(PollAutoSelectTest, TriesMembersInPriorityOrderUntilOneIsAccepted) {
    refused = {"Alpha"};

    ticks(3);  // seconds 0 tries Alpha, 1 and 2 are not eligible
    EXPECT_EQ(ssidsSet(), (std::vector<std::string>{"Alpha"}));
    EXPECT_EQ(profiles().GetCurrent(), nullptr);

    ticks(1);  // seconds 3 tries Bravo
    EXPECT_EQ(ssidsSet(), (std::vector<std::string>{"Alpha", "Bravo"}));
    ASSERT_NE(profiles().GetCurrent(), nullptr);
    EXPECT_EQ(profiles().GetCurrent()->NetName, "Bravo");
    EXPECT_EQ(world.app.Stations()->ConnectedKey(), "Bravo;1");
    // Set to 2 by the connect, counted down once in the same tick.
    EXPECT_EQ(world.app.m_connectCountdown, CPoll::kConnectCountdownTicks - 1);
    EXPECT_EQ(poll().MaxRate(), CPoll::kPhyBRateKBps / 3);  // Bravo is an 802.11b profile
}

TEST_F(PollAutoSelectTest, AnAcceptedMemberHoldsTheSelectionUntilItIsReadBack) {
    ticks(1);
    ASSERT_EQ(ssidsSet(), (std::vector<std::string>{"Alpha"}));

    // No station is associated yet: the countdown runs out and starts again, with no new try.
    ticks(8);
    EXPECT_EQ(ssidsSet(), (std::vector<std::string>{"Alpha"}));
    EXPECT_GE(world.app.m_connectCountdown, 0);

    // The scan shows the adapter associated with Alpha: the countdown ends in a read-back.
    ScanEntrySpec alpha;
    alpha.ssid = "Alpha";
    alpha.channel = 1;
    alpha.bssid = {0, 1, 2, 3, 4, 5};
    world.driver.answer(VAR_SCAN_LIST,
                        Answer::replying(ScanTableWriter().accessPoint(alpha).reply()));
    world.driver.answer(VAR_GET_BSSID, Answer::replying([](OidRequest& request) {
                            const uint8_t address[6] = {0, 1, 2, 3, 4, 5};
                            std::memcpy(record::bytes(request) + 8, address, 6);
                        }));
    world.driver.answer(VAR_GET_CHANNEL, Answer::replying([](OidRequest& request) {
                            record::bytes(request)[16] = 1;
                        }));
    linkUp(true);
    world.app.Stations()->RefreshStations();
    ASSERT_NE(world.app.Stations()->GetConnected(), nullptr);
    world.driver.sent.clear();
    world.app.m_refreshPending = false;

    ticks(3);

    EXPECT_EQ(world.app.m_connectCountdown, CPoll::kCountdownIdle);
    EXPECT_TRUE(world.app.m_refreshPending);
    std::vector<uint32_t> codes = world.driver.sentCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), VAR_GET_SSID), codes.end());
}

// The station the connect recorded is among the scanned ones, but the adapter is still joining:
// the countdown waits for the association instead of reading back and trying again.
TEST_F(PollAutoSelectTest, TheReadBackWaitsForTheAdaptersAssociation) {
    ScanEntrySpec alpha;
    alpha.ssid = "Alpha";
    alpha.channel = 1;
    world.driver.answer(VAR_SCAN_LIST,
                        Answer::replying(ScanTableWriter().accessPoint(alpha).reply()));
    world.app.Stations()->RefreshStations();

    ticks(9);

    EXPECT_EQ(ssidsSet(), (std::vector<std::string>{"Alpha"}));
    EXPECT_GE(world.app.m_connectCountdown, 0);
}

TEST_F(PollAutoSelectTest, AConnectionThatNeverComesFreesTheSelectionAfterSomeRestarts) {
    // Alpha is accepted but the adapter never associates (out of reach, or unplugged and
    // forgetting it): the countdown starts again a few times, then the selection moves on.
    ticks(1);
    world.app.m_refreshPending = false;
    int held = 0;
    while (world.app.m_connectCountdown != CPoll::kCountdownIdle && held < 100) {
        ticks(1);
        ++held;
        if (world.app.m_connectCountdown != CPoll::kCountdownIdle) {
            ASSERT_FALSE(world.app.m_refreshPending) << "no refresh while the countdown runs";
        }
    }
    EXPECT_GT(held, 3 * CPoll::kConnectCountdownTicks) << "the countdown started again";
    EXPECT_LT(held, 100) << "the countdown never ended";
    EXPECT_EQ(ssidsSet(), (std::vector<std::string>{"Alpha"}));
    EXPECT_TRUE(world.app.m_refreshPending) << "the stations are looked at again";

    ticks(CPoll::kAutoConnectEveryTicks);
    EXPECT_EQ(ssidsSet(), (std::vector<std::string>{"Alpha", "Bravo"}));
}

TEST_F(PollAutoSelectTest, WrapsAroundAfterTheLastMember) {
    refused = {"Alpha", "Bravo", "Charlie"};
    ticks(12);
    EXPECT_EQ(ssidsSet(), (std::vector<std::string>{"Alpha", "Bravo", "Charlie", "Alpha"}));
}

// A member whose network the last scan reports as WPA could never connect with its settings:
// it is passed over without a request, and with every member passed over nothing is sent.
TEST_F(PollAutoSelectTest, MembersWhoseNetworkScansAsWpaArePassedOver) {
    struct Case {
        std::vector<std::pair<std::string, uint8_t>> heard;  // network and security kind
        std::vector<std::string> tried;
    };
    const std::vector<Case> cases = {
        {{{"Bravo", 4}}, {"Alpha", "Charlie", "Alpha", "Charlie"}},
        {{{"Alpha", 3}, {"Charlie", 5}}, {"Bravo", "Bravo", "Bravo", "Bravo"}},
        {{{"Alpha", 3}, {"Bravo", 4}, {"Charlie", 5}}, {}},
        // WEP and a kind not given are tried as before.
        {{{"Alpha", 2}, {"Bravo", 0}}, {"Alpha", "Bravo", "Charlie", "Alpha"}},
    };
    refused = {"Alpha", "Bravo", "Charlie"};
    for (const Case& c : cases) {
        ScanTableWriter table;
        for (size_t i = 0; i < c.heard.size(); ++i) {
            ScanEntrySpec entry;
            entry.ssid = c.heard[i].first;
            entry.bssid = {0, 1, 2, 3, 4, static_cast<uint8_t>(i)};
            entry.privacy = true;
            entry.securityKind = c.heard[i].second;
            table.accessPoint(entry);
        }
        world.driver.answer(VAR_SCAN_LIST, Answer::replying(table.reply()));
        world.app.Stations()->RefreshStations();
        profiles().SetCurrent(nullptr, true);
        world.driver.sent.clear();
        ticks(12);
        EXPECT_EQ(ssidsSet(), c.tried) << c.heard.size() << " heard";
    }
}

TEST_F(PollAutoSelectTest, WhileAssociatedNothingIsTriedAndTheNetworksNameIsReadOnce) {
    linkUp(true);
    world.driver.answer(VAR_GET_SSID, Answer::replying([](OidRequest& request) {
                            const char name[] = "Bravo";
                            record::bytes(request)[8] = sizeof name - 1;
                            std::memcpy(record::bytes(request) + 9, name, sizeof name - 1);
                        }));

    ticks(4);

    EXPECT_TRUE(ssidsSet().empty());
    std::vector<uint32_t> codes = world.driver.sentCodes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), VAR_GET_SSID), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), VAR_LINK_STATE), 4) << "one reading a tick";
    std::optional<PolledLink> polled = world.app.LastPolledLink();
    ASSERT_TRUE(polled);
    EXPECT_EQ(polled->link, LinkState::Associated);
    EXPECT_EQ(polled->ssid, "Bravo");
}

// The user's explicit connect, here from another process (only the store is shared): the
// selection stands back while it waits for its association and, once the adapter has it, until
// that link is lost.
TEST_F(PollAutoSelectTest, TheUsersConnectHoldsTheSelectionBackUntilItsLinkIsLost) {
    world.store.writeInt("", CAutoSelectPause::kEntry, 1);  // the user's disconnect came first
    ticks(1);
    uint32_t hold = CAutoSelectPause::HoldForConnect(world.store);
    ticks(9);
    EXPECT_TRUE(ssidsSet().empty()) << "the connect is pending";

    linkUp(true);
    ticks(9);
    EXPECT_EQ(CAutoSelectPause::HoldNumber(world.store), hold);

    linkUp(false);
    ticks(1);
    EXPECT_EQ(CAutoSelectPause::HoldNumber(world.store), 0u) << "its link is lost";
    ticks(CPoll::kAutoConnectEveryTicks);
    EXPECT_EQ(ssidsSet(), std::vector<std::string>{"Alpha"});
}

TEST_F(PollAutoSelectTest, AConnectThatNeverAssociatesHoldsTheSelectionBackForAWhileOnly) {
    world.store.writeInt("", CAutoSelectPause::kEntry, 1);
    ticks(1);
    CAutoSelectPause::HoldForConnect(world.store);
    const int pendingTicks =
        static_cast<int>(CConnectHoldWatch::kPendingTime / std::chrono::seconds(1));
    ticks(pendingTicks);
    EXPECT_TRUE(ssidsSet().empty());
    ticks(CPoll::kAutoConnectEveryTicks + 1);
    EXPECT_EQ(CAutoSelectPause::HoldNumber(world.store), 0u);
    EXPECT_EQ(ssidsSet(), std::vector<std::string>{"Alpha"});
}

// A hold left by a connect made before this poller ran stands only while its link does.
TEST_F(PollAutoSelectTest, AHoldFoundAtTheFirstTickStandsOnlyWhileTheAdapterIsAssociated) {
    for (bool associated : {false, true}) {
        SCOPED_TRACE(associated ? "associated" : "not associated");
        poll().Begin();
        world.driver.sent.clear();
        uint32_t hold = CAutoSelectPause::HoldForConnect(world.store);
        linkUp(associated);
        ticks(1);
        EXPECT_EQ(CAutoSelectPause::HoldNumber(world.store), associated ? hold : 0u);
        EXPECT_EQ(ssidsSet().size(), associated ? 0u : 1u);
    }
    linkUp(false);
    ticks(1);
    EXPECT_EQ(CAutoSelectPause::HoldNumber(world.store), 0u);
}

TEST_F(PollAutoSelectTest, NoAttemptWhileScanningOrWhileTheMainSectionIsBusy) {
    world.app.m_scanning = true;
    ticks(1);
    world.app.m_scanning = false;
    poll().Begin();

    ASSERT_TRUE(world.app.TryLockSection(Section::Main));
    ticks(1);
    world.app.UnlockSection(Section::Main);

    EXPECT_TRUE(ssidsSet().empty());
    EXPECT_EQ(profiles().GetCursor(), 0);
}

// The connect itself runs outside the main section, so that the windows never wait behind the
// adapter; when they hold the section once it is done, the connect is recorded at a later tick.
TEST_F(PollAutoSelectTest, AConnectMadeWhileTheSectionIsTakenIsRecordedOnceItIsFree) {
    std::mutex mutex;
    std::condition_variable changed;
    bool take = false;
    bool tried = false;
    bool held = false;
    bool release = false;
    std::thread windows([&] {
        std::unique_lock<std::mutex> guard(mutex);
        changed.wait(guard, [&] { return take; });
        held = world.app.TryLockSection(Section::Main);
        tried = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
        if (held) {
            world.app.UnlockSection(Section::Main);
        }
    });
    // The windows take the section while the adapter is told the network name.
    world.locked.setStatusOverride([&](const OidRequest& request) {
        if (record::code(request) == VAR_SET_SSID) {
            std::unique_lock<std::mutex> guard(mutex);
            take = true;
            changed.notify_all();
            changed.wait(guard, [&] { return tried; });
        }
        return std::optional<uint32_t>();
    });
    auto tickOnPollerThread = [&] { std::thread([&] { poll().Tick(); }).join(); };

    tickOnPollerThread();
    CProfile* recordedMeanwhile = profiles().GetCurrent();
    {
        std::lock_guard<std::mutex> guard(mutex);
        release = true;
        changed.notify_all();
    }
    windows.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(ssidsSet(), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(recordedMeanwhile, nullptr);
    tickOnPollerThread();
    ASSERT_NE(profiles().GetCurrent(), nullptr);
    EXPECT_EQ(profiles().GetCurrent()->NetName, "Alpha");
    EXPECT_EQ(world.app.Stations()->ConnectedKey().rfind("Alpha;", 0), 0u);
}

TEST_F(PollAutoSelectTest, ARefusedAdHocMemberDoesNotStopTheSelection) {
    profiles().FindBySSID("Alpha")->NetMode = false;
    refused = {"Alpha"};
    ticks(4);
    EXPECT_FALSE(g_adHocConnected);
    EXPECT_EQ(ssidsSet(), (std::vector<std::string>{"Alpha", "Bravo"}));
}

TEST_F(PollAutoSelectTest, AnAdHocConnectionCountsAsAssociated) {
    g_adHocConnected = true;
    ticks(4);
    EXPECT_TRUE(ssidsSet().empty());
}

}  // namespace
