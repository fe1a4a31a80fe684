// Control commands and the scenario's timeline, without sockets.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "AdapterController.h"
#include "SimTestKit.h"
#include "contract/ScanTable.h"

using namespace simtest;
using namespace std::chrono_literals;

namespace {

class FakePresence : public sim::AdapterPresence {
public:
    bool plugIn() override {
        ++plugIns;
        plugged = true;
        return true;
    }
    void unplug() override { plugged = false; }
    bool pluggedIn() const override { return plugged; }

    bool plugged = true;
    int plugIns = 0;
};

class Controller : public ::testing::Test {
protected:
    // The default arguments give plain fixtures an empty timeline with no cycle; a derived fixture
    // passes its own events.
    explicit Controller(std::vector<sim::TimedCommand> events = {},
                        std::optional<sim::SimTime> cycle = {})
        : controller(*driver.adapter, faults, presence, driver.clock, std::move(events), cycle) {}

    // Runs a whole scan: start it, let 2 s pass so that it can finish, then search the table for
    // the name. It moves the clock by 2 s but does not tick, so events falling due meanwhile wait
    // for the next tick().
    bool cellHeard(const std::string& ssid) {
        driver.exchange(contract::VarCode::StartScan);
        driver.advance(2s);
        Record table = driver.exchange(contract::VarCode::ScanList);
        auto heard = contract::ScanTable(table).entries(contract::ScanTable::Block::AccessPoints);
        return std::any_of(heard.begin(), heard.end(),
                           [&](const contract::ScanEntry& entry) { return entry.ssid == ssid; });
    }

    // Members are built in this order. The controller is constructed from the three above it, so
    // it has to stay last.
    SimDriver driver;
    sim::FaultPlan faults;
    FakePresence presence;
    sim::AdapterController controller;
};

class ControllerWithTimeline : public Controller {
protected:
    // Hide is due at 1 s and show at 3 s. With a cycle of 10 s they come round again at 11 s and
    // 13 s.
    ControllerWithTimeline()
        : Controller({{1000ms, "hide lighthouse"}, {3000ms, "show lighthouse"}},
                     sim::SimTime(10000)) {}
};

}  // namespace

TEST_F(Controller, UnplugAndReplugStartTheDeviceAfresh) {
    driver.connect(sim::NetworkMode::Infrastructure, "Harbour", sim::Security::None);
    driver.advance(600ms);
    ASSERT_TRUE(driver.linkUp());
    EXPECT_EQ(controller.execute("unplug"), "ok");
    EXPECT_FALSE(presence.plugged);
    driver.advance(1h);
    // An hour has passed, so a replug timer set by mistake would fire on this tick.
    controller.tick();
    EXPECT_FALSE(presence.plugged) << "no timed replug was asked for";
    EXPECT_EQ(controller.execute("replug"), "ok");
    EXPECT_TRUE(presence.plugged);
    EXPECT_FALSE(driver.linkUp()) << "a replugged adapter has no link";
    // The settings are gone as well as the link: the SSID given before the unplug no longer reads
    // back.
    EXPECT_EQ(driver.ssid(), "");
}

TEST_F(Controller, ATimedUnplugComesBackOnTheTickAfterItsTime) {
    EXPECT_EQ(controller.execute("unplug 2"), "ok");
    // This stops 100 ms short of the 2 s asked for; the next advance lands exactly on it, which
    // shows that the moment itself counts as due.
    driver.advance(1900ms);
    controller.tick();
    EXPECT_FALSE(presence.plugged);
    driver.advance(100ms);
    controller.tick();
    EXPECT_TRUE(presence.plugged);
    // The fake starts out plugged without counting it, so 1 means that the timed return plugged in
    // once and the earlier tick did not.
    EXPECT_EQ(presence.plugIns, 1);
}

