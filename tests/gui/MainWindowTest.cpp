// The main window: its sheet and buttons, the tray, the main tick's refreshes, and the
// windowed application's start and end.
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <thread>

#include "GuiHarness.h"
#include "MainAbout.h"
#include "MainGen.h"
#include "MainProfile.h"
#include "MainStats.h"
#include "PelmoraDlg.h"
#include "PelmoraWinApp.h"
#include "Prefs.h"
#include "WidgetControlContainer.h"
#include "WindowPlaceNote.h"
#include "contract/DriverVars.h"

using guitest::GuiHarness;

namespace {

// Counts the window system's reports of a window's state, as the window receives them.
class StateReports : public QObject {
public:
    // Qt drops the filter by itself when this object is destroyed. Reports that arrive before the
    // construction are not counted, so it has to exist before the first state request of interest.
    explicit StateReports(QWindow& window) { window.installEventFilter(this); }
    qsizetype count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            ++m_count;
        }
        // False passes the event on, so counting does not change how the window reacts.
        return false;
    }

private:
    qsizetype m_count = 0;
};

// The offscreen platform has no notification area; these stand for a desktop with or without one.
bool withNotificationArea() {
    return true;
}
bool withoutNotificationArea() {
    return false;
}

}  // namespace

// Qt Test runs each private slot as a test; a slot with a _data twin runs once per row of that
// table and fetches its columns by name. The tests build a fresh GuiHarness first, so it outlives
// the window that uses its application. Where an adapter is needed, it is plugged in before the
// application starts.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sheetHasThePagesAndButtonsInOrder() {
        GuiHarness harness;
        harness.app().Start();
        CPelmoraDlg window(harness.app(), QStringLiteral("Tarvelo Utility"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Tarvelo Utility"));
        QTabWidget& sheet = window.sheet();
        QCOMPARE(sheet.count(), 4);
        QCOMPARE(sheet.widget(0), &window.GeneralPage());
        // The General page is the tab's own widget, while for the other three it is enough that
        // the tab holds the page at some depth.
        QVERIFY(sheet.widget(1)->isAncestorOf(&window.ProfilesPage()));
        QVERIFY(sheet.widget(2)->isAncestorOf(&window.StatisticsPage()));
        QVERIFY(sheet.widget(3)->isAncestorOf(&window.AboutPage()));
        // The tabs, made before their pages, carry the pages' own titles.
        const QWidget* pages[] = {&window.GeneralPage(), &window.ProfilesPage(),
                                  &window.StatisticsPage(), &window.AboutPage()};
        for (int i = 0; i < sheet.count(); ++i) {
            QCOMPARE(sheet.tabText(i), pages[i]->windowTitle());
        }
        QCOMPARE(sheet.currentIndex(), 0);
        QCOMPARE(window.closeButton().text(), QStringLiteral("&Close"));
        QCOMPARE(window.preferencesButton().text(), QStringLiteral("&Preferences"));
        QCOMPARE(window.viewSiteButton().text(), QStringLiteral("&View Site"));
        // The lookup by control id must lead to the very button the accessor returns, not to a
        // look-alike.
        QCOMPARE(findWidgetByControlId(&window, CPelmoraDlg::kPreferencesButtonId),
                 &window.preferencesButton());
        QCOMPARE(findWidgetByControlId(&window, CPelmoraDlg::kViewSiteButtonId),
                 &window.viewSiteButton());
        QCOMPARE(window.preferencesButton().width(), window.viewSiteButton().width());
        const auto actions = window.actions();
        // Guards the next line, since last() must not be called on an empty list.
        QVERIFY(!actions.isEmpty());
        QCOMPARE(actions.last()->text(), QStringLiteral("Minimize"));
    }

    // The two expectations tell whose data was read: the SSID belongs to the General page and the
    // versions to the About page. About reads its versions on a full refresh only, and a full
    // refresh with Statistics in front reads neither, so even a full one stays with the active
    // page.
    void plainTickRefreshesOnlyTheActivePage_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("generalRead");
        QTest::addColumn<bool>("aboutRead");
        QTest::newRow("General, plain") << 0 << false << true << false;
        QTest::newRow("About, plain") << 3 << false << false << false;
        QTest::newRow("About, full") << 3 << true << false << true;
        QTest::newRow("Statistics, full") << 2 << true << false << false;
    }

    void plainTickRefreshesOnlyTheActivePage() {
        QFETCH(int, page);
        QFETCH(bool, full);
        QFETCH(bool, generalRead);
        QFETCH(bool, aboutRead);
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, guitest::ScriptedAssociation{});
        QVERIFY(harness.app().Start());
        CPelmoraDlg window(harness.app(), QStringLiteral("Tarvelo Utility"));
        window.show();
        // General is in front from the start, and selecting the current tab again changes nothing.
        // Going through About first makes General and Statistics be entered by a real page change,
        // before the counts below are taken.
        window.sheet().setCurrentIndex(CPelmoraDlg::kAboutPage);
        window.sheet().setCurrentIndex(page);
        // Starting and changing pages may already have read from the adapter, so the test looks at
        // how far the counts grow during the tick, not at their totals.
        int ssidReads = driver->requestsWithCode(VAR_GET_SSID);
        int versionReads = driver->requestsWithCode(VAR_VERSIONS);

        // This flag turns the next tick into a full refresh. The tick has to leave it cleared, or
        // the following ticks would be full as well.
        harness.app().m_refreshPending = full;
        harness.app().OnMainTick(&window);
        QCOMPARE(driver->requestsWithCode(VAR_GET_SSID) > ssidReads, generalRead);
        QCOMPARE(driver->requestsWithCode(VAR_VERSIONS) > versionReads, aboutRead);
        QVERIFY(!harness.app().m_refreshPending);
    }

    // Pages out of sight ask the adapter nothing; shown again, they catch up at once with the
    // refresh they missed.
    void pagesOutOfSightWaitForTheWindowToShow_data() {
        QTest::addColumn<bool>("minimised");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("full");
        QTest::addColumn<uint32_t>("code");
        // The casts give the values the types their columns were declared with, which Qt Test
        // checks as a row is filled.
        QTest::newRow("hidden to the tray, General, plain")
            << false << int(CPelmoraDlg::kGeneralPage) << false << uint32_t(VAR_GET_SSID);
        QTest::newRow("minimised, About, full")
            << true << int(CPelmoraDlg::kAboutPage) << true << uint32_t(VAR_VERSIONS);
    }

    void pagesOutOfSightWaitForTheWindowToShow() {
        QFETCH(bool, minimised);
        QFETCH(int, page);
        QFETCH(bool, full);
        QFETCH(uint32_t, code);
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, guitest::ScriptedAssociation{});
        QVERIFY(harness.app().Start());
        CPelmoraDlg window(harness.app(), QStringLiteral("Tarvelo Utility"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.sheet().setCurrentIndex(page);
        if (minimised) {
            window.setWindowState(Qt::WindowMinimized);
        } else {
            window.hide();
        }
        int reads = driver->requestsWithCode(code);

        // The plain request after the full one must not weaken what was missed. In the About row
        // the versions are read by a full refresh only, so the catch-up below succeeds only if the
        // full request is remembered past the plain one.
        window.RefreshPages(full);
        window.RefreshPages(false);
        QCOMPARE(driver->requestsWithCode(code), reads);

        // Clears the minimised state before showing, so the same two calls bring the window back
        // in both rows.
        window.setWindowState(Qt::WindowNoState);
        window.show();
        QTRY_VERIFY(driver->requestsWithCode(code) > reads);
    }

    // Its mnemonic ends the window at once, without the pressed look's delay first.
    void closeMnemonicClosesAtOnce() {
        GuiHarness harness;
        harness.app().Start();
        CPelmoraDlg window(harness.app(), QStringLiteral("Tarvelo Utility"));
        QSignalSpy finished(&window, &QDialog::finished);
        window.show();
        // The key press reaches the button's mnemonic only while the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_C, Qt::AltModifier);
        // Compared straight after the key press, with no waiting: a close put off by a timer would
        // still count 0 here.
        QCOMPARE(finished.count(), 1);
    }

    void tickWhileTheMainSectionIsHeldDoesNothing() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        QVERIFY(harness.app().Start());
        CPelmoraDlg window(harness.app(), QStringLiteral("Tarvelo Utility"));
        int ssidReads = driver->requestsWithCode(VAR_GET_SSID);
        // The test holds the section on the thread that also runs the tick, so the tick has to
        // give up at once; waiting for the section would hang here.
        QVERIFY(harness.app().TryLockSection(Section::Main));
        harness.app().OnMainTick(&window);
        // Released before the comparison, because a failing QCOMPARE leaves the function and would
        // keep the section held.
        harness.app().UnlockSection(Section::Main);
        QCOMPARE(driver->requestsWithCode(VAR_GET_SSID), ssidReads);
    }

    void trayTipIsCutTo63CharactersAndArrivesFromAnyThread() {
        GuiHarness harness;
        harness.app().Start();
        CPelmoraDlg window(harness.app(), QStringLiteral("Tarvelo Utility"));
        // The two lines take 16 + 14 = 30 characters and the name 40, which makes 70. Cut to 63,
        // the tip keeps 33 of the 40 letters.
        const std::string tip = "Tarvelo Utility\nConnected to:\n" + std::string(40, 'N');
        std::thread poller([&] { window.SetTrayTip(tip); });
        // This thread runs no events while it joins, so SetTrayTip must hand the tip over without
        // waiting for it. The tip then arrives through the event loop, which is why the next check
        // retries.
        poller.join();
        QTRY_COMPARE(window.trayIcon().tip(), QString::fromStdString(tip.substr(0, 63)));
        QCOMPARE(window.trayIcon().tip().size(), 63);
    }

    // Minimising, or Escape, puts the window away without ending the program: into the
    // notification area when the icon is there, else onto the task bar.
    void puttingTheWindowAwayLeavesAWayBack_data() {
        QTest::addColumn<bool>("notificationArea");
        QTest::addColumn<bool>("escape");
        QTest::newRow("minimise, notification area") << true << false;
        QTest::newRow("minimise, no notification area") << false << false;
        QTest::newRow("Escape, notification area") << true << true;
        QTest::newRow("Escape, no notification area") << false << true;
    }

    void puttingTheWindowAwayLeavesAWayBack() {
        QFETCH(bool, notificationArea);
        QFETCH(bool, escape);
        GuiHarness harness;
        harness.app().Start();
        // The last argument is the function the window asks whether there is a notification area,
        // so both kinds of desktop can be tried on one platform.
        CPelmoraDlg window(harness.app(), QStringLiteral("Tarvelo Utility"), nullptr,
                           CPelmoraDlg::kGeneralPage,
                           notificationArea ? withNotificationArea : withoutNotificationArea);
        QSignalSpy finished(&window, &QDialog::finished);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.trayIcon().isAdded(), notificationArea);
        if (escape) {
            // A plain QDialog answers Escape with reject, which would emit finished. The count of
            // 0 below shows that the window only steps aside.
            QTest::keyClick(&window, Qt::Key_Escape);
        } else {
            window.setWindowState(Qt::WindowMinimized);
        }
        QVERIFY(window.isMinimized());
        // The move to the notification area is queued; this runs it.
        QCoreApplication::sendPostedEvents();
        // With a notification area the window is hidden as well as minimised; without one it must
        // stay unhidden, or the user would have no way to reach it.
        QCOMPARE(window.isHidden(), notificationArea);
        QCOMPARE(finished.count(), 0);

        if (notificationArea) {
            // Emitting the signal by hand stands for the user's double click on the icon, which
            // has to undo both the hiding and the minimising.
            Q_EMIT window.trayIcon().doubleClicked();
            QTRY_VERIFY(window.isVisible());
            QVERIFY(!window.isMinimized());
        }
    }

    // The window manager answers the start's requests when it gets to them: it may report the
    // window normal after the start asked for it minimised, and minimised only later. None of
    // that is the user's minimise, and the start still ends on the task bar.
    void startingMinimisedEndsOnTheTaskBarWhateverTheReportsMeanwhile_data() {
        QTest::addColumn<QList<Qt::WindowState>>("reports");
        QTest::newRow("no late report") << QList<Qt::WindowState>{};
        QTest::newRow("mapped normal") << QList<Qt::WindowState>{Qt::WindowNoState};
        QTest::newRow("mapped normal, then minimised")
            << QList<Qt::WindowState>{Qt::WindowNoState, Qt::WindowMinimized};
    }

    void startingMinimisedEndsOnTheTaskBarWhateverTheReportsMeanwhile() {
        QFETCH(QList<Qt::WindowState>, reports);
        GuiHarness harness;
        harness.app().Start();
        CPelmoraDlg window(harness.app(), QStringLiteral("Tarvelo Utility"), nullptr,
                           CPelmoraDlg::kGeneralPage, withNotificationArea);
        // Asking for the id creates the native window, without which windowHandle() would be null
        // before the first show.
        window.winId();
        QWindow& handle = *window.windowHandle();
        // In place before the start is requested, so that no report of it goes uncounted.
        StateReports seen(handle);
        window.ShowMinimisedAtStart();
        // The offscreen platform reports every state it is given, as a window manager would.
        for (Qt::WindowState state : reports) {
            // Set on the QWindow and not on the dialog, so that the change reaches the dialog from
            // below, as a report and not as a request of its own.
            handle.setWindowStates(state);
        }
        // The count alone is not enough: with no late reports it is met at once, so the test also
        // waits for the window to consider its start finished.
        QTRY_VERIFY(seen.count() >= reports.size() && !window.IsStartingMinimised());
        // Had a report been taken for the user's minimise, the queued move to the notification
        // area would run here and hide the window, and the next check would fail.
        QCoreApplication::sendPostedEvents();
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());
        // Added once the window was mapped, so that a later minimise of the user's can use it.
        QVERIFY(window.trayIcon().isAdded());
    }

    // A second copy cannot see the first one's notification area: the first notes where its
    // window goes, and the second's message says so.
    void aSecondCopyIsToldWhereTheRunningWindowIs_data() {
        QTest::addColumn<bool>("notificationArea");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("message");
        const QString prefix =
            QStringLiteral("pelmora: the Tarvelo Utility is already running for this user; ");
        QTest::newRow("icon in the notification area")
            << true << false << prefix + "its icon is in the notification area.\n";
        QTest::newRow("no notification area")
            << false << false << prefix + "its window is on the task bar.\n";
        QTest::newRow("closed meanwhile")
            << true << true
            << prefix +
                   "its icon is in the notification area or, if it has none, its window is on "
                   "the task bar.\n";
    }

    void aSecondCopyIsToldWhereTheRunningWindowIs() {
        QFETCH(bool, notificationArea);
        QFETCH(bool, closed);
        QFETCH(QString, message);
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        // The note is read back below through a separate WindowPlaceNote, as a second copy of the
        // program would do, so it has to outlive the object that wrote it.
        CPelmoraWinApp program(harness.services(),
                               notificationArea ? withNotificationArea : withoutNotificationArea);
        program.InitInstance();
        if (closed) {
            // Once the program has ended, the note must no longer name one place. The message then
            // offers both, even though this row's desktop has a notification area.
            program.ExitInstance();
        }
        // Noted once the window is mapped and its icon placed.
        QTRY_COMPARE(QString::fromStdString(
                         WindowPlaceNote::AlreadyRunningMessage(WindowPlaceNote().Recorded())),
                     message);
    }

    void preferencesButtonRunsTheDialogModally() {
        GuiHarness harness;
        harness.app().Start();
        CPelmoraDlg window(harness.app(), QStringLiteral("Tarvelo Utility"));
        window.show();
        QString seenTitle;
        // Queued before the click because the click does not return while the dialog is open; the
        // timer fires inside the dialog's own event loop. There the title is copied out, and
        // reject ends that loop and lets the click return.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            auto* prefs = qobject_cast<CPrefs*>(QApplication::activeModalWidget());
            QVERIFY(prefs != nullptr);
            seenTitle = prefs->windowTitle();
            prefs->reject();
        });
        QTest::mouseClick(&window.preferencesButton(), Qt::LeftButton);
        QCOMPARE(seenTitle, QStringLiteral("Preferences"));
    }

    void programStartsMinimisedAndClosingEndsEverything() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        CPelmoraWinApp program(harness.services());
        program.InitInstance();
        CPelmoraDlg* window = program.MainWindow();
        QVERIFY(window != nullptr);
        // The program shows its window minimised by way of the event loop, so the test waits until
        // the start is over before looking at the rest.
        QTRY_VERIFY(window->isMinimized() && !window->IsStartingMinimised());
        QVERIFY(program.App().IsConnected());
        QVERIFY(program.App().Poller() != nullptr);
        QVERIFY(!window->trayIcon().icon().isNull());

        // Run blocks until the program is to end, so the click is queued first and delivered from
        // within it. If closing the window did not end the loop, the test would hang in Run.
        QTimer::singleShot(0, [window] { window->closeButton().click(); });
        program.Run();
        program.ExitInstance();
        // ExitInstance destroys the window, so the pointer taken above must not be used from here
        // on. The link, the poller and the statistics sampling have to be gone too.
        QVERIFY(program.MainWindow() == nullptr);
        QVERIFY(!program.App().IsConnected());
        QVERIFY(program.App().Poller() == nullptr);
        QCOMPARE(program.App().StatsSlotIndex(), CPelmoraApp::kStatsSamplingStopped);
    }
};

// Supplies main with the application object and runs the slots. The generated moc file is included
// after the class because a Q_OBJECT class defined in a source file needs its meta-object code
// compiled there.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
