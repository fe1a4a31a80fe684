// The tray: its icon for each state of the link, its menu's items, the desktop notifications a
// fake notification service receives on a private session bus (escaped as its capabilities
// ask), and the desktop preferences.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>
#include <chrono>
#include <memory>
#include <string>

#include "AutoSelectPause.h"
#include "DesktopPreferences.h"
#include "GuiHarness.h"
#include "GuiResources.h"
#include "PelmoraDlg.h"
#include "Prefs.h"
#include "StationMngr.h"
#include "TrayMenu.h"
#include "TrayStateIcons.h"
#include "ViewSite.h"
#include "contract/DriverVars.h"
#include "platform/AutostartEntry.h"

using guitest::GuiHarness;
using guitest::ScriptedAssociation;

namespace {

// A session bus of the test's own, its address in DBUS_SESSION_BUS_ADDRESS for the process.
class PrivateSessionBus {
public:
    // Limit in milliseconds for one wait on the pipe. The loop below starts a new wait after each
    // chunk, so it does not bound the whole start.
    static constexpr int kStartTimeoutMs = 10000;

    // Starts the daemon as a child whose standard output is a pipe and takes the first line it
    // prints as the address. When a step fails, m_address stays empty; initTestCase() checks for
    // that, and Qt Test then skips the test functions.
    PrivateSessionBus() {
        int out[2];
        // With O_CLOEXEC both pipe descriptors close when the child becomes the daemon. The copy
        // dup2() makes does not inherit the flag, so the daemon's standard output stays open.
        if (::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        m_pid = ::fork();
        // In the child, exec replaces the process, so _exit() is reached only if exec fails. It
        // ends the child without running the exit handlers and static destructors copied from the
        // test program.
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--print-address", "--nofork",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string text;
        pollfd wait{out[0], POLLIN, 0};
        // Stops at the first newline, on a timeout or at the end of the data. The parent has
        // closed its own write end, so if the child dies early, read() returns 0 instead of the
        // loop waiting for the timeout.
        while (text.find('\n') == std::string::npos && ::poll(&wait, 1, kStartTimeoutMs) > 0) {
            char chunk[256];
            ssize_t got = ::read(out[0], chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            // The address may arrive in several pieces, so they are gathered until the newline
            // shows that the line is complete.
            text.append(chunk, static_cast<size_t>(got));
        }
        ::close(out[0]);
        // With no output, find() gives npos and substr() gives an empty string, which is how a
        // failed start reaches address().
        m_address = text.substr(0, text.find('\n'));
        if (!m_address.empty()) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        }
    }
    // The test on m_pid matters: it is -1 if the pipe or the fork failed, and kill(-1, ...) would
    // signal every process the user may signal. waitpid() reaps the daemon so that no zombie is
    // left.
    ~PrivateSessionBus() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    QString address() const { return QString::fromStdString(m_address); }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

}  // namespace

// The desktop's notification service as far as the program uses it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The arguments of one Notify call that the tests check; the icon, actions, hints and timeout
    // are dropped.
    struct Received {
        QString app;
        uint replaces;
        QString summary;
        QString body;
    };
    // In order of arrival, so the entry at index 0 was answered with id 1. init() empties the
    // list, which also restarts the ids.
    QList<Received> received;
    // What GetCapabilities reports: with "body-markup" the server reads the body as markup.
    QStringList capabilities;

public Q_SLOTS:
    // Exported under its C++ name through ExportAllSlots, so renaming the slot would rename the
    // D-Bus method.
    QStringList GetCapabilities() { return capabilities; }
    // Qt derives the D-Bus signature from the parameter types, so they have to stay as they are,
    // even those whose values are ignored, for a caller's message to find this slot.
    uint Notify(const QString& app, uint replaces, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& /*actions*/, const QVariantMap& /*hints*/,
                int /*timeout*/) {
        received.append({app, replaces, summary, body});
        // The id is the length of the list after appending: 1 for the first notice, 2 for the
        // second. It is never 0, which in a later call's replaces argument means that nothing is
        // replaced.
        return static_cast<uint>(received.size());
    }
};

namespace {

// Answers yes whatever desktop the tests run on; both rigs hand it to the window's constructor.
bool withNotificationArea() {
    return true;
}

// A window over the harness's application, its icon in a notification area.
struct TrayRig {
    // Without an adapter, driver stays null, so associate() must not be called on such a rig.
    // Starting is a separate step so that a test can first script the association or change a
    // preference.
    explicit TrayRig(bool plugAdapter = true) {
        if (plugAdapter) {
            driver = harness.plugFakeAdapter();
            guitest::scriptNotAssociated(*driver);
        }
    }
    void start() {
        harness.app().Start();
        window =
            std::make_unique<CPelmoraDlg>(harness.app(), QStringLiteral("Tarvelo Utility"), nullptr,
                                          CPelmoraDlg::kGeneralPage, withNotificationArea);
        window->AddTrayIcon();
    }
    // A reading of the poller and a full refresh of the model, then the tick that looks at it.
    void look() {
        harness.app().Poller()->Tick();
        // Set by hand so that the refresh does not depend on the poller's own schedule. The first
        // main tick below can then act on it, and the second sees the refreshed model.
        harness.app().m_refreshPending = true;
        harness.app().OnMainTick(window.get());
        harness.app().OnMainTick(window.get());
    }
    // Changes only what the fake driver will answer; the window shows it after the next look().
    void associate(int signalDbm) {
        ScriptedAssociation association;
        association.signalDbm = signalDbm;
        guitest::scriptAssociation(*driver, association);
    }
    // Copies of one QIcon share a cache key, so comparing keys tells whether the same icon is set
    // without comparing pixels.
    qint64 shownIcon() const { return window->trayIcon().icon().cacheKey(); }

