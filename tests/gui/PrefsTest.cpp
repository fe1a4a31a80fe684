// The Preferences dialog: what it shows, what it stores, and what the pages make of it.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "DesktopPreferences.h"
#include "GuiHarness.h"
#include "MainGen.h"
#include "MainStats.h"
#include "Poll.h"
#include "Prefs.h"
#include "StationMngr.h"
#include "WidgetControlContainer.h"
#include "contract/DriverVars.h"
#include "platform/AutostartEntry.h"

using guitest::GuiHarness;
using testsupport::CodeScript;

namespace {

template <typename Widget>
Widget* control(QWidget& dialog, int id) {
    auto* widget = qobject_cast<Widget*>(findWidgetByControlId(&dialog, id));
    if (widget == nullptr) {
        qFatal("no control %d", id);
    }
    return widget;
}

void click(QWidget& dialog, int id) {
    QTest::mouseClick(control<QAbstractButton>(dialog, id), Qt::LeftButton);
}

uint32_t storedInt(GuiHarness& harness, const char* entry) {
    auto value = harness.store().stored("", entry);
    if (!value || !std::holds_alternative<uint32_t>(*value)) {
        return 0xFFFFFFFFu;
    }
    return std::get<uint32_t>(*value);
}

}  // namespace

class PrefsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstRunShowsTheDefaults() {
        GuiHarness harness;
        harness.app().Start();
        CPrefs prefs(harness.app(), nullptr);
        QCOMPARE(control<QLineEdit>(prefs, CPrefs::kIntervalEditId)->text(), QStringLiteral("10"));
        QVERIFY(control<QRadioButton>(prefs, CPrefs::kPercentButtonId)->isChecked());
        QVERIFY(!control<QRadioButton>(prefs, CPrefs::kDbmButtonId)->isChecked());
        QVERIFY(control<QRadioButton>(prefs, CPrefs::kPassiveButtonId)->isChecked());
        QVERIFY(!control<QRadioButton>(prefs, CPrefs::kActiveButtonId)->isChecked());
        for (int id : {CPrefs::kPassiveButtonId, CPrefs::kActiveButtonId, CPrefs::kPowerSaveComboId,
                       CPrefs::kScanBandComboId}) {
            QVERIFY(!findWidgetByControlId(&prefs, id)->isEnabled());
        }
        QCOMPARE(control<QComboBox>(prefs, CPrefs::kScanBandComboId)->currentText(),
                 QStringLiteral("(802.11) a/b/g"));
        QCOMPARE(control<QComboBox>(prefs, CPrefs::kPowerSaveComboId)->currentText(),
                 QStringLiteral("Max. Performance"));
        QVERIFY(control<QComboBox>(prefs, CPrefs::kCountryComboId)->parentWidget()->isHidden());
        QCOMPARE(harness.store().writes(), 0);
    }

    void storedValuesAreShown() {
        GuiHarness harness;
        harness.store().writeInt("", "Polling Interval", 25000);
        harness.store().writeInt("", "dBm-Percent", 1);
        harness.store().writeInt("", "Active", 1);
        harness.store().writeInt("", "Scan-Band", 2);
        harness.store().writeInt("", "Power-Save", 1);
        harness.app().Start();
        CPrefs prefs(harness.app(), nullptr);
        QCOMPARE(control<QLineEdit>(prefs, CPrefs::kIntervalEditId)->text(), QStringLiteral("25"));
        QVERIFY(control<QRadioButton>(prefs, CPrefs::kDbmButtonId)->isChecked());
        QVERIFY(control<QRadioButton>(prefs, CPrefs::kActiveButtonId)->isChecked());
        QCOMPARE(control<QComboBox>(prefs, CPrefs::kScanBandComboId)->currentIndex(), 2);
        QCOMPARE(control<QComboBox>(prefs, CPrefs::kPowerSaveComboId)->currentIndex(), 1);
    }

    void defaultsThenOkStoresTheFiveValues() {
        GuiHarness harness;
        harness.store().writeInt("", "Polling Interval", 42000);
        harness.store().writeInt("", "dBm-Percent", 1);
        harness.store().writeInt("", "Scan-Band", 3);
        harness.store().writeInt("", "Power-Save", 2);
        harness.app().Start();
        CPrefs prefs(harness.app(), nullptr);
        click(prefs, CPrefs::kDefaultsButtonId);
        // Nothing is written before OK.
        QCOMPARE(harness.store().writes(), 4);
        click(prefs, 1);
        QCOMPARE(prefs.result(), int(QDialog::Accepted));
        QCOMPARE(storedInt(harness, "Polling Interval"), 10000u);
        QCOMPARE(storedInt(harness, "dBm-Percent"), 0u);
        QCOMPARE(storedInt(harness, "Active"), 1u);
        QCOMPARE(storedInt(harness, "Power-Save"), 0u);
        QCOMPARE(storedInt(harness, "Scan-Band"), 0u);
    }

    // An interval that is no whole number from 5 to 100, with other choices changed: OK and
    // Apply each say so once, put the focus on the interval and store nothing, the desktop's
    // choices included; the dialog stays open. Once the interval is fixed, OK stores it all.
    void anInvalidIntervalIsSaidOnceAndNothingIsStored_data() {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("Please enter an integer between 5 and 100.");
        const QString number = QStringLiteral("Please enter an integer.");
        QTest::newRow("3, OK") << QStringLiteral("3") << 1 << range;
        QTest::newRow("3, Apply") << QStringLiteral("3") << int(CPrefs::kApplyButtonId) << range;
        QTest::newRow("250, OK") << QStringLiteral("250") << 1 << range;
        QTest::newRow("not a number, OK") << QStringLiteral("x7") << 1 << number;
        QTest::newRow("empty, Apply") << QString() << int(CPrefs::kApplyButtonId) << number;
    }

    void anInvalidIntervalIsSaidOnceAndNothingIsStored() {
        QFETCH(QString, interval);
        QFETCH(int, button);
        QFETCH(QString, message);
        GuiHarness harness;
        harness.app().Start();
        auto entry = platform::AutostartEntry::ForUser();
        QVERIFY(entry && !entry->Exists());
        CPrefs prefs(harness.app(), nullptr);
        prefs.show();
        click(prefs, CPrefs::kDbmButtonId);
        prefs.NotificationsBox().setChecked(false);
        prefs.StartAtLoginBox().setChecked(true);
        auto* edit = control<QLineEdit>(prefs, CPrefs::kIntervalEditId);
        edit->setText(interval);
        int intervalBefore = harness.app().Poller()->Interval();
        click(prefs, button);

        QCOMPARE(harness.messages().texts, std::vector<std::string>{message.toStdString()});
        QCOMPARE(prefs.focusWidget(), edit);
        QVERIFY(prefs.isVisible());
        QCOMPARE(harness.store().writes(), 0);
        QVERIFY(!entry->Exists());
        QCOMPARE(harness.app().Poller()->Interval(), intervalBefore);

        edit->setText(QStringLiteral("25"));
        click(prefs, 1);
        QCOMPARE(prefs.result(), int(QDialog::Accepted));
        QCOMPARE(harness.messages().texts.size(), size_t{1});
        QCOMPARE(storedInt(harness, "Polling Interval"), 25000u);
        QCOMPARE(storedInt(harness, "dBm-Percent"), 1u);
        QVERIFY(!CDesktopPreferences::NotificationsOn(harness.app().Preferences()));
        QVERIFY(entry->Exists());
        QCOMPARE(harness.app().Poller()->Interval(), 25);
        // The entry starts the program that wrote it by its full path, on PATH or not.
        std::string written = testsupport::readFile(entry->Path());
        std::string exec = "\nExec=" + QCoreApplication::applicationFilePath().toStdString() + "\n";
        QVERIFY2(written.find(exec) != std::string::npos, written.c_str());
    }

    void cancelWritesNothing() {
        GuiHarness harness;
        harness.app().Start();
        CPrefs prefs(harness.app(), nullptr);
        click(prefs, CPrefs::kDbmButtonId);
        click(prefs, 2);
        QCOMPARE(harness.store().writes(), 0);
    }

    void hiddenCountryFollowsTheRegulatoryDomain_data() {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<uint32_t>("code");
        QTest::addColumn<int>("country");
        QTest::newRow("FCC") << false << 0x10u << 0;
        QTest::newRow("France") << false << 0x32u << 4;
        QTest::newRow("Japan") << false << 0x40u << 5;
        QTest::newRow("unknown") << false << 0x77u << 0;
        QTest::newRow("query fails") << true << 0x40u << 0;
    }

    void hiddenCountryFollowsTheRegulatoryDomain() {
        QFETCH(bool, refused);
        QFETCH(uint32_t, code);
        QFETCH(int, country);
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        driver->scriptCode(VAR_REG_DOMAIN, refused
                                               ? CodeScript::refused()
                                               : CodeScript::replying({{8, guitest::le32(code)}}));
        harness.app().Start();
        // The program's first tick learns the regulatory domain the dialog shows.
        harness.app().OnMainTick(nullptr);
        CPrefs prefs(harness.app(), nullptr);
        QCOMPARE(control<QComboBox>(prefs, CPrefs::kCountryComboId)->currentIndex(), country);
        click(prefs, 1);
        QVERIFY(!harness.store().stored("", "Country").has_value());
    }

    void switchingToDbmChangesTheSignalTextsAtTheNextRefresh() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, guitest::ScriptedAssociation{});
        QVERIFY(harness.app().Start());
        harness.app().Stations()->RefreshStations();
        CMainGen general(harness.app());
        general.Activate();
        CMainStats statistics(harness.app());
        statistics.Activate();
        QCOMPARE(general.Controls().text(CGeneralPageVars::kLinkQuality), std::string("50%"));
        QCOMPARE(statistics.Controls().text(CStatsPageVars::kSignalStrength), std::string("50%"));

        CPrefs prefs(harness.app(), nullptr);
        click(prefs, CPrefs::kDbmButtonId);
        click(prefs, CPrefs::kApplyButtonId);
        // Not before the refresh.
        QCOMPARE(general.Controls().text(CGeneralPageVars::kLinkQuality), std::string("50%"));
        general.Refresh();
        statistics.Refresh();
        QCOMPARE(general.Controls().text(CGeneralPageVars::kLinkQuality), std::string("-76dBm"));
        QCOMPARE(statistics.Controls().text(CStatsPageVars::kSignalStrength),
                 std::string("-76dBm"));
    }
};

QTEST_MAIN(PrefsTest)
#include "PrefsTest.moc"
