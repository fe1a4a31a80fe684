// The main tick that follows the poller's while no window is in sight: it runs after a poller
// tick that leaves something to show or to do, and not after the quiet ones, so that a quiet
// link wakes the program once a second, not twice; the tray still follows every change.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "MainTickRelay.h"
#include "ModelTestWorld.h"
#include "RecordFields.h"
#include "RecordingWindow.h"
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
using Task = std::function<void()>;

// Tasks posted to the window thread from any thread, run when the test's thread (the window
// thread here) drains them.
class WindowThreadQueue {
public:
    void Post(Task task) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    void RunPosted() {
        for (;;) {
            Task task;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                if (m_tasks.empty()) {
                    return;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }
    size_t Waiting() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_tasks.size();
    }

private:
    std::mutex m_mutex;
    std::deque<Task> m_tasks;
};

TEST(MainTickRelay, HandsOnOneTickAtATimeAndOnlyWhenWanted) {
    WindowThreadQueue queue;
    CMainTickRelay relay([&queue](Task task) { queue.Post(std::move(task)); });
    int ticks = 0;
    relay.Relay(true);
    EXPECT_EQ(queue.Waiting(), 0u) << "nothing is relayed before a tick is followed";

    ASSERT_TRUE(relay.Follow([&ticks] { ++ticks; }));
    relay.Relay(false);
    EXPECT_EQ(queue.Waiting(), 0u);
    relay.Relay(true);
    relay.Relay(true);
    EXPECT_EQ(queue.Waiting(), 1u) << "a second tick while the first waits";
    queue.RunPosted();
    relay.Relay(true);
    queue.RunPosted();
    EXPECT_EQ(ticks, 2);

    relay.Follow({});
    EXPECT_FALSE(relay.Following());
    relay.Relay(true);
    EXPECT_EQ(queue.Waiting(), 0u);
}

TEST(MainTickRelay, FollowsNothingWithoutAWayToTheWindowThread) {
    CMainTickRelay relay({});
    EXPECT_FALSE(relay.Follow([] {}));
    EXPECT_FALSE(relay.Following());
}

// The program's model with its poller's worker on a short period and a driver worker whose
// results, like the relayed ticks, come back through the test's window-thread queue.
struct FollowingWorld {
    FollowingWorld() {
        driver.answer(VAR_LINK_STATE, Answer::replying([this](OidRequest& request) {
                          record::bytes(request)[8] = associated ? 1 : 0;
                      }));
        // No polling interval's refresh within the test: only changes ask for a tick.
        store.writeInt("", "Polling Interval", 1000000);
    }
    ~FollowingWorld() { app.Exit(); }

    // Runs what reached the window thread until `condition` holds.
    bool WaitFor(const std::function<bool()>& condition) {
        return testsupport::waitUntil([&] {
            queue.RunPosted();
            return condition();
        });
    }
    // Until the poller has ticked `count` more times, running what reaches the window thread.
    bool PollerTicks(int count) {
        int until = app.Poller()->WorkerTicks() + count;
        return WaitFor([&] { return app.Poller()->WorkerTicks() >= until; });
    }

    std::atomic<bool> associated{false};
    WindowThreadQueue queue;
    ScriptedDriverLibrary driver;
    LockedDriverLibrary locked{driver};
    MemoryProfileStore store;
    PlainDataProtector protector;
    RecordingMessages messages;
    CPelmoraApp app{[this] {
        CPelmoraApp::Services services{
            locked, store,      protector,          messages,
            {},     {5ms, 0ms}, /*runPoller=*/true, /*scanAtStart=*/false};
        services.postToWindowThread = [this](Task task) { queue.Post(std::move(task)); };
        return services;
    }()};
    RecordingWindow window;
    int mainTicks = 0;
};

TEST(MainTickFollowsThePoller, RunsAfterAChangeOfTheLinkAndNotAfterQuietTicks) {
    FollowingWorld world;
    world.app.Start();
    ASSERT_TRUE(world.app.FollowPollerTicks([&world] {
        ++world.mainTicks;
        world.app.OnMainTick(&world.window);
    }));
    // The first readings, the start's work and the tray's first state.
    ASSERT_TRUE(world.WaitFor([&] { return !world.window.states.empty(); }));
    ASSERT_TRUE(world.PollerTicks(5));

    int settled = world.mainTicks;
    ASSERT_TRUE(world.PollerTicks(20));
    EXPECT_EQ(world.mainTicks, settled) << "main ticks after poller ticks that changed nothing";

    ASSERT_EQ(world.window.states.back(), TrayState::NotConnected);
    size_t states = world.window.states.size();
    world.associated = true;
    ASSERT_TRUE(world.WaitFor([&] { return world.window.states.size() > states; }))
        << "the tray did not follow the association";
    EXPECT_NE(world.window.states.back(), TrayState::NotConnected);
}

TEST(MainTickFollowsThePoller, RunsForARefreshAskedForAndEndsWhenNoLongerFollowed) {
    FollowingWorld world;
    world.app.Start();
    ASSERT_TRUE(world.app.FollowPollerTicks([&world] {
        ++world.mainTicks;
        world.app.OnMainTick(&world.window);
    }));
    ASSERT_TRUE(world.WaitFor([&] { return !world.window.states.empty(); }));
    ASSERT_TRUE(world.PollerTicks(5));

    int before = world.mainTicks;
    world.app.m_refreshPending = true;
    ASSERT_TRUE(world.WaitFor([&] { return !world.app.m_refreshPending; }));
    EXPECT_GT(world.mainTicks, before);

    world.app.FollowPollerTicks({});
    world.queue.RunPosted();
    int ended = world.mainTicks;
    world.app.m_refreshPending = true;
    ASSERT_TRUE(world.PollerTicks(5));
    EXPECT_EQ(world.mainTicks, ended);
}

}  // namespace