    // Members are destroyed in reverse order: the window first, then the driver, and last the
    // harness, whose application the window was built on.
    GuiHarness harness;
    std::unique_ptr<testsupport::FakeDriver> driver;
    std::unique_ptr<CPelmoraDlg> window;
};

// The comparison with shownIcon() relies on IconFor() handing out the same icon on each call for a
// state; an icon built anew would have another key.
qint64 iconOf(TrayState state) {
    return TrayStateIcons::IconFor(state).cacheKey();
}

// The program as it runs minimised: the poller's worker and the hidden window's own tick, fast,
// and a polling interval so long that no refresh of the stations comes meanwhile. Nothing asks
// for a refresh: what the tray shows comes from the poller's readings alone.
struct RunningRig {
    // Static because it feeds the initialiser of the harness member, which runs before the
    // constructor's body.
    static GuiHarness::Options running() {
        GuiHarness::Options options;
        options.runPoller = true;
        return options;
    }
    explicit RunningRig(bool plugAdapter) {
        // Written before start(), so that the long interval is already in the store when the
        // application starts.
        harness.store().writeInt("", "Polling Interval", 100000);
        if (plugAdapter) {
            plug();
        }
    }
    // Serves both the first plugging in and, after driver.reset(), the adapter's return. The
    // default association is the one the tests see as the network Harbour with the Fair icon.
    void plug() {
        driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, ScriptedAssociation{});
    }
    void start() {
        harness.app().Start();
        window =
            std::make_unique<CPelmoraDlg>(harness.app(), QStringLiteral("Tarvelo Utility"), nullptr,
                                          CPelmoraDlg::kGeneralPage, withNotificationArea);
        // With the short tick the window picks up the poller's readings by itself. Tests on this
        // rig therefore wait with the QTRY macros instead of calling look().
        window->SetTickInterval(kTick);
        window->AddTrayIcon();
    }
    qint64 shownIcon() const { return window->trayIcon().icon().cacheKey(); }

    static constexpr std::chrono::milliseconds kTick{100};
    // Has to be declared before the driver and the window: it is built first and destroyed after
    // both.
    GuiHarness harness{running()};
    std::unique_ptr<testsupport::FakeDriver> driver;
    std::unique_ptr<CPelmoraDlg> window;
};

}  // namespace

// Lets TrayState be a column type of the data table, which addColumn and QFETCH look up in Qt's
// type system. It stands outside the namespaces and ahead of the first use, as the macro requires.
Q_DECLARE_METATYPE(TrayState)