TEST_F(Controller, FaultCommandsReachTheFaultPlan) {
    EXPECT_EQ(controller.execute("refuse 0x70"), "ok");
    EXPECT_EQ(faults.forCode(0x70)->kind, sim::Fault::Kind::Refuse);
    // 112 is 0x70 in decimal, so this command hits the same code as the refusal above and replaces
    // it.
    EXPECT_EQ(controller.execute("status 112 9"), "ok");
    EXPECT_EQ(faults.forCode(0x70)->status, 9u);
    EXPECT_EQ(controller.execute("malformed trace close"), "ok");
    EXPECT_EQ(faults.forTrace()->malformed, sim::MalformedKind::Close);
    EXPECT_EQ(controller.execute("stall 1.5"), "ok");
    // A stall is kept as an end time on the simulated clock: 1.5 s becomes now plus 1500 ms.
    EXPECT_EQ(faults.stalledUntil(), driver.clock.now() + 1500ms);
    // With a code, clear removes the fault of that code and leaves the trace fault alone. Without
    // one it removes the rest and resets the stall time to zero.
    EXPECT_EQ(controller.execute("clear 0x70"), "ok");
    EXPECT_FALSE(faults.forCode(0x70));
    EXPECT_TRUE(faults.forTrace());
    EXPECT_EQ(controller.execute("clear"), "ok");
    EXPECT_FALSE(faults.forTrace());
    EXPECT_EQ(faults.stalledUntil(), sim::SimTime(0));
}

TEST_F(Controller, WorldCommandsChangeWhatIsHeard) {
    EXPECT_EQ(controller.execute("hide harbour-1"), "ok");
    EXPECT_EQ(controller.execute("hide harbour-6"), "ok");
    // Three cells share the name Harbour. Two are hidden by their ids; the third is addressed by
    // its BSSID and made too weak to hear, so the name vanishes from the scan.
    EXPECT_EQ(controller.execute("signal 00:1B:2C:10:0B:03 -99"), "ok");
    EXPECT_FALSE(cellHeard("Harbour"));
    EXPECT_EQ(controller.execute("show harbour-6"), "ok");
    EXPECT_TRUE(cellHeard("Harbour"));
    EXPECT_EQ(controller.execute("hardware notready"), "ok");
    EXPECT_EQ(u32At(driver.exchange(contract::VarCode::HardwareStatus), 8), 0u);
}

TEST_F(Controller, ErrorsAreAnsweredNotIgnored) {
    EXPECT_EQ(controller.execute("hide atlantis"), "error: no cell 'atlantis'");
    EXPECT_EQ(controller.execute("signal atlantis -50"), "error: no cell 'atlantis'");
    // rfind with position 0 can match at the very start and nowhere else, so this checks the
    // prefix and leaves the wording free.
    EXPECT_EQ(controller.execute("fly away").rfind("error: ", 0), 0u);
    EXPECT_EQ(controller.execute("").rfind("error: ", 0), 0u);
}

TEST_F(Controller, StateIsOneLineOfJson) {
    controller.execute("refuse any");
    controller.execute("unplug");
    std::string line = controller.execute("state");
    // A reader that takes one line per answer would cut the JSON short at a line break.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    auto state = nlohmann::json::parse(line);
    EXPECT_EQ(state["pluggedIn"], false);
    EXPECT_EQ(state["faults"], nlohmann::json::array({"refuse any"}));
    EXPECT_EQ(state["link"]["up"], false);
}

// What the system measurements count: each OID request the driver answered, whatever it asked.
TEST_F(Controller, StateCountsTheRequestsAnswered) {
    // Asking for the state goes to the controller and not through the driver, so reading the
    // counter does not raise it.
    auto requests = [&] { return nlohmann::json::parse(controller.execute("state"))["requests"]; };
    uint64_t before = requests();
    driver.exchange(contract::VarCode::LinkState);
    driver.exchange(contract::VarCode::ScanList);
    driver.exchangeRaw(0xdead);
    EXPECT_EQ(requests(), before + 3);
}

TEST_F(ControllerWithTimeline, EventsRunAtTheirTimesAndTheCycleRepeatsThem) {
    auto lighthouseHeard = [&] { return cellHeard("Lighthouse"); };
    controller.tick();               // at 0 s nothing is due
    EXPECT_TRUE(lighthouseHeard());  // each scan moves the clock on by 2 s
    controller.tick();               // at 2 s the hide (due at 1 s) runs
    EXPECT_FALSE(lighthouseHeard());
    controller.tick();  // at 4 s the show (due at 3 s) runs
    EXPECT_TRUE(lighthouseHeard());
    // Three scans have brought the clock to 6 s, and 5 s more makes 11 s: one cycle of 10 s plus
    // the hide's 1 s.
    driver.advance(5s);  // 11 s: the second cycle's hide
    controller.tick();
    EXPECT_FALSE(lighthouseHeard());
}
