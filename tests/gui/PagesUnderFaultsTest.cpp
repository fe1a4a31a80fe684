// The General and Statistics pages over the real library while the simulated adapter is
// unplugged, killed, stalled or answering garbage: each refresh returns instead of hanging,
// the pages show their not-connected texts, and once the adapter is back the poller and the
// main tick bring the network back to the pages by themselves.
#include <QtTest>
#include <chrono>
#include <cstdlib>

#include "GuiHarness.h"
#include "MainAbout.h"
#include "MainGen.h"
#include "MainStats.h"
#include "MainWindowPort.h"
#include "Poll.h"
#include "ProfileActions.h"
#include "SimFaults.h"
#include "StationMngr.h"

using namespace faults;
using namespace std::chrono_literals;
using guitest::GuiHarness;

Q_DECLARE_METATYPE(faults::FaultInfo)

namespace {

constexpr char kNetwork[] = "Harbour";
// An adapter that lost its association gets it back from the automatic selection: once the
// connect countdown has given up on the station it was waiting for (a few restarts of two
// ticks), the next third tick connects the profile, and the adapter joins after its delay.
constexpr int kTicksToReassociate = 40;

QString textOf(WidgetControlContainer& controls, int id) {
    return QString::fromStdString(controls.text(id));
}

// The two pages as the main tick refreshes them.
class PagesWindow : public MainWindowPort {
public:
    PagesWindow(CMainGen& general, CMainStats& statistics)
        : m_general(general), m_statistics(statistics) {}
    void RefreshPages(bool) override {
        m_general.Refresh();
        m_statistics.Refresh();
    }
    bool IsSiteWindowVisible() override { return false; }
    void RefreshSiteWindow() override {}
    void SetTrayTip(const std::string&) override {}

private:
    CMainGen& m_general;
    CMainStats& m_statistics;
};

struct FaultWorld {
    FaultWorld() { guitest::seedProfiles(harness.store(), {{"Dock", kNetwork, 0, 0, 2}}); }
    CPelmoraApp& app() { return harness.app(); }
    bool associated() {
        return sim.control("state").find(std::string("\"ssid\":\"") + kNetwork +
                                         "\",\"up\":true") != std::string::npos;
    }
    QString network() { return textOf(general.Controls(), CGeneralPageVars::kSsid); }
    // One poller tick, then the main tick.
    void tick() {
        app().Poller()->Tick();
        app().OnMainTick(&window);
    }
    // Ticks until the General page shows the network; the ticks it took, or -1.
    int ticksUntilTheNetworkShows(int limit) {
        for (int ticks = 1; ticks <= limit; ++ticks) {
            QTest::qWait(100);
            tick();
            if (network() == QString::fromUtf8(kNetwork)) {
                return ticks;
            }
        }
        return -1;
    }

    GuiHarness harness;
    testsupport::TempDir work;
    SimFaults sim{harness.adapterDir(), work.file("eeprom")};
    CMainGen general{harness.app()};
    CMainStats statistics{harness.app()};
    CMainAbout about{harness.app()};
    PagesWindow window{general, statistics};
};

}  // namespace

class PagesUnderFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        ::setenv("W32N50_TIMEOUT_MS", std::to_string(kWireTimeout.count()).c_str(), 1);
    }

    void pagesShowNotConnectedDuringAFaultAndTheNetworkAfterIt_data() {
        QTest::addColumn<FaultInfo>("fault");
        for (const FaultInfo& fault : kFaults) {
            QTest::newRow(fault.name) << fault;
        }
    }

    void pagesShowNotConnectedDuringAFaultAndTheNetworkAfterIt() {
        QFETCH(FaultInfo, fault);
        FaultWorld world;
        QVERIFY(world.sim.ready());
        QVERIFY(world.app().Start());
        world.app().Poller()->Begin();
        world.general.Activate();
        world.statistics.Activate();
        world.about.Activate();
        QVERIFY(CProfileActions(world.app()).Connect("Dock"));
        QVERIFY(testsupport::waitUntil([&] { return world.associated(); }));
        // The rates come from the associated station, known once a scan has found it.
        world.app().Stations()->TriggerScan();
        QVERIFY(world.ticksUntilTheNetworkShows(20) > 0);
        QVERIFY(testsupport::waitUntil([&] {
            world.tick();
            return textOf(world.statistics.Controls(), CStatsPageVars::kNetworkRate) ==
                   QStringLiteral("54 Mbps");
        }));
        // What is true only while the adapter answers, shown before the fault.
        QVERIFY(!textOf(world.general.Controls(), CGeneralPageVars::kRadioStatus).isEmpty());
        QVERIFY(!textOf(world.statistics.Controls(), CStatsPageVars::kReceiving).isEmpty());
        QVERIFY(!textOf(world.about.Controls(), CAboutPageVars::kMacAddress).isEmpty());

        QVERIFY(world.sim.inject(fault, "any"));
        // The refreshes give up on the adapter instead of waiting on it; how long they may hold
        // the window is measured by bench/system/event-loop-stall.sh.
        for (PropertyPage* page : {static_cast<PropertyPage*>(&world.general),
                                   static_cast<PropertyPage*>(&world.statistics)}) {
            testsupport::runWatched(
                [&] { world.window.RefreshPages(false); },
                "a refresh of the pages (" + page->objectName().toStdString() + ")");
        }
        world.about.Refresh();
        QCOMPARE(world.network(), QStringLiteral("Not Connected"));
        for (int id : guitest::kGeneralEmptiedIds) {
            QCOMPARE(textOf(world.general.Controls(), id), QString());
        }
        QCOMPARE(textOf(world.statistics.Controls(), CStatsPageVars::kSignalStrength),
                 QStringLiteral("N/A"));
        QCOMPARE(textOf(world.statistics.Controls(), CStatsPageVars::kNetworkRate), QString());
        // Nothing of the adapter that no longer answers stays in sight.
        QCOMPARE(textOf(world.general.Controls(), CGeneralPageVars::kRadioStatus), QString());
        QCOMPARE(textOf(world.statistics.Controls(), CStatsPageVars::kReceiving), QString());
        QCOMPARE(textOf(world.statistics.Controls(), CStatsPageVars::kSending), QString());
        QCOMPARE(textOf(world.about.Controls(), CAboutPageVars::kDriverVersion),
                 QStringLiteral("Not Connected"));
        QCOMPARE(textOf(world.about.Controls(), CAboutPageVars::kMacAddress), QString());

        QVERIFY(world.sim.restore(fault));
        // Garbage and a stall leave the association in place: two ticks show it again. An
        // unplugged or restarted adapter forgot it, and the automatic selection brings it back.
        const bool forgotten = fault.fault == Fault::Unplugged || fault.fault == Fault::Killed;
        int ticks = world.ticksUntilTheNetworkShows(forgotten ? kTicksToReassociate : 2);
        QVERIFY2(ticks > 0, "the pages did not show the network again");
        QVERIFY(world.app().IsConnected());
        qInfo() << "shown again after" << ticks << "ticks";
        if (!forgotten) {
            QCOMPARE(textOf(world.general.Controls(), CGeneralPageVars::kNetworkRate),
                     QStringLiteral("54 Mbps"));
            QCOMPARE(textOf(world.statistics.Controls(), CStatsPageVars::kNetworkRate),
                     QStringLiteral("54 Mbps"));
        }
    }
};

QTEST_MAIN(PagesUnderFaultsTest)
#include "PagesUnderFaultsTest.moc"
