// The driver queue of the windows: exchanges run on its worker in the order posted, results come
// back through the window thread's event loop (a task list here), nothing arrives after Stop;
// and the model over it never asks the driver on the window thread, keeps the page texts while
// an adapter holds its answer, and posts one refresh of a page at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DriverWorker.h"
#include "GeneralPageVars.h"
#include "LockedDriverLibrary.h"
#include "MemoryProfileStore.h"
#include "ModelTestWorld.h"
#include "PlainDataProtector.h"
#include "ProfileActions.h"
#include "RecordFields.h"
#include "RecordingControls.h"
#include "RecordingWindow.h"
#include "ScanTableWriter.h"
#include "ScriptedDriverLibrary.h"
#include "StationMngr.h"
#include "StatsPageVars.h"
#include "StringTable.h"
#include "contract/DriverVars.h"

using namespace std::chrono_literals;
using testsupport::RecordingContainer;
using testsupport::ScriptedDriverLibrary;
using Answer = ScriptedDriverLibrary::Answer;

namespace {

// The window thread's event loop: tasks posted from any thread, run when the test drains them.
class TaskLoop {
public:
    void post(DriverQueue::Task task) {
        std::lock_guard<std::mutex> guard(mutex_);
        tasks_.push_back(std::move(task));
        wake_.notify_all();
    }
    // Runs posted tasks until `done` holds or the deadline passes; whether it held.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::unique_lock<std::mutex> guard(mutex_);
            // Short waits: `done` may turn true without a task, from another thread.
            if (!wake_.wait_for(guard, 10ms, [this] { return !tasks_.empty(); })) {
                continue;
            }
            DriverQueue::Task task = std::move(tasks_.front());
            tasks_.pop_front();
            guard.unlock();
            task();
        }
        return true;
    }
    size_t waiting() {
        std::lock_guard<std::mutex> guard(mutex_);
        return tasks_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<DriverQueue::Task> tasks_;
};

// A driver that holds every answer until the test opens its gate, and notes the threads that
// asked it.
class GatedDriverLibrary : public DriverLibrary {
public:
    explicit GatedDriverLibrary(DriverLibrary& inner) : inner_(inner) {}

    int connect(const char* adapterName) override {
        note();
        return inner_.connect(adapterName);
    }
    int disconnect() override { return inner_.disconnect(); }
    int execOid(OidRequest* request) override {
        note();
        std::unique_lock<std::mutex> guard(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(guard, [this] { return open_; });
        --waiting_;
        guard.unlock();
        return inner_.execOid(request);
    }

    void open() {
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void close() {
        std::lock_guard<std::mutex> guard(mutex_);
        open_ = false;
    }
    // Waits until an exchange is held at the gate.
    bool exchangeHeld() {
        std::unique_lock<std::mutex> guard(mutex_);
        return changed_.wait_for(guard, 5s, [this] { return waiting_ > 0; });
    }
    std::set<std::thread::id> callers() {
        std::lock_guard<std::mutex> guard(mutex_);
        return callers_;
    }

private:
    void note() {
        std::lock_guard<std::mutex> guard(mutex_);
        callers_.insert(std::this_thread::get_id());
    }

    DriverLibrary& inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
    std::set<std::thread::id> callers_;
};

TEST(DriverWorkerTest, RunsExchangesAwayFromThePosterInOrderAndBringsTheResultsBack) {
    TaskLoop loop;
    CDriverWorker worker([&loop](DriverQueue::Task task) { loop.post(std::move(task)); });
    std::mutex mutex;
    std::vector<int> exchanged;
    std::vector<int> applied;
    std::set<std::thread::id> exchangeThreads;
    for (int i = 0; i < 20; ++i) {
        worker.Post(
            [&, i] {
                std::lock_guard<std::mutex> guard(mutex);
                exchanged.push_back(i);
                exchangeThreads.insert(std::this_thread::get_id());
            },
            [&applied, i] { applied.push_back(i); });
    }
    ASSERT_TRUE(loop.runUntil([&] { return applied.size() == 20; }));
    std::vector<int> inOrder(20);
    for (int i = 0; i < 20; ++i) {
        inOrder[static_cast<size_t>(i)] = i;
    }
    EXPECT_EQ(exchanged, inOrder);
    EXPECT_EQ(applied, inOrder);
    ASSERT_EQ(exchangeThreads.size(), 1u);
    EXPECT_NE(*exchangeThreads.begin(), std::this_thread::get_id());
    // The worker counts an exchange done just after it has handed its result over.
    EXPECT_TRUE(loop.runUntil([&] { return worker.Outstanding() == 0; }));
}

TEST(DriverWorkerTest, StopWaitsForTheExchangeUnderWayDropsTheRestAndAppliesNothingMore) {
    TaskLoop loop;
    CDriverWorker worker([&loop](DriverQueue::Task task) { loop.post(std::move(task)); });
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    bool firstFinished = false;
    int applied = 0;
    int laterExchanges = 0;
    worker.Post(
        [&] {
            std::unique_lock<std::mutex> guard(mutex);
            started = true;
            changed.notify_all();
            changed.wait(guard, [&] { return release; });
            firstFinished = true;
        },
        [&applied] { ++applied; });
    for (int i = 0; i < 5; ++i) {
        worker.Post([&laterExchanges] { ++laterExchanges; }, [&applied] { ++applied; });
    }
    {
        std::unique_lock<std::mutex> guard(mutex);
        ASSERT_TRUE(changed.wait_for(guard, 5s, [&] { return started; }));
    }
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        std::lock_guard<std::mutex> guard(mutex);
        release = true;
        changed.notify_all();
    });
    worker.Stop();
    releaser.join();
    EXPECT_TRUE(firstFinished);
    EXPECT_EQ(laterExchanges, 0);
    // The first result was posted, but reaches nobody once the queue has stopped.
    EXPECT_EQ(loop.waiting(), 1u);
    loop.runUntil([&] { return loop.waiting() == 0; });
    EXPECT_EQ(applied, 0);
    worker.Post([&laterExchanges] { ++laterExchanges; }, [&applied] { ++applied; });
    EXPECT_EQ(laterExchanges, 0);
}

