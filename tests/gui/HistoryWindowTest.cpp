// The history window behind the Statistics page's "Advanced" button: it opens on the poller's
// samples without asking the adapter, follows new samples while it is open, draws only what was
// measured (a period without a link is a gap in every line) and keeps its two charts on one
// time axis.
#include <QChart>
#include <QChartView>
#include <QPushButton>
#include <QtTest>
#include <cmath>

#include "GuiHarness.h"
#include "HistoryWindow.h"
#include "MainStats.h"
#include "StationMngr.h"
#include "WidgetControlContainer.h"
#include "contract/DriverVars.h"

using guitest::GuiHarness;
using guitest::ScriptedAssociation;
using testsupport::CodeScript;

namespace {

constexpr uint32_t kBytesPerKilobyte = 1000;
constexpr int kSnrDb = 27;

// The adapter's received bytes, spread over the counters the poller adds up.
void scriptReceived(testsupport::FakeDriver& driver, uint32_t bytes) {
    driver.scriptCode(VAR_COUNTERS, CodeScript::replying({{52, guitest::le32(bytes)}}));
}

QList<qreal> valuesOf(const QList<QPointF>& points) {
    QList<qreal> values;
    for (const QPointF& point : points) {
        values.append(point.y());
    }
    return values;
}

}  // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void advancedOpensTheHistoryOfThePollersTicksAndFollowsIt() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        ScriptedAssociation association;
        guitest::scriptAssociation(*driver, association);
        driver->scriptCode(VAR_SNR, CodeScript::replying({{8, guitest::le32(kSnrDb)}}));
        uint32_t received = 0;
        scriptReceived(*driver, received);
        QVERIFY(harness.app().Start());
        QVERIFY(harness.app().Stations() != nullptr);
        harness.app().Stations()->RefreshStations();

        CPoll& poll = *harness.app().Poller();
        poll.Begin();
        poll.Tick();  // the first tick samples nothing
        poll.Tick();  // the first sample takes the totals
        const QList<qreal> rates = {40, 12, 0};
        for (qreal rate : rates) {
            received += static_cast<uint32_t>(rate) * kBytesPerKilobyte;
            scriptReceived(*driver, received);
            poll.Tick();
        }

        CMainStats page(harness.app());
        page.Activate();
        auto* advanced =
            qobject_cast<QPushButton*>(page.Controls().widget(CMainStats::kAdvancedButtonId));
        QVERIFY(advanced != nullptr && advanced->isEnabled());
        int requestsBefore = driver->requestsSeen();
        QTest::mouseClick(advanced, Qt::LeftButton);
        CHistoryWindow* history = page.HistoryWindow();
        QVERIFY(history != nullptr);
        QVERIFY(history->isVisible());
        QCOMPARE(history->windowTitle(), QStringLiteral("Link History"));
        // What it shows comes from memory: the adapter was not asked.
        QCOMPARE(driver->requestsSeen(), requestsBefore);

        // Five ticks with a link: the two before any traffic was measured show no throughput.
        QCOMPARE(valuesOf(history->Points(CHistoryWindow::kReceiveSeries)), rates);
        QCOMPARE(valuesOf(history->Points(CHistoryWindow::kSignalSeries)),
                 QList<qreal>(5, association.signalDbm));
        QCOMPARE(valuesOf(history->Points(CHistoryWindow::kSnrSeries)), QList<qreal>(5, kSnrDb));
        QCOMPARE(history->Points(CHistoryWindow::kTransmitSeries).size(), 3);
        for (const QPointF& point : history->Points(CHistoryWindow::kSignalSeries)) {
            QVERIFY(point.x() <= 0.0 && point.x() > -1.0);
        }
        QVERIFY(history->SignalChart()->isVisible());
        QVERIFY(history->ThroughputChart()->isVisible());
        guitest::keepPicture(*history, "history-window-offscreen.png");

        // While open it follows the poller. A link gone adds nothing to any line, and the link
        // back starts a new piece of every line after the gap.
        guitest::scriptNotAssociated(*driver);
        poll.Tick();
        poll.Tick();
        history->Redraw();
        QCOMPARE(history->Points(CHistoryWindow::kSignalSeries).size(), 5);
        QCOMPARE(history->Points(CHistoryWindow::kReceiveSeries).size(), 3);
        guitest::scriptAssociation(*driver, association);
        harness.app().Stations()->RefreshStations();
        received += 7 * kBytesPerKilobyte;
        scriptReceived(*driver, received);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                poll.Tick();
                history->Redraw();
                return history->Pieces(CHistoryWindow::kReceiveSeries).size() == 2;
            }(),
            10000);
        for (CHistoryWindow::Series series :
             {CHistoryWindow::kSignalSeries, CHistoryWindow::kSnrSeries,
              CHistoryWindow::kReceiveSeries, CHistoryWindow::kTransmitSeries}) {
            QList<QList<QPointF>> pieces = history->Pieces(series);
            QCOMPARE(pieces.size(), 2);
            QVERIFY(pieces[0].last().x() < pieces[1].first().x());
        }
        QCOMPARE(history->Pieces(CHistoryWindow::kReceiveSeries)[0].size(), 3);

        // One time axis: a minute falls at the same place in both charts.
        QTRY_VERIFY([&] {
            QRectF signal = history->SignalChart()->chart()->plotArea();
            QRectF throughput = history->ThroughputChart()->chart()->plotArea();
            return !signal.isEmpty() && std::abs(signal.left() - throughput.left()) <= 1.0 &&
                   std::abs(signal.right() - throughput.right()) <= 1.0;
        }());

        // A second press brings the same window back.
        history->hide();
        QTest::mouseClick(advanced, Qt::LeftButton);
        QCOMPARE(page.HistoryWindow(), history);
        QVERIFY(history->isVisible());
    }
};

QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
