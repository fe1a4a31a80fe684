// The poller thread and the window thread together: samples reach the charts and the tray tip
// reaches the icon on the window's thread. Run under ThreadSanitizer too.
#include <QTabWidget>
#include <QtTest>

#include "GuiHarness.h"
#include "MainStats.h"
#include "PelmoraDlg.h"
#include "PelmoraWinApp.h"
#include "contract/DriverVars.h"

using guitest::GuiHarness;

class ThreadsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pollerSamplesReachTheChartsAndTheTrayTip() {
        GuiHarness::Options options;
        options.runPoller = true;
        GuiHarness harness(options);
        // Three ticks: the poller asks for the refresh that finds the station on the tick on
        // which it also looks at the link, every third one.
        harness.store().writeInt("", "Polling Interval", 3000);
        auto driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, guitest::ScriptedAssociation{});
        CPelmoraWinApp program(harness.services());
        program.InitInstance();
        CPelmoraDlg& window = *program.MainWindow();
        window.sheet().setCurrentIndex(CPelmoraDlg::kStatisticsPage);

        QTRY_VERIFY_WITH_TIMEOUT(
            window.StatisticsPage().ChartValues(CMainStats::kReceiveChart).size() >= 3, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(window.trayIcon().tip(),
                                  QStringLiteral("Tarvelo Utility\nConnected to:\nHarbour"), 15000);
        // Leaving the page detaches it: no more points arrive.
        window.sheet().setCurrentIndex(CPelmoraDlg::kAboutPage);
        QCoreApplication::processEvents();
        int added = window.StatisticsPage().PointsAdded();
        int samples = driver->requestsWithCode(VAR_COUNTERS);
        QTRY_VERIFY_WITH_TIMEOUT(driver->requestsWithCode(VAR_COUNTERS) >= samples + 3, 15000);
        QCOMPARE(window.StatisticsPage().PointsAdded(), added);

        program.ExitInstance();
        QVERIFY(!program.App().IsConnected());
    }
};

QTEST_MAIN(ThreadsTest)
#include "ThreadsTest.moc"
