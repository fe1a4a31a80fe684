// The General, Statistics and About pages against scripted adapters.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "GuiHarness.h"
#include "MainAbout.h"
#include "MainGen.h"
#include "MainStats.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "WidgetControlContainer.h"
#include "contract/DriverVars.h"

using guitest::GuiHarness;
using guitest::ScriptedAssociation;
using testsupport::CodeScript;

namespace {

constexpr uint32_t kPhyA = 0;
constexpr uint32_t kPhyB = 1;
constexpr uint32_t kPhyG = 2;

QString textOf(WidgetControlContainer& controls, int id) {
    return QString::fromStdString(controls.text(id));
}

// The poller's full refresh finds the station the adapter is associated with.
void refreshStations(CPelmoraApp& app) {
    QVERIFY(app.Stations() != nullptr);
    app.Stations()->RefreshStations();
}

}  // namespace

class PagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void generalPageWithoutAdapterShowsNotConnectedAndPicksTheAdapterUpLater() {
        GuiHarness harness;
        QVERIFY(!harness.app().Start());
        CMainGen page(harness.app());
        page.Activate();
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kSsid), QStringLiteral("Not Connected"));
        for (int id : guitest::kGeneralEmptiedIds) {
            QCOMPARE(textOf(page.Controls(), id), QString());
        }

        // Every exchange tries the connect again, so a plugged adapter shows at the next refresh.
        auto driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, ScriptedAssociation{});
        page.Refresh();
        QVERIFY(harness.app().IsConnected());
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kSsid), QStringLiteral("Harbour"));
    }

    void generalPageShowsNotConnectedUntilItsFirstRefresh() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, ScriptedAssociation{});
        QVERIFY(harness.app().Start());
        CMainGen page(harness.app());
        page.Initialise();
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kSsid), QStringLiteral("Not Connected"));
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kMaxRate), QString());

        page.Refresh();
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kSsid), QStringLiteral("Harbour"));
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kChannelFrequency),
                 QStringLiteral("6 / 2.437 GHz - 802.11g"));
    }

    void generalPageWhenTheLinkIsLostKeepsOnlyTheRadioStatus() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, ScriptedAssociation{});
        driver->scriptCode(VAR_HW_STATUS, CodeScript::replying({{8, guitest::le32(1)}}));
        QVERIFY(harness.app().Start());
        refreshStations(harness.app());
        CMainGen page(harness.app());
        page.Activate();
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kLinkQuality), QStringLiteral("50%"));
        const QString radio = QStringLiteral("HW Status:  Ready; RF Status 1.");
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kRadioStatus), radio);

        guitest::scriptNotAssociated(*driver);
        page.Refresh();
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kSsid), QStringLiteral("Not Connected"));
        for (int id : guitest::kGeneralEmptiedIds) {
            QCOMPARE(textOf(page.Controls(), id), QString());
        }
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kRadioStatus), radio);
    }

    void generalPageShowsTheRadioStatusAgainWhenTheAdapterAnswersAgain() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        guitest::scriptNotAssociated(*driver);
        driver->scriptCode(VAR_HW_STATUS, CodeScript::replying({{8, guitest::le32(1)}}));
        QVERIFY(harness.app().Start());
        CMainGen page(harness.app());
        page.Activate();
        const QString radio = QStringLiteral("HW Status:  Ready; RF Status 1.");
        QTRY_COMPARE(textOf(page.Controls(), CGeneralPageVars::kRadioStatus), radio);

        driver->scriptCode(VAR_LINK_STATE, CodeScript::refused());
        page.Refresh();
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kRadioStatus), QString());

        // Back, but without a link: only the link state would be read.
        guitest::scriptNotAssociated(*driver);
        page.Refresh();
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kSsid), QStringLiteral("Not Connected"));
        QCOMPARE(textOf(page.Controls(), CGeneralPageVars::kRadioStatus), radio);
        const int reads = driver->requestsWithCode(VAR_HW_STATUS);
        page.Refresh();
        QCOMPARE(driver->requestsWithCode(VAR_HW_STATUS), reads);
    }

    void generalAndStatisticsRatesFollowThePhy_data() {
        QTest::addColumn<uint32_t>("phy");
        QTest::addColumn<QString>("rate");
        QTest::newRow("802.11a") << kPhyA << QStringLiteral("54 Mbps");
        QTest::newRow("802.11b") << kPhyB << QStringLiteral("11 Mbps");
        QTest::newRow("802.11g") << kPhyG << QStringLiteral("54 Mbps");
    }

    void generalAndStatisticsRatesFollowThePhy() {
        QFETCH(uint32_t, phy);
        QFETCH(QString, rate);
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        ScriptedAssociation association;
        association.phyType = phy;
        guitest::scriptAssociation(*driver, association);
        QVERIFY(harness.app().Start());
        refreshStations(harness.app());

        CMainGen general(harness.app());
        general.Activate();
        QCOMPARE(textOf(general.Controls(), CGeneralPageVars::kMaxRate), rate);
        QCOMPARE(textOf(general.Controls(), CGeneralPageVars::kNetworkRate), rate);
        CMainStats statistics(harness.app());
        statistics.Activate();
        QCOMPARE(textOf(statistics.Controls(), CStatsPageVars::kNetworkRate), rate);
    }

    // A network name is whatever a radio sends, markup included: it is shown, not rendered.
    void aNetworkNameThatLooksLikeMarkupIsShownAsItIs() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        ScriptedAssociation association;
        association.ssid = "<b>Evil</b><img src=x>";
        guitest::scriptAssociation(*driver, association);
        QVERIFY(harness.app().Start());
        CMainGen general(harness.app());
        general.Activate();
        QLabel* ssid = nullptr;
        for (QLabel* label : general.findChildren<QLabel*>()) {
            if (label->property(kControlIdProperty).toInt() == CGeneralPageVars::kSsid) {
                ssid = label;
            }
        }
        QVERIFY(ssid != nullptr);
        QCOMPARE(ssid->text(), QStringLiteral("<b>Evil</b><img src=x>"));
        QCOMPARE(ssid->textFormat(), Qt::PlainText);
    }

    void statisticsWithoutAssociationShowsNAAndKeepsThroughput() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, ScriptedAssociation{});
        driver->scriptCode(VAR_SNR, CodeScript::replying({{8, guitest::le32(27)}}));
        QVERIFY(harness.app().Start());
        refreshStations(harness.app());
        CMainStats page(harness.app());
        page.Activate();
        page.Refresh();
        QCOMPARE(textOf(page.Controls(), CStatsPageVars::kSnr), QStringLiteral("27 dB"));
        QCOMPARE(textOf(page.Controls(), CStatsPageVars::kReceiving), QStringLiteral("0 KB/sec"));
        page.Controls().setText(CStatsPageVars::kReceiving, "42 KB/sec");
        page.Controls().setText(CStatsPageVars::kSending, "7 KB/sec");

        guitest::scriptNotAssociated(*driver);
        page.Refresh();
        QCOMPARE(textOf(page.Controls(), CStatsPageVars::kSignalStrength), QStringLiteral("N/A"));
        QCOMPARE(textOf(page.Controls(), CStatsPageVars::kSnr), QString());
        QCOMPARE(textOf(page.Controls(), CStatsPageVars::kNetworkRate), QString());
        QCOMPARE(textOf(page.Controls(), CStatsPageVars::kReceiving), QStringLiteral("42 KB/sec"));
        QCOMPARE(textOf(page.Controls(), CStatsPageVars::kSending), QStringLiteral("7 KB/sec"));
    }

    void statisticsResetWhileUnpluggedShowsTheDriverError() {
        GuiHarness harness;
        harness.app().Start();
        CMainStats page(harness.app());
        page.Activate();
        auto* reset =
            qobject_cast<QPushButton*>(page.Controls().widget(CMainStats::kResetButtonId));
        QVERIFY(reset != nullptr);
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(harness.messages().texts,
                 std::vector<std::string>{StringTable::Load(string_id::kDriverConnectError)});
    }

    void statisticsResetReachesTheDriverWithoutMessage() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        QVERIFY(harness.app().Start());
        CMainStats page(harness.app());
        page.Activate();
        QTest::mouseClick(
            qobject_cast<QPushButton*>(page.Controls().widget(CMainStats::kResetButtonId)),
            Qt::LeftButton);
        QCOMPARE(driver->requestsWithCode(VAR_RESET_COUNTERS), 1);
        QVERIFY(harness.messages().texts.empty());
    }

    void statisticsChartsArePresentHiddenAndScrollTwentyPoints() {
        GuiHarness harness;
        harness.app().Start();
        CMainStats page(harness.app());
        page.Activate();
        for (auto chart : {CMainStats::kReceiveChart, CMainStats::kTransmitChart}) {
            QVERIFY(page.ChartView(chart) != nullptr);
            QVERIFY(page.ChartView(chart)->isHidden());
            QVERIFY(page.ChartView(chart)->parentWidget()->isHidden());
        }
        QVERIFY(page.Controls().widget(CMainStats::kAdvancedButtonId)->isEnabled());
        QVERIFY(!page.Controls().widget(CMainStats::kAdvancedButtonId)->isHidden());

        for (int point = 0; point < CMainStats::kChartPoints; ++point) {
            page.AddPoint(point, point * 10, 999 - point);
        }
        QTRY_COMPARE(page.ChartValues(CMainStats::kReceiveChart).size(), 20);
        QCOMPARE(page.ChartValues(CMainStats::kReceiveChart).first(), 0.0);
        QCOMPARE(page.ChartValues(CMainStats::kTransmitChart).last(), 980.0);
        // The twenty-first point starts the charts afresh.
        page.AddPoint(0, 500, 250);
        QTRY_COMPARE(page.ChartValues(CMainStats::kReceiveChart), QVector<double>{500.0});
        QCOMPARE(page.ChartValues(CMainStats::kTransmitChart), QVector<double>{250.0});
    }

    void aboutPageWithoutAdapterKeepsNotConnected() {
        GuiHarness harness;
        harness.app().Start();
        CMainAbout page(harness.app());
        page.Activate();
        QCOMPARE(textOf(page.Controls(), CAboutPageVars::kDriverVersion),
                 QStringLiteral("Not Connected"));
        for (int id : {CAboutPageVars::kRegulatoryDomain, CAboutPageVars::kFirmwareVersion,
                       CAboutPageVars::kNvmVersion, CAboutPageVars::kMacAddress}) {
            QCOMPARE(textOf(page.Controls(), id), QString());
        }
        QCOMPARE(textOf(page.Controls(), CAboutPageVars::kDeviceName),
                 QStringLiteral("Tarvelo Utility"));
        QCOMPARE(textOf(page.Controls(), CAboutPageVars::kVersion), QStringLiteral("2.2.1"));
        QVERIFY(page.Controls().widget(CMainAbout::kGenerateReportButtonId)->isHidden());
    }

    void aboutPageShowsTheRegulatoryDomain_data() {
        QTest::addColumn<uint32_t>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ETSI") << 0x30u << QStringLiteral("ETSI (EUROPE)");
        QTest::newRow("Japan") << 0x40u << QStringLiteral("JAPAN");
        QTest::newRow("unknown") << 0x99u << QStringLiteral("None");
    }

    void aboutPageShowsTheRegulatoryDomain() {
        QFETCH(uint32_t, code);
        QFETCH(QString, shown);
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        driver->scriptCode(VAR_REG_DOMAIN, CodeScript::replying({{8, guitest::le32(code)}}));
        driver->scriptCode(VAR_VERSIONS, CodeScript::replying({{16, guitest::le32(3)},
                                                               {20, guitest::le32(2)},
                                                               {24, guitest::le32(7)},
                                                               {28, guitest::le32(14)}}));
        QVERIFY(harness.app().Start());
        CMainAbout page(harness.app());
        page.Activate();
        QCOMPARE(textOf(page.Controls(), CAboutPageVars::kRegulatoryDomain), shown);
        QCOMPARE(textOf(page.Controls(), CAboutPageVars::kDriverVersion),
                 QStringLiteral("3.2.7.14"));
        QCOMPARE(textOf(page.Controls(), CAboutPageVars::kVersion), QStringLiteral("2.2.1"));
    }
};

QTEST_MAIN(PagesTest)
#include "PagesTest.moc"
