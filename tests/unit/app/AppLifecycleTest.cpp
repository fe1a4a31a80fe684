// Start-up and exit processing: the order of the steps, what a front end may leave out, and a
// poller that ends within one tick however long its period.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "CardMngr.h"
#include "ModelTestWorld.h"
#include "ProfileMngr.h"
#include "StationMngr.h"
#include "TestSupport.h"
#include "contract/DriverVars.h"

using testsupport::LockedDriverLibrary;
using testsupport::MemoryProfileStore;
using testsupport::PlainDataProtector;
using testsupport::RecordingMessages;
using testsupport::ScriptedDriverLibrary;
using Answer = testsupport::ScriptedDriverLibrary::Answer;

namespace {

using namespace std::chrono_literals;

// Records the start-up steps it can see: the connect, the service stop, the scan start.
class StepRecorder : public DriverLibrary {
public:
    // Keeps a reference, so the vector must be built before the recorder and outlive it.
    explicit StepRecorder(std::vector<std::string>& steps) : m_steps(steps) {}
    int connect(const char*) override {
        m_steps.push_back("connect");
        // Read at the moment of the call, so a test can refuse the first connect and let a later
        // one through by changing the field in between.
        return connectResult;
    }
    int disconnect() override {
        m_steps.push_back("disconnect");
        return MIVO_OK;
    }
    int execOid(OidRequest* request) override {
        // Other requests are answered without a trace, which lets the tests compare the whole step
        // list exactly however many variables the start reads.
        if (request->code == VAR_START_SCAN) {
            m_steps.push_back("scan");
        }
        request->status = MIVO_STATUS_ACCEPTED;
        return MIVO_OK;
    }
    int connectResult = MIVO_OK;

private:
    std::vector<std::string>& m_steps;
};

struct LifecycleWorld {
    // The service stop is a lambda that writes to steps through this world's address, so the world
    // must stay where it was built.
    explicit LifecycleWorld(CPoll::Timing timing = {}, bool runPoller = false)
        : app(CPelmoraApp::Services{library, store, protector, messages,
                                    [this] { steps.push_back("service stop"); }, timing, runPoller,
                                    true}) {}

    // Declaration order matters here: steps exists before the recorder that refers to it, and app
    // comes last, so it is built from finished members and destroyed before them.
    std::vector<std::string> steps;
    StepRecorder library{steps};
    MemoryProfileStore store;
    PlainDataProtector protector;
    RecordingMessages messages;
    CPelmoraApp app;
};

TEST(AppLifecycle, StartsInOrderAndExitsInOrder) {
    LifecycleWorld world;
    // The store is filled before Start, because the profile lookup below expects Start to have
    // loaded "Home" from it.
    world.store.writeInt("", "NumOfProfiles", 1);
    world.store.writeString("Profile 0", "ProfName", "Home");

    ASSERT_TRUE(world.app.Start());

    EXPECT_EQ(world.steps, (std::vector<std::string>{"connect", "service stop", "scan"}));
    ASSERT_NE(world.app.Poller(), nullptr);
    ASSERT_NE(world.app.Cards(), nullptr);
    EXPECT_EQ(world.app.Cards()->Count(), CCardMngr::kCardCount);
    ASSERT_NE(world.app.ProfileManager(), nullptr);
    EXPECT_NE(world.app.ProfileManager()->FindProfile("Home"), nullptr);
    ASSERT_NE(world.app.Stations(), nullptr);
    EXPECT_EQ(world.app.Poller()->Interval(), CPoll::kScanRefreshInterval);
    EXPECT_TRUE(world.app.m_scanning);

    world.app.Exit();

    EXPECT_EQ(world.steps.back(), "disconnect");
    EXPECT_EQ(world.app.Poller(), nullptr);
    EXPECT_EQ(world.app.Stations(), nullptr);
    EXPECT_EQ(world.app.ProfileManager(), nullptr);
    // Exit must leave this entry in the store; its value is not compared, just its presence.
    EXPECT_TRUE(world.store.stored("", "ConnectedStation").has_value());
    EXPECT_FALSE(world.app.IsConnected());
}

TEST(AppLifecycle, StartsWithoutAnAdapterAndConnectsAtTheNextExchange) {
    LifecycleWorld world;
    // Start reports false here, yet the station manager must exist afterwards, since the test goes
    // on to scan through it.
    world.library.connectResult = MIVO_ERR_NO_ADAPTER;

    EXPECT_FALSE(world.app.Start());
    // The start-up scan found the link closed and tried to connect again.
    EXPECT_EQ(world.steps, (std::vector<std::string>{"connect", "service stop", "connect"}));

    world.library.connectResult = MIVO_OK;
    EXPECT_EQ(world.app.Stations()->TriggerScan(), CStationMngr::kScanStarted);
    EXPECT_TRUE(world.app.IsConnected());
}

TEST(AppLifecycle, FrontEndMayLeaveTheServiceAndTheStartScanAlone) {
    // LifecycleWorld passes a service stop and a start scan in every case, so this test builds its
    // own services: an empty function for the stop and false for the last two flags. The objects
    // again stand before the app that uses them.
    std::vector<std::string> steps;
    StepRecorder library{steps};
    MemoryProfileStore store;
    PlainDataProtector protector;
    RecordingMessages messages;
    CPelmoraApp app(
        CPelmoraApp::Services{library, store, protector, messages, {}, {}, false, false});

    ASSERT_TRUE(app.Start());

    EXPECT_EQ(steps, (std::vector<std::string>{"connect"}));
    EXPECT_FALSE(app.Poller()->IsRunning());
}

// Runs `action` on another thread; true when it finished within the deadline.
bool finishesWithin(const std::function<void()>& action, std::chrono::milliseconds deadline) {
    // The async policy forces a separate thread. Under the default policy the call could be
    // deferred, and wait_for would then answer "deferred" and not "ready" until the deadline
    // passed.
    auto done = std::async(std::launch::async, action);
    bool finished = testsupport::waitUntil(
        [&done] { return done.wait_for(0ms) == std::future_status::ready; }, deadline);
    if (!finished) {
        ADD_FAILURE() << "did not finish; the test process must be ended";
        std::abort();  // the future's destructor would wait for ever
    }
    return finished;
}

TEST(AppLifecycle, ExitEndsThePollerDuringItsFirstTickDelay) {
    // The second value is the delay before the first tick, the first the period after it. With
    // both at one hour the worker is still in its first delay when Exit comes, so an Exit that sat
    // the delay out would miss the 10 seconds by far.
    LifecycleWorld world(CPoll::Timing{1h, 1h}, true);
    ASSERT_TRUE(world.app.Start());
    ASSERT_TRUE(world.app.Poller()->IsRunning());

    EXPECT_TRUE(finishesWithin([&world] { world.app.Exit(); }, 10s));
}

TEST(AppLifecycle, ExitEndsThePollerBetweenTicks) {
    // With no first delay the count reaches 1 at once and stays there for an hour, so waiting for
    // exactly 1 is not a race and puts the worker in its wait between ticks.
    LifecycleWorld world(CPoll::Timing{1h, 0ms}, true);
    ASSERT_TRUE(world.app.Start());
    // The first tick comes at once; the next one is an hour away.
    ASSERT_TRUE(
        testsupport::waitUntil([&world] { return world.app.Poller()->WorkerTicks() == 1; }));

    EXPECT_TRUE(finishesWithin([&world] { world.app.Exit(); }, 10s));
}

}  // namespace
