// The poller's sample against the simulated adapter through the real library, ticked directly:
// a tick during a fault returns instead of hanging, the second tick after the adapter
// returns samples again, and no descriptor is left behind by the faults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "MemoryProfileStore.h"
#include "ModelTestWorld.h"
#include "PelmoraApp.h"
#include "PlainDataProtector.h"
#include "Poll.h"
#include "SimFaults.h"
#include "TestSupport.h"
#include "TorvaneLibrary.h"
#include "torvane.h"

using namespace faults;
using namespace std::chrono_literals;

namespace {

size_t openDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

class PollerFault : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("W32N50_ADAPTERS", adapters.path().c_str(), 1);
        ::setenv("W32N50_TIMEOUT_MS", std::to_string(kWireTimeout.count()).c_str(), 1);
        ASSERT_TRUE(sim.ready());
    }
    // A tick; true when it took a sample.
    bool tickSampled(CPelmoraApp& app) {
        int slot = app.StatsSlotIndex();
        app.Poller()->Tick();
        return app.StatsSlotIndex() != slot;
    }

    testsupport::TempDir adapters;
    testsupport::TempDir work;
    SimFaults sim{adapters.path(), work.file("eeprom")};
};

TEST_F(PollerFault, SamplingResumesWithinTwoTicksOfEachFaultAndNoDescriptorLeaks) {
    testsupport::MemoryProfileStore store;
    TorvaneLibrary library;
    testsupport::PlainDataProtector protector;
    testsupport::RecordingMessages messages;
    CPelmoraApp app(
        CPelmoraApp::Services{library, store, protector, messages, {}, {}, false, false});
    ASSERT_TRUE(app.Start());
    app.Poller()->Begin();
    ASSERT_TRUE(tickSampled(app) || tickSampled(app));
    size_t baseline = openDescriptors();

    for (const FaultInfo& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        ASSERT_TRUE(sim.inject(fault, "0x370"));  // the counters
        testsupport::runWatched([&] { EXPECT_FALSE(tickSampled(app)); },
                                "a poller tick against the faulty adapter");

        ASSERT_TRUE(sim.restore(fault));
        bool first = tickSampled(app);
        bool second = tickSampled(app);
        EXPECT_TRUE(first || second) << "no sample in the two ticks after the adapter returned";
    }
    EXPECT_EQ(openDescriptors(), baseline);
    app.Exit();
    mivo_disconnect();
}

}  // namespace