class TrayTest : public QObject {
    Q_OBJECT

public:
    explicit TrayTest(QString busAddress) : m_busAddress(std::move(busAddress)) {}

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!m_busAddress.isEmpty(), "dbus-daemon gave no address");
        // The service gets a named connection of its own, so its traffic goes through the daemon
        // as that of another program would.
        m_serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(m_busAddress, QStringLiteral("fake-notifications")));
        QVERIFY(m_serviceBus->isConnected());
        // The object is registered before the name, so a caller that finds the name on the bus
        // also finds the object behind it.
        QVERIFY(m_serviceBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                             &m_service, QDBusConnection::ExportAllSlots));
        QVERIFY(m_serviceBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    void cleanupTestCase() {
        // The handle goes first: Qt closes a named connection only once no QDBusConnection object
        // refers to it.
        m_serviceBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
    }
    // Qt Test runs this before each test function and each data row, so every one starts with an
    // empty list and a server that shows plain text.
    void init() {
        m_service.received.clear();
        m_service.capabilities = QStringList{QStringLiteral("body")};
    }

    void iconTellsTheState_data() {
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<int>("signalDbm");  // 0: not associated
        QTest::addColumn<bool>("countdown");
        QTest::addColumn<TrayState>("expected");
        // The rows without an adapter or an association use 0 as the signal, which makes the test
        // skip associate(). In the first row that is required, since the rig has no driver there.
        QTest::newRow("no adapter") << false << 0 << false << TrayState::NoAdapter;
        QTest::newRow("not connected") << true << 0 << false << TrayState::NotConnected;
        QTest::newRow("connecting") << true << 0 << true << TrayState::Connecting;
        QTest::newRow("excellent") << true << -50 << false << TrayState::Excellent;
        QTest::newRow("good") << true << -69 << false << TrayState::Good;
        QTest::newRow("fair") << true << -76 << false << TrayState::Fair;
        QTest::newRow("poor") << true << -88 << false << TrayState::Poor;
    }

    void iconTellsTheState() {
        QFETCH(bool, adapter);
        QFETCH(int, signalDbm);
        QFETCH(bool, countdown);
        QFETCH(TrayState, expected);
        TrayRig rig(adapter);
        if (signalDbm != 0) {
            rig.associate(signalDbm);
        }
        rig.start();
        rig.look();
        // The countdown is set after look(), so the ticks inside look() cannot change it, and one
        // further tick is enough to bring the icon up to date.
        if (countdown) {
            // As the automatic selection's connect leaves it.
            rig.harness.app().m_connectCountdown = CPoll::kConnectCountdownTicks;
            rig.harness.app().OnMainTick(rig.window.get());
        }
        QCOMPARE(rig.shownIcon(), iconOf(expected));
        // The tip keeps its own texts.
        QVERIFY(rig.window->trayIcon().tip().isEmpty() ||
                rig.window->trayIcon().tip().startsWith(QStringLiteral("Tarvelo Utility\n")));
    }

    void iconIsSetOnlyWhenTheStateChanges() {
        TrayRig rig;
        rig.associate(-50);
        rig.start();
        rig.look();
        QCOMPARE(rig.shownIcon(), iconOf(TrayState::Excellent));
        // The count is taken once the icon is right, so changes during the start do not matter.
        // Five more looks, ten main ticks, must add nothing, and the drop from -50 to -88 dBm must
        // add exactly one, although look() ticks twice.
        int changes = rig.window->trayIcon().iconChanges();
        for (int tick = 0; tick < 5; ++tick) {
            rig.look();
        }
        QCOMPARE(rig.window->trayIcon().iconChanges(), changes);
        rig.associate(-88);
        rig.look();
        QCOMPARE(rig.shownIcon(), iconOf(TrayState::Poor));
        QCOMPARE(rig.window->trayIcon().iconChanges(), changes + 1);
    }

    void openAndASingleClickShowTheWindow() {
        TrayRig rig;
        rig.start();
        // The unary plus turns each lambda into a plain function pointer. Without it the two would
        // have different types and the braced list could not be deduced.
        for (auto open : {+[](CPelmoraDlg& w) { w.trayMenu().openAction().trigger(); },
                          +[](CPelmoraDlg& w) { Q_EMIT w.trayIcon().clicked(); }}) {
            // Hidden again for each way of opening, so the second check cannot pass on the first
            // one's result.
            rig.window->hide();
            open(*rig.window);
            QVERIFY(rig.window->isVisible());
            QVERIFY(!rig.window->isMinimized());
        }
    }

    void availableNetworksShowsTheSiteWindow() {
        TrayRig rig;
        rig.start();
        QVERIFY(!rig.window->IsSiteWindowVisible());
        rig.window->trayMenu().viewSiteAction().trigger();
        QVERIFY(rig.window->IsSiteWindowVisible());
        rig.window->SiteWindow().hide();
    }

    void rescanStartsAScan() {
        TrayRig rig;
        rig.start();
        // Counted after start(), so a scan requested while starting does not affect the
        // comparison.
        int scans = rig.driver->requestsWithCode(VAR_START_SCAN);
        rig.window->trayMenu().rescanAction().trigger();
        QCOMPARE(rig.driver->requestsWithCode(VAR_START_SCAN), scans + 1);
        QVERIFY(rig.harness.app().m_scanning);
    }

    void disconnectPausesTheSelectionAndConnectResumesIt() {
        TrayRig rig;
        rig.associate(-50);
        rig.start();
        rig.look();
        QAction& connection = rig.window->trayMenu().connectionAction();
        QCOMPARE(connection.text(), QStringLiteral("&Disconnect"));
        // Disconnecting must send one request to set the network mode. Connecting again sends
        // none: it lifts the pause, so the count stays at modeSets + 1 through both clicks.
        int modeSets = rig.driver->requestsWithCode(VAR_SET_NETWORK_MODE);

        connection.trigger();
        QVERIFY(CAutoSelectPause::IsPaused(rig.harness.app().Preferences()));
        QCOMPARE(rig.driver->requestsWithCode(VAR_SET_NETWORK_MODE), modeSets + 1);
        QVERIFY(rig.harness.app().ConnectedStation() == nullptr);
        QCOMPARE(connection.text(), QStringLiteral("&Connect"));

        connection.trigger();
        QVERIFY(!CAutoSelectPause::IsPaused(rig.harness.app().Preferences()));
        QCOMPARE(rig.driver->requestsWithCode(VAR_SET_NETWORK_MODE), modeSets + 1);
        QCOMPARE(connection.text(), QStringLiteral("&Disconnect"));
    }

    void preferencesOpensTheDialog() {
        TrayRig rig;
        rig.start();
        bool opened = false;
        // Registered before the trigger because a modal dialog holds up the code that opens it;
        // rejecting the dialog from the callback lets the test go on.
        guitest::whenModalOpens<CPrefs>([&opened](CPrefs& prefs) {
            opened = true;
            prefs.reject();
        });
        rig.window->trayMenu().preferencesAction().trigger();
        QVERIFY(opened);
    }

    void quitEndsTheWindow() {
        TrayRig rig;
        rig.start();
        // Shown first, so that the later check for a hidden window proves that quitting hid it.
        rig.window->show();
        QSignalSpy finished(rig.window.get(), &QDialog::finished);
        rig.window->trayMenu().quitAction().trigger();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!rig.window->isVisible());
    }

    void menuPicture() {
        TrayRig rig;
        rig.start();
        TrayMenu& menu = rig.window->trayMenu();
        // The menu is drawn without being popped up, so the text of its connection item and its
        // size are brought up to date by hand.
        menu.UpdateConnectionAction();
        menu.adjustSize();
        QVERIFY(!menu.grab().isNull());
        guitest::keepPicture(menu, "tray-menu.png");
    }

    void oneNotificationPerChangeNoneAtStart() {
        TrayRig rig;
        rig.associate(-50);
        rig.start();
        // The spy is in place before the first look, so a notice about the state found at the
        // start would be counted as well and upset the first QTRY_COMPARE.
        QSignalSpy answered(&rig.window->notifier(), &DesktopNotifier::answered);
        rig.look();
        rig.look();

        // Each change is followed by two looks: the first may bring the notice, the second must
        // not repeat it. Waiting for the answer before the next change also gives the program the
        // id that its next notice replaces.
        guitest::scriptNotAssociated(*rig.driver);
        rig.look();
        rig.look();
        QTRY_COMPARE(answered.count(), 1);
        rig.associate(-50);
        rig.look();
        rig.look();
        QTRY_COMPARE(answered.count(), 2);
        // Destroying the fake driver unplugs the adapter. From here on rig.associate() would
        // dereference null.
        rig.driver.reset();
        rig.look();
        rig.look();
        QTRY_COMPARE(answered.count(), 3);
        probe(rig, answered);

        QStringList bodies;
        for (const auto& notice : m_service.received) {
            QCOMPARE(notice.app, QStringLiteral("Tarvelo Utility"));
            QCOMPARE(notice.summary, QStringLiteral("Tarvelo Utility"));
            bodies << notice.body;
        }
        QCOMPARE(bodies,
                 (QStringList{QStringLiteral("Link lost"), QStringLiteral("Connected to Harbour"),
                              QStringLiteral("Adapter gone"), probeBody()}));
        // Each replaces the last one shown, so a burst leaves one on screen.
        QCOMPARE(m_service.received[1].replaces, 1U);
        keepNoticePicture(m_service.received[1]);
    }

    // Killed, unplugged, link state 0: each shows in the icon, the tip and a notice while the
    // window stays hidden, and the adapter's return is one notice with its network.
    void theTrayFollowsTheAdapterWhileTheWindowIsHidden() {
        // Nothing here shows the window or calls look(). Each change is made only after the
        // previous one has been seen in the icon and, where one is due, in a notice; two changes
        // between readings could otherwise merge into one.
        RunningRig rig(true);
        rig.start();
        QSignalSpy answered(&rig.window->notifier(), &DesktopNotifier::answered);
        QTRY_COMPARE(rig.shownIcon(), iconOf(TrayState::Fair));
        QTRY_COMPARE(rig.window->trayIcon().tip(),
                     QStringLiteral("Tarvelo Utility\nConnected to:\nHarbour"));

        guitest::scriptNotAssociated(*rig.driver);  // its scan unchanged
        QTRY_COMPARE(rig.shownIcon(), iconOf(TrayState::NotConnected));
        QTRY_COMPARE(answered.count(), 1);
        QTRY_COMPARE(rig.window->trayIcon().tip(),
                     QStringLiteral("Tarvelo Utility\nNot Connected"));

        rig.driver.reset();
        QTRY_COMPARE(rig.shownIcon(), iconOf(TrayState::NoAdapter));
        QTRY_COMPARE(answered.count(), 2);
        QTRY_COMPARE(rig.window->trayIcon().tip(),
                     QStringLiteral("Tarvelo Utility\nNo adapter found"));

        // The new adapter is already associated when it appears. The list below therefore expects
        // one text for both facts, not one for the adapter and another for the network.
        rig.plug();
        QTRY_COMPARE(rig.shownIcon(), iconOf(TrayState::Fair));
        QTRY_COMPARE(answered.count(), 3);
        probe(*rig.window, answered);
        QCOMPARE(bodies(),
                 (QStringList{QStringLiteral("Link lost"), QStringLiteral("Adapter gone"),
                              QStringLiteral("Adapter back, connected to Harbour"), probeBody()}));
    }

    void aStartWithoutAnAdapterSaysSo() {
        RunningRig rig(false);
        rig.start();
        QTRY_COMPARE(rig.shownIcon(), iconOf(TrayState::NoAdapter));
        QTRY_COMPARE(rig.window->trayIcon().tip(),
                     QStringLiteral("Tarvelo Utility\nNo adapter found"));
    }

    // The tray's Disconnect, and a disconnect from another process (its pause reaches this one
    // through the store), are told as such, once: no "Link lost", no connection to no name.
    void aDisconnectTheUserAskedForIsToldOnce() {
        RunningRig rig(true);
        rig.start();
        QSignalSpy answered(&rig.window->notifier(), &DesktopNotifier::answered);
        QTRY_COMPARE(rig.shownIcon(), iconOf(TrayState::Fair));

        // The click comes before the link drops, so the pause is already set when the poller reads
        // the loss. That order is what separates "Disconnected" from "Link lost" in the expected
        // texts.
        rig.window->trayMenu().connectionAction().trigger();
        guitest::scriptNotAssociated(*rig.driver);  // the adapter leaves its network
        QTRY_COMPARE(rig.shownIcon(), iconOf(TrayState::NotConnected));
        QTRY_COMPARE(answered.count(), 1);

        rig.window->trayMenu().connectionAction().trigger();  // "&Connect": the pause ends
        guitest::scriptAssociation(*rig.driver, ScriptedAssociation{});
        QTRY_COMPARE(rig.shownIcon(), iconOf(TrayState::Fair));
        QTRY_COMPARE(answered.count(), 2);

        // Writes the entry straight to the store, past this process's own pause code, as another
        // process would. It too comes before the link drops.
        rig.harness.store().writeInt("", CAutoSelectPause::kEntry, 1);
        guitest::scriptNotAssociated(*rig.driver);
        QTRY_COMPARE(rig.shownIcon(), iconOf(TrayState::NotConnected));
        QTRY_COMPARE(answered.count(), 3);
        probe(*rig.window, answered);
        QCOMPARE(bodies(), (QStringList{QStringLiteral("Disconnected"),
                                        QStringLiteral("Connected to Harbour"),
                                        QStringLiteral("Disconnected"), probeBody()}));
    }

    // A network's name reaches the desktop as written: escaped for a server that reads the body
    // as markup, as it is for one that shows text; and the tray's tip, which names it too, is
    // never read as markup.
    void aNetworkNameReachesTheDesktopAsWritten_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("body");
        // The same name gives both rows. For markup, the characters <, > and & become entities;
        // for plain text the body has to stay unescaped, or the user would read the entities
        // themselves.
        QTest::newRow("server reads markup")
            << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
            << QStringLiteral(
                   "Connected to &lt;h1&gt;Huge&lt;/h1&gt;&amp;&lt;a href=x&gt;Lnk&lt;/a&gt;");
        QTest::newRow("server shows text")
            << QStringList{QStringLiteral("body")}
            << QStringLiteral("Connected to <h1>Huge</h1>&<a href=x>Lnk</a>");
    }

    void aNetworkNameReachesTheDesktopAsWritten() {
        QFETCH(QStringList, capabilities);
        QFETCH(QString, body);
        // The name is 31 bytes long, within the 32 that an SSID may have, and holds tags as well
        // as an ampersand.
        const QString name = QStringLiteral("<h1>Huge</h1>&<a href=x>Lnk</a>");
        // Set before the rig exists, so the program gets this row's answer whenever it asks.
        m_service.capabilities = capabilities;
        TrayRig rig;
        rig.start();
        QSignalSpy answered(&rig.window->notifier(), &DesktopNotifier::answered);
        // The first look settles on "not connected", so the association scripted next counts as a
        // change and brings a notice.
        rig.look();
        ScriptedAssociation association;
        association.ssid = name.toStdString();
        guitest::scriptAssociation(*rig.driver, association);
        rig.look();
        rig.look();
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(m_service.received.size(), 1);
        QCOMPARE(m_service.received[0].body, body);
        // The tip the poller's reading gives.
        QTRY_VERIFY2(rig.window->trayIcon().tip().endsWith(name),
                     qPrintable(rig.window->trayIcon().tip()));
        // Qt's guess looks for a tag before the first line break. The tip's first line is the
        // program's name, so tags in the network's name further down do not turn it into rich
        // text.
        QVERIFY(!Qt::mightBeRichText(rig.window->trayIcon().tip()));
    }

    void noNotificationsWhenTurnedOff() {
        TrayRig rig;
        rig.associate(-50);
        // Turned off before start(), so the setting holds from the first reading on. The icon must
        // still follow the link.
        CDesktopPreferences::SetNotifications(rig.harness.app().Preferences(), false);
        rig.start();
        QSignalSpy answered(&rig.window->notifier(), &DesktopNotifier::answered);
        rig.look();
        guitest::scriptNotAssociated(*rig.driver);
        rig.look();
        rig.look();
        QCOMPARE(rig.shownIcon(), iconOf(TrayState::NotConnected));
        // The probe goes straight to the notifier and is still delivered, so the preference
        // governs the program's own notices and not Show(). Its being the single entry proves that
        // nothing was sent before it.
        probe(rig, answered);
        QCOMPARE(m_service.received.size(), 1);
        QCOMPARE(m_service.received[0].body, probeBody());
    }

    void preferencesTurnNotificationsAndStartAtLoginOnAndOff() {
        TrayRig rig;
        rig.start();
        auto entry = platform::AutostartEntry::ForUser();
        QVERIFY(entry);
        // The test needs a user without an autostart entry; otherwise the box would start checked
        // and the later checks would prove nothing.
        QVERIFY(!entry->Exists());
        CPrefs prefs(rig.harness.app(), rig.window.get());
        prefs.adjustSize();
        guitest::keepPicture(prefs, "preferences.png");
        QVERIFY(prefs.NotificationsBox().isChecked());
        QVERIFY(!prefs.StartAtLoginBox().isChecked());

        prefs.NotificationsBox().setChecked(false);
        prefs.StartAtLoginBox().setChecked(true);
        prefs.Apply();
        QVERIFY(!CDesktopPreferences::NotificationsOn(rig.harness.app().Preferences()));
        QVERIFY(entry->Exists());

        // A second dialog reads the settings afresh, so its boxes show what Apply() stored and not
        // what the first dialog still holds. Applying the opposite values then leaves
        // notifications on and the entry removed.
        CPrefs reopened(rig.harness.app(), rig.window.get());
        QVERIFY(!reopened.NotificationsBox().isChecked());
        QVERIFY(reopened.StartAtLoginBox().isChecked());
        reopened.NotificationsBox().setChecked(true);
        reopened.StartAtLoginBox().setChecked(false);
        reopened.Apply();
        QVERIFY(CDesktopPreferences::NotificationsOn(rig.harness.app().Preferences()));
        QVERIFY(!entry->Exists());
    }