void answerLinkDown(ScriptedDriverLibrary& driver) {
    driver.answer(VAR_LINK_STATE,
                  Answer::replying([](OidRequest& request) { record::bytes(request)[8] = 0; }));
}

// The model as the program runs it: exchanges on the queue's worker, results through a loop
// that the test thread (the window thread) drains.
struct ThreadedModel {
    ThreadedModel()
        : app([this] {
              CPelmoraApp::Services services{gated, store, protector, messages, {}};
              services.runPoller = false;
              services.scanAtStart = true;
              services.postToWindowThread = [this](DriverQueue::Task task) {
                  loop.post(std::move(task));
              };
              return services;
          }()) {
        for (const PageField& field : CGeneralPageVars::Fields()) {
            page.control(field.controlId);
        }
        for (const PageField& field : CStatsPageVars::Fields()) {
            page.control(field.controlId);
        }
    }
    std::string text(int id) { return page.control(id).text; }
    // Until every exchange posted so far is done and its result applied.
    bool settle() {
        auto& worker = static_cast<CDriverWorker&>(app.Queue());
        return loop.runUntil([&] { return worker.Outstanding() == 0 && loop.waiting() == 0; });
    }

    ScriptedDriverLibrary driver;
    testsupport::LockedDriverLibrary locked{driver};
    GatedDriverLibrary gated{locked};
    testsupport::MemoryProfileStore store;
    testsupport::PlainDataProtector protector;
    testsupport::RecordingMessages messages;
    TaskLoop loop;
    CPelmoraApp app;
    RecordingContainer page;
};

TEST(ThreadedModelTest, NothingAsksTheDriverOnTheWindowThread) {
    ThreadedModel model;
    answerLinkDown(model.driver);
    model.store.writeInt("", "NumOfProfiles", 1);
    model.store.writeString("Profile 0", "ProfName", "Dock");
    model.store.writeString("Profile 0", "NetName", "Harbour");
    model.app.Start();
    RecordingWindow window;
    CGeneralPageVars general(model.app, model.page);
    CStatsPageVars stats(model.app, model.page);
    general.Initialise();
    general.Refresh();
    stats.Refresh();
    stats.ResetCounters();
    model.app.m_refreshPending = true;
    model.app.OnMainTick(&window);
    bool connected = false;
    bool answered = false;
    CProfileActions(model.app).PostConnect("Dock", [&](bool result) {
        connected = result;
        answered = true;
    });
    ASSERT_TRUE(model.loop.runUntil([&] {
        return answered && std::count(window.refreshes.begin(), window.refreshes.end(), true) > 0;
    }));
    EXPECT_TRUE(connected);
    std::set<std::thread::id> callers = model.gated.callers();
    EXPECT_FALSE(callers.empty());
    EXPECT_EQ(callers.count(std::this_thread::get_id()), 0u);
}

TEST(ThreadedModelTest, APageKeepsItsTextsWhileTheAdapterHoldsItsAnswerAndAsksOnceAtATime) {
    ThreadedModel model;
    answerLinkDown(model.driver);
    model.app.Start();
    CGeneralPageVars general(model.app, model.page);
    general.Initialise();
    ASSERT_TRUE(model.settle());
    model.page.control(CGeneralPageVars::kSsid).text = "Harbour";

    model.gated.close();
    EXPECT_EQ(general.Refresh(), PageRefresh::Pending);
    ASSERT_TRUE(model.gated.exchangeHeld());
    size_t asked = model.driver.sent.size();
    EXPECT_EQ(general.Refresh(), PageRefresh::Pending);
    EXPECT_EQ(general.Refresh(), PageRefresh::Pending);
    // Still the last texts: nothing has answered yet.
    EXPECT_EQ(model.text(CGeneralPageVars::kSsid), "Harbour");

    model.gated.open();
    ASSERT_TRUE(model.loop.runUntil([&] {
        return model.text(CGeneralPageVars::kSsid) == StringTable::Load(string_id::kNotConnected);
    }));
    // The two refreshes asked for meanwhile were answered by the one on its way.
    EXPECT_EQ(model.driver.sent.size(), asked + 1);
}

TEST(ThreadedModelTest, APageGoneBeforeItsAnswerIsLeftAlone) {
    ThreadedModel model;
    answerLinkDown(model.driver);
    model.app.Start();
    ASSERT_TRUE(model.settle());
    model.gated.close();
    auto stats = std::make_unique<CStatsPageVars>(model.app, model.page);
    EXPECT_EQ(stats->Refresh(), PageRefresh::Pending);
    ASSERT_TRUE(model.gated.exchangeHeld());
    stats.reset();
    model.page.control(CStatsPageVars::kSignalStrength).text = "kept";
    model.gated.open();
    ASSERT_TRUE(model.settle());
    EXPECT_EQ(model.text(CStatsPageVars::kSignalStrength), "kept");
}

}  // namespace