private:
    // Differs from the texts the program sends, so the probe can be told apart at the end of a
    // list.
    static QString probeBody() { return QStringLiteral("probe"); }

    // A notice of the test's own, after whatever the program sent: the bus keeps one
    // connection's calls in order, so once it arrived, every earlier notice has too.
    void probe(CPelmoraDlg& window, QSignalSpy& answered) {
        // Counted relative to the answers so far, so a probe can follow however many notices a
        // test has caused.
        qsizetype before = answered.count();
        window.notifier().Show(LinkNotice{"Tarvelo Utility", probeBody().toStdString()});
        QTRY_COMPARE(answered.count(), before + 1);
    }
    void probe(TrayRig& rig, QSignalSpy& answered) { probe(*rig.window, answered); }

    // Called after probe(), so the list is complete and ends with the probe's own text.
    QStringList bodies() const {
        QStringList texts;
        for (const auto& notice : m_service.received) {
            texts << notice.body;
        }
        return texts;
    }

    // What the service received, drawn as a small popup with the program's picture.
    static void keepNoticePicture(const FakeNotifications::Received& notice) {
        // The popup lives on the stack and its layouts hand it their widgets, so the labels
        // created with new are deleted along with it.
        QFrame popup(nullptr, Qt::ToolTip);
        popup.setFrameShape(QFrame::Box);
        auto* row = new QHBoxLayout(&popup);
        auto* picture = new QLabel;
        picture->setPixmap(ResourcePixmap(kProgramIcon)
                               .scaled(kNoticeIconSize, kNoticeIconSize, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation));
        auto* texts = new QVBoxLayout;
        // The bold tag makes the title rich text, so the summary has to be escaped. The body is
        // set to plain text instead and needs no escaping.
        auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(notice.summary.toHtmlEscaped()));
        auto* body = new QLabel(notice.body);
        body->setTextFormat(Qt::PlainText);
        texts->addWidget(title);
        texts->addWidget(body);
        row->addWidget(picture);
        row->addLayout(texts, 1);
        // The width is fixed and the height is what the contents ask for, so a taller body gives a
        // taller picture.
        popup.resize(kNoticeWidth, popup.sizeHint().height());
        guitest::keepPicture(popup, "notification.png");
    }
    static constexpr int kNoticeIconSize = 32;
    static constexpr int kNoticeWidth = 300;

    QString m_busAddress;
    FakeNotifications m_service;
    // A pointer because the connection is opened only in initTestCase(), once the address is known
    // to be there. Declared after m_service, it is also destroyed before the object it exports.
    std::unique_ptr<QDBusConnection> m_serviceBus;
};

// Written out in place of QTEST_MAIN because the bus must exist before the application and its
// address goes to the test object. The reverse order of destruction stops the daemon last, after
// the test and the application are gone.
int main(int argc, char** argv) {
    // Before the application: Qt reads the address when it first uses the session bus.
    PrivateSessionBus bus;
    QApplication application(argc, argv);
    TrayTest test(bus.address());
    return QTest::qExec(&test, argc, argv);
}

#include "TrayTest.moc"
