// The available-networks window against the simulated adapter's default radio world: views,
// columns and sorting, the associated row, connecting (with the key prompt for a WEP network),
// the persisted view, the scan's progress and names that look like markup.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMovie>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>

#include "EditProfile.h"
#include "EditProfileSec.h"
#include "GuiHarness.h"
#include "HiddenNetworkPrompt.h"
#include "MainWindowPort.h"
#include "MessageBoxService.h"
#include "PelmoraDlg.h"
#include "ProfileMngr.h"
#include "ScanTableWriter.h"
#include "SiteList.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "ViewSite.h"
#include "contract/DriverVars.h"

using guitest::GuiHarness;
using testsupport::SimProcess;

namespace {

// The same name is handed to the simulator as its adapter and used to build its control path,
// "<adapter directory>/TarveloSim0.ctl". The two must agree, or the state and refuse commands
// reach nobody.
constexpr char kSimName[] = "TarveloSim0";

// The window as the main tick sees it.
class SiteOnlyWindow : public MainWindowPort {
public:
    // Only a reference is kept, so the CViewSite must be declared before this object in a test and
    // outlive each tick that is given it.
    explicit SiteOnlyWindow(CViewSite& site) : m_site(site) {}
    void RefreshPages(bool) override {}
    // The tick is told that the window is visible even where the test never called show(), so a
    // full refresh still reaches the list through RefreshSiteWindow().
    bool IsSiteWindowVisible() override { return true; }
    void RefreshSiteWindow() override { m_site.Repopulate(); }
    void SetTrayTip(const std::string&) override {}

private:
    CViewSite& m_site;
};

// One application with its own store and adapter directory, plus a simulator process serving that
// directory. Construction only prepares the two; a test then calls start(), or starts the
// application itself when it wants to look at the time before the first scan.
struct SiteWorld {
    explicit SiteWorld(std::vector<guitest::SeedProfile> profiles = {},
                       std::vector<std::string> simArgs = {}, GuiHarness::Options options = {})
        : harness(options) {
        // The profiles go into the store before the application starts, so that it finds them
        // there as saved ones. Seeding after start() would test something else.
        guitest::seedProfiles(harness.store(), profiles);
        sim = std::make_unique<SimProcess>(
            harness.adapterDir(), simArgs, std::vector<std::string>{kSimName},
            std::map<std::string, std::string>{{"W32N50_ADAPTERS", harness.adapterDir()}});
    }
    // Starts the application and waits for the adapter's first scan to end.
    bool start() {
        // The simulator has to be ready first: the short circuit keeps Start() from looking for
        // adapters in a directory where none answers yet.
        if (!sim->ready() || !harness.app().Start()) {
            return false;
        }
        CStationMngr& stations = *harness.app().Stations();
        stations.TriggerScan();
        // Each poll calls RefreshStations() itself, so the wait also does the reading. Both
        // conditions are needed: a false return with an empty table is not yet a scan to test
        // against. On a timeout the result is false, and the QVERIFY around start() ends the test.
        return testsupport::waitUntil(
            [&] { return !stations.RefreshStations() && stations.GetCount() > 0; });
    }
    std::string simState() {
        return testsupport::sendControlLine(harness.adapterDir() + "/" + kSimName + ".ctl",
                                            "state");
    }
    // Polls the simulator's own state rather than the application's, so a pass means that the
    // adapter really has the link up. The name is put into the searched text unescaped, so this
    // suits only names that JSON writes unchanged.
    bool associatedWith(const std::string& ssid) {
        // The link object's keys come sorted: its SSID, then whether it is up.
        return testsupport::waitUntil([&] {
            return simState().find("\"ssid\":\"" + ssid + "\",\"up\":true") != std::string::npos;
        });
    }
    // Compares the network name inside each profile, not the name it is filed under, so two
    // profiles for one network are both found and a test can insist on exactly one. The pointers
    // still belong to the profile manager; don't keep them over a call that may replace profiles.
    std::vector<CProfile*> profilesOf(const std::string& netName) {
        std::vector<CProfile*> found;
        for (const auto& [name, profile] : harness.app().ProfileManager()->Profiles()) {
            if (profile->NetName == netName) {
                found.push_back(profile.get());
            }
        }
        return found;
    }

    // The harness is declared before the simulator because members are destroyed in reverse: the
    // process ends first, while the adapter directory and the application are still there. The
    // constructor also reads harness.adapterDir() when it makes the simulator.
    GuiHarness harness;
    std::unique_ptr<SimProcess> sim;
};

QStringList columnTexts(QTreeWidget& list, int column) {
    QStringList texts;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        texts << list.topLevelItem(row)->text(column);
    }
    return texts;
}

// Finds the first match from the top, so with several rows of one name the answer depends on the
// current sorting unless a channel is given. "Harbour" has three rows in the AP view, and channel
// 1 picks one of them. A negative channel matches any; -1 comes back when no row fits.
int rowOf(QTreeWidget& list, const QString& netName, int channel = -1) {
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list.topLevelItem(row);
        if (item->text(CSiteList::kNetworkNameColumn) == netName &&
            (channel < 0 || item->text(CSiteList::kChannelColumn).toInt() == channel)) {
            return row;
        }
    }
    return -1;
}

// Makes the row current, which is what the buttons and the context menu act on. When the row is
// missing, QVERIFY marks the test as failed but returns from this helper only, so the caller goes
// on with the earlier selection.
void select(CViewSite& site, const QString& netName, int channel = -1) {
    int row = rowOf(site.List(), netName, channel);
    QVERIFY(row >= 0);
    site.List().setCurrentItem(site.List().topLevelItem(row));
}

void clickHeader(CViewSite& site, int column) {
    QHeaderView* header = site.List().header();
    // Mouse events of a header go to its viewport, so the click is sent there. The point lies 5
    // pixels inside the section and at half height, because a press right on a section border can
    // be taken as the start of a resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
}

// QIcon has no comparison of its own, so icons are compared by their pixels. Both sides must be
// drawn at the same size, here 16 by 16, which is why resourcePicture() goes through this function
// too.
QImage picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

QImage resourcePicture(const char* path) {
    return picture(QIcon(QString::fromUtf8(path)));
}

}  // namespace

// Each test builds its own harness, so stored views, profiles and recorded messages don't carry
// over from one to the next and the tests can run singly. A slot ending in _data supplies the rows
// for the test of the same name, which is run once for each row.
class SiteWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openingTheWindowShowsTheLastScanAtOnce() {
        SiteWorld world;
        QVERIFY(world.sim->ready());
        QVERIFY(world.harness.app().Start());
        // The window is made at start-up, before any scan has ended: it has no rows then.
        CPelmoraDlg main(world.harness.app(), QStringLiteral("Tarvelo Utility"));
        QTreeWidget& list = main.SiteWindow().List();
        QCOMPARE(list.topLevelItemCount(), 0);
        // A refresh of the main tick finds the stations while the window is hidden.
        CStationMngr& stations = *world.harness.app().Stations();
        stations.TriggerScan();
        QVERIFY(testsupport::waitUntil(
            [&] { return !stations.RefreshStations() && stations.GetCount() > 0; }));
        // No main tick runs between the scan and this call, so the rows checked next can only come
        // from the stations already read. The pending flag checked last shows that opening also
        // asks for a fresh refresh, rather than resting on the old result.
        main.OnViewSite();
        QVERIFY(list.topLevelItemCount() > 0);
        QVERIFY(world.harness.app().m_refreshPending);
    }

    // With no adapter answering, the window says that none was found, where it was looked for
    // and how to start one; once one answers, the note goes.
    void saysWhenNoAdapterWasFound() {
        GuiHarness harness;
        QVERIFY(!harness.app().Start());
        CViewSite site(harness.app(), nullptr);
        site.ShowLastScan();
        QLabel& note = *site.Controls().noAdapterNote;
        // The window itself is never shown in this test, so isVisible() would be false whatever
        // the note's state. isHidden() tells whether the note was explicitly hidden, which is the
        // thing being tested here and again at the end.
        QVERIFY(!note.isHidden());
        QCOMPARE(note.text(),
                 QStringLiteral("No adapter found in %1; start the simulated adapter with "
                                "'tarvelo-adapter-sim &' or set W32N50_ADAPTERS.")
                     .arg(QString::fromStdString(harness.adapterDir())));
        QCOMPARE(site.List().topLevelItemCount(), 0);
        guitest::keepPicture(site, "site-window-no-adapter.png");

        // The adapter appears only now, after a failed Start(), and gets its answers scripted
        // before the poller's tick goes looking for it. The returned driver is held until the test
        // ends, so it can still be scripted.
        auto driver = harness.plugFakeAdapter();
        guitest::scriptNotAssociated(*driver);
        harness.app().Poller()->Tick();
        site.ShowLastScan();
        QVERIFY(note.isHidden());
    }

    void apViewListsEveryAccessPointWithColumnsIconsAndSorting() {
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        site.show();
        QCOMPARE(site.windowTitle(), QStringLiteral("Available AP's"));
        QCOMPARE(site.Controls().viewButton->text(), QStringLiteral("NetworkView"));
        QTreeWidget& list = site.List();
        QCOMPARE(list.columnCount(), 7);
        QCOMPARE(list.headerItem()->text(6), QStringLiteral("MAC"));
        // The column is a fixed share of the viewport with the fraction cut off, not rounded: a
        // viewport 600 pixels wide gives 203.28, so 203. A change of the share in the window has
        // to be repeated here.
        QCOMPARE(list.columnWidth(6), static_cast<int>(0.3388 * list.viewport()->width()));
        QCOMPARE(columnTexts(list, 1).count(QStringLiteral("Harbour")), 3);

        int harbour1 = rowOf(list, "Harbour", 1);
        QVERIFY(harbour1 >= 0);
        QCOMPARE(list.topLevelItem(harbour1)->text(6), QStringLiteral("00-1B-2C-10-00-01"));
        QCOMPARE(list.topLevelItem(harbour1)->text(5), QStringLiteral("54 Mbps"));
        QCOMPARE(picture(list.topLevelItem(harbour1)->icon(0)),
                 resourcePicture(":/icons/signal-excellent.png"));
        QCOMPARE(picture(list.topLevelItem(rowOf(list, "Pier 7"))->icon(0)),
                 resourcePicture(":/icons/signal-poor.png"));

        clickHeader(site, CSiteList::kNetworkNameColumn);
        QStringList names = columnTexts(list, 1);
        QStringList sorted = names;
        // QString compares by character code, so upper case sorts before lower case, and the list
        // has to order its names in the same way. The first click must give ascending order and
        // the second the exact reverse; equal names such as the three "Harbour" rows look the same
        // in both directions.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        clickHeader(site, CSiteList::kNetworkNameColumn);
        std::reverse(sorted.begin(), sorted.end());
        QCOMPARE(columnTexts(list, 1), sorted);
    }

    void eachRowsTipShowsItsStationsSignalOverTheRecentScans() {
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        SiteOnlyWindow window(site);
        CPelmoraApp& app = world.harness.app();
        // Three full refreshes of the main tick, each reading the adapter's scan table.
        for (int refresh = 0; refresh < 3; ++refresh) {
            // The flag is set before every tick so that each of the three counts as a full refresh
            // and adds one value to the tips. The rows are looked up only after the loop, since a
            // refresh rebuilds them and would leave older item pointers dangling.
            app.m_refreshPending = true;
            app.OnMainTick(&window);
        }
        QTreeWidget& list = site.List();
        int harbour1 = rowOf(list, "Harbour", 1);
        int pier = rowOf(list, "Pier 7");
        QVERIFY(harbour1 >= 0 && pier >= 0);
        for (int row : {harbour1, pier}) {
            QTreeWidgetItem* item = list.topLevelItem(row);
            QString mac = item->text(CSiteList::kMacColumn);
            QString tip = item->toolTip(CSiteList::kNetworkNameColumn);
            QVERIFY2(tip.startsWith(mac + QStringLiteral("\nSignal over the last 10 minutes\n")),
                     qPrintable(tip));
            // Every column tells the same, and the listed values are this station's scans.
            QCOMPARE(item->toolTip(CSiteList::kLinkQualityColumn), tip);
            CStation* station = app.Stations()->Lookup(site.RowKey(row));
            QVERIFY(station != nullptr);
            QStringList lines = tip.split(QLatin1Char('\n'));
            // Four leading lines, the first two being the MAC address and the heading, are
            // followed by one line for each of the three refreshes, seven in all. Index 4 is
            // therefore the first value line, and it must begin with the signal the station holds
            // now.
            QCOMPARE(lines.size(), 4 + 3);
            QVERIFY2(lines[4].startsWith(QStringLiteral("%1 dBm, ").arg(station->m_signal)),
                     qPrintable(tip));
        }
        QVERIFY(list.topLevelItem(harbour1)->toolTip(0) != list.topLevelItem(pier)->toolTip(0));
    }

    void networkViewShowsFourColumnsOneRowPerNameAndPersists() {
        SiteWorld world;
        QVERIFY(world.start());
        {
            // The inner block destroys this first window before the second is built, so the second
            // can learn the chosen view only from the store.
            CViewSite site(world.harness.app(), nullptr);
            QTest::mouseClick(site.Controls().viewButton, Qt::LeftButton);
            QCOMPARE(site.windowTitle(), QStringLiteral("Available Networks"));
            QCOMPARE(site.Controls().viewButton->text(), QStringLiteral("AP View"));
            QCOMPARE(site.List().columnCount(), 4);
            QCOMPARE(columnTexts(site.List(), 1).count(QStringLiteral("Harbour")), 1);
            // The fallback 9 is neither of the stored values, 1 for the network view and 0 for the
            // AP view. A setting that was never written thus fails the comparison instead of
            // passing as a default.
            QCOMPARE(world.harness.store().getInt("", "View AP or NET", 9), 1u);
            site.resize(640, 360);
            site.show();
            QVERIFY(QTest::qWaitForWindowExposed(&site));
            guitest::keepPicture(site, "site-window-net.png");
        }
        CViewSite reopened(world.harness.app(), nullptr);
        QVERIFY(reopened.NetworkView());
        QCOMPARE(reopened.List().columnCount(), 4);
        QTest::mouseClick(reopened.Controls().viewButton, Qt::LeftButton);
        QCOMPARE(world.harness.store().getInt("", "View AP or NET", 9), 0u);
        QCOMPARE(reopened.List().columnCount(), 7);
    }

    void connectReplacesTheNetworksProfileKeepingItsPriority() {
        // Harbour's profile sits in the middle with priority 3 so that a replacement put first or
        // last would show. After the connect there must still be five profiles in the automatic
        // order, with Harbour's new one, now called "Profile 3", at the old priority.
        SiteWorld world({{"Alpha", "Lagoon", 0},
                         {"Beta", "Tidewater", 1},
                         {"Gamma", "Lighthouse", 2},
                         {"Old harbour", "Harbour", 3},
                         {"Delta", "Ferry", 4}});
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        select(site, "Harbour", 1);
        QVERIFY(site.Controls().connectButton->isEnabled());
        QVERIFY(!site.Controls().editConnectionButton->isEnabled());
        QTest::mouseClick(site.Controls().connectButton, Qt::LeftButton);
        QVERIFY(world.harness.messages().texts.empty());

        std::vector<CProfile*> harbour = world.profilesOf("Harbour");
        QCOMPARE(harbour.size(), size_t(1));
        QVERIFY(harbour[0]->AutoSelect);
        QCOMPARE(harbour[0]->Priority, 3);
        QCOMPARE(harbour[0]->ProfName, std::string("Profile 3"));
        QCOMPARE(world.harness.app().ProfileManager()->GetAutoCount(), 5);

        // The associated row is painted and marked, and only its connection can be edited.
        int row = rowOf(site.List(), "Harbour", 1);
        QTreeWidgetItem* item = site.List().topLevelItem(row);
        QCOMPARE(item->background(3).color(), QColor(133, 210, 252));
        QCOMPARE(picture(item->icon(0)), resourcePicture(":/icons/connected.png"));
        QVERIFY(!site.Controls().connectButton->isEnabled());
        QVERIFY(site.Controls().editConnectionButton->isEnabled());
        QVERIFY(world.associatedWith("Harbour"));
    }

    // The rows are rebuilt by every full refresh, also while the list menu is open: its command
    // goes to the station the menu was opened for, or nowhere once that station has gone.
    void aMenuCommandGoesToTheStationItWasOpenedFor_data() {
        QTest::addColumn<bool>("gone");
        QTest::newRow("rows sorted anew meanwhile") << false;
        QTest::newRow("station gone meanwhile") << true;
    }

    void aMenuCommandGoesToTheStationItWasOpenedFor() {
        QFETCH(bool, gone);
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        select(site, "Tidewater", 9);
        // The menu is built while Tidewater on channel 9 is current, and what happens next changes
        // the list under it. This stands for a refresh that arrives while a user has the menu
        // open.
        std::unique_ptr<QMenu> menu = site.BuildContextMenu();
        QVERIFY(menu != nullptr);
        if (gone) {
            // Stations are filed under name and channel joined by a semicolon, so this removes
            // just the one the menu was opened for.
            world.harness.app().Stations()->Remove("Tidewater;9");
        } else {
            site.OnColumnClick(CSiteList::kNetworkNameColumn);
        }
        site.Repopulate();
        QAction* connect = nullptr;
        for (QAction* action : menu->actions()) {
            // The command is found by the number stored in the action, so a change of the menu's
            // wording or order doesn't break the test.
            if (action->data().toInt() == CViewSite::kConnectCommand) {
                connect = action;
            }
        }
        QVERIFY(connect != nullptr);
        connect->trigger();
        const auto& profiles = world.harness.app().ProfileManager()->Profiles();
        // The two counts work together: with one profile overall and one for Tidewater, no other
        // network can have received the command. With the station gone both must be zero, so the
        // command may not fall through to whichever row took its place.
        QCOMPARE(profiles.size(), size_t(gone ? 0 : 1));
        QCOMPARE(world.profilesOf("Tidewater").size(), size_t(gone ? 0 : 1));
    }

    // A network name is whatever a radio sends: its control bytes are shown neutralised, and a
    // connect from the list still takes the name as it was sent.
    void networkNamesWithControlBytesAreShownNeutralised() {
        const std::string evil = "\x1B]0;pwned\x07\x1B[2JEvil";
        testsupport::TempDir air;
        std::ofstream(air.file("air.json"))
            << "{\"timing\": {\"scanSeconds\": 0.5, \"associationSeconds\": 0.1}, \"cells\": "
               "[{\"ssid\": \"\\u001b]0;pwned\\u0007\\u001b[2JEvil\", \"bssid\": "
               "\"00:1B:2C:11:00:06\", \"channel\": 6, \"signalDbm\": -50}]}";
        SiteWorld world({}, {"--scenario", air.file("air.json")});
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        // Each control byte becomes four visible characters: the byte 0x1B is shown as a
        // backslash, x, 1 and b. The profile is later searched for by the raw name, so the shown
        // form must not find its way into it.
        const QString shown = QStringLiteral("\\x1b]0;pwned\\x07\\x1b[2JEvil");
        QCOMPARE(columnTexts(site.List(), CSiteList::kNetworkNameColumn), QStringList{shown});
        select(site, shown);
        QTest::mouseClick(site.Controls().connectButton, Qt::LeftButton);
        QCOMPARE(world.profilesOf(evil).size(), size_t(1));
    }

    // A name that looks like markup is text wherever the window shows it: its row, the row's tool
    // tips and the message box that quotes it.
    void aNetworkNameThatLooksLikeMarkupIsShownAsWritten() {
        const QString name = QStringLiteral("<h1>Huge</h1><a href=x>Lnk</a>");
        testsupport::TempDir air;
        std::ofstream(air.file("air.json"))
            << "{\"timing\": {\"scanSeconds\": 0.5, \"associationSeconds\": 0.1}, \"cells\": "
               "[{\"ssid\": \"<h1>Huge</h1><a href=x>Lnk</a>\", \"bssid\": \"00:1B:2C:11:00:06\", "
               "\"channel\": 6, \"signalDbm\": -50, \"security\": \"tkip\"}]}";
        // This test needs a real message box to look at, so the service takes the place of the
        // harness's recorder. It is declared before the world that holds a pointer to it and so
        // outlives it.
        MessageBoxService boxes;
        GuiHarness::Options options;
        options.messages = &boxes;
        SiteWorld world({}, {"--scenario", air.file("air.json")}, options);
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        boxes.setParentWindow(&site);
        // A refresh of the main tick, which gives the rows their signal tips.
        SiteOnlyWindow window(site);
        world.harness.app().m_refreshPending = true;
        world.harness.app().OnMainTick(&window);
        QCOMPARE(columnTexts(site.List(), CSiteList::kNetworkNameColumn), QStringList{name});
        QTreeWidgetItem* row = site.List().topLevelItem(0);
        QVERIFY(!row->toolTip(0).isEmpty());
        for (int column = 0; column < site.List().columnCount(); ++column) {
            // Qt draws a tool tip as rich text when this same guess says so. Each column's tip is
            // therefore put to the guess itself, not merely searched for the name.
            QVERIFY2(!Qt::mightBeRichText(row->toolTip(column)), qPrintable(row->toolTip(column)));
        }

        select(site, name);
        // AutoText is the value that must not come back, so the later comparison fails both when
        // the box leaves the format to Qt's guess and when no box opens at all.
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        // The handler has to be in place before the click: the box runs its own event loop, and
        // the click doesn't return until the handler has closed it. The cell's "tkip" security is
        // what makes the connect end in a message quoting the name.
        guitest::whenModalOpens<QMessageBox>([&](QMessageBox& box) {
            format = box.textFormat();
            text = box.text();
            box.accept();
        });
        QTest::mouseClick(site.Controls().connectButton, Qt::LeftButton);
        QCOMPARE(format, Qt::PlainText);
        QVERIFY2(text.startsWith(QLatin1Char('"') + name + QLatin1Char('"')), qPrintable(text));
    }

    // A network name need not be UTF-8: each row keeps its key as bytes, so the window finds
    // the station the row shows.
    void aRowFindsItsStationWhenTheNameIsNotUtf8() {
        GuiHarness harness;
        auto driver = harness.plugFakeAdapter();
        testsupport::ScanEntrySpec latin1;
        // The byte 0xE9 alone is "é" in Latin-1 but an incomplete sequence in UTF-8. Turned into a
        // QString as UTF-8 it becomes a replacement character, and converting back doesn't restore
        // the byte.
        latin1.ssid = "Caf\xE9";
        latin1.channel = 6;
        OidRequest table{};
        testsupport::ScanTableWriter().accessPoint(latin1).writeInto(table);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&table);
        driver->scriptCode(VAR_SCAN_LIST,
                           testsupport::CodeScript::replying(
                               {{8, std::vector<uint8_t>(bytes + 8, bytes + sizeof table)}}));
        QVERIFY(harness.app().Start());
        CStationMngr& stations = *harness.app().Stations();
        stations.RefreshStations();
        QCOMPARE(stations.GetCount(), 1);
        const CStation& station = *stations.Stations().begin()->second;
        QCOMPARE(station.NetName, std::string("Caf\xE9"));
        CViewSite site(harness.app(), nullptr);
        // The expected key is worked out from the station itself by a second CSiteList, so the
        // comparison holds only if the row kept every byte. A key rebuilt from the displayed text
        // would differ at the last character of the name.
        QCOMPARE(site.RowKey(0), CSiteList(stations, harness.app().Preferences()).RowKey(station));
    }

    void wepNetworkWithoutAKeyAsksForItAndCancelConnectsNothing() {
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        select(site, "Quayside");
        QString title;
        int pages = 0;
        // Title and page count are copied out while the sheet is open and compared after the click
        // has returned. Their starting values, an empty title and 0 pages, fail the comparisons if
        // the sheet never opens.
        guitest::whenModalOpens<CEditProfile>([&](CEditProfile& sheet) {
            title = sheet.windowTitle();
            pages = sheet.Pages().count();
            QTest::mouseClick(&sheet.CancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(site.Controls().connectButton, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Enter Security Parameters"));
        QCOMPARE(pages, 1);
        QVERIFY(world.profilesOf("Quayside").empty());
        QVERIFY(world.harness.app().Stations()->ConnectedKey().empty());
        // The application's side is checked above; this asks the adapter as well, so a cancelled
        // prompt can't have sent the name before the key was asked for.
        QVERIFY(world.simState().find("Quayside") == std::string::npos);
    }

    void wepNetworkConnectsWithTheTypedKey() {
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        select(site, "Quayside");
        guitest::whenModalOpens<CEditProfile>([](CEditProfile& sheet) {
            // Ten hexadecimal digits make the five bytes of a 40-bit WEP key. The key is typed in
            // the first field, so it must be saved at index 0 and that index must be the active
            // one.
            guitest::typeKey(sheet.Security().KeyEdit(0), "1A2B3C4D5E");
            QTest::mouseClick(&sheet.OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(site.Controls().connectButton, Qt::LeftButton);
        QVERIFY(world.associatedWith("Quayside"));
        std::vector<CProfile*> quayside = world.profilesOf("Quayside");
        QCOMPARE(quayside.size(), size_t(1));
        QCOMPARE(quayside[0]->SecKey[0], std::string("1A2B3C4D5E"));
        QCOMPARE(quayside[0]->ActiveSecKey, 0);
    }

    // Connect on a WPA2 row asks for the passphrase as the WEP prompt asks for a key, joins
    // with it and keeps it in the network's profile.
    void wpaNetworkAsksForThePassphraseAndSavesIt() {
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        select(site, "Chandlery");
        QString title;
        QString kind;
        bool masked = false;
        guitest::whenModalOpens<CEditProfile>([&](CEditProfile& sheet) {
            title = sheet.windowTitle();
            Ui::EditProfileSec& controls = sheet.Security().Controls();
            kind = controls.secTypeCombo->currentText();
            masked = controls.passphraseEdit->echoMode() == QLineEdit::Password;
            QTest::keyClicks(controls.passphraseEdit, QStringLiteral("rope-and-tackle-42"));
            QTest::mouseClick(&sheet.OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(site.Controls().connectButton, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Enter Security Parameters"));
        QCOMPARE(kind, QStringLiteral("WPA2/WPA3-Personal"));
        QVERIFY(masked);
        QVERIFY(world.associatedWith("Chandlery"));
        std::vector<CProfile*> chandlery = world.profilesOf("Chandlery");
        QCOMPARE(chandlery.size(), size_t(1));
        QCOMPARE(chandlery[0]->Passphrase, std::string("rope-and-tackle-42"));
        QCOMPARE(chandlery[0]->WpaSecurity, ProfileFields::kWpa2Wpa3);
        // The simulator's state is a readable text, so the passphrase must not turn up in it; the
        // search uses only the first part, which catches a shortened copy too.
        QVERIFY(world.simState().find("rope-and-tackle") == std::string::npos);
    }

    // "Connect to Hidden Network…": a network no scan lists, joined by its typed name with the
    // security the prompt offers first.
    void aHiddenNetworkIsJoinedByItsName() {
        SiteWorld world;
        QVERIFY(world.start());
        QVERIFY(world.profilesOf("Harbourmaster").empty());
        QString kind;
        guitest::whenModalOpens<CEditProfile>([&](CEditProfile& sheet) {
            Ui::EditProfileSec& controls = sheet.Security().Controls();
            kind = controls.secTypeCombo->currentText();
            QTest::keyClicks(controls.passphraseEdit, QStringLiteral("keep-the-light-on"));
            QTest::mouseClick(&sheet.OkButton(), Qt::LeftButton);
        });
        QVERIFY(HiddenNetworkPrompt::ConnectTo(world.harness.app(), "Harbourmaster", nullptr));
        QCOMPARE(kind, QStringLiteral("WPA2/WPA3-Personal"));
        QVERIFY(world.associatedWith("Harbourmaster"));
        // The profile is polled for rather than compared at once, as it need not be there yet at
        // the moment the adapter reports the link.
        QTRY_COMPARE(world.profilesOf("Harbourmaster").size(), size_t(1));

        QVERIFY(
            !HiddenNetworkPrompt::ConnectTo(world.harness.app(), std::string(33, 'x'), nullptr));
        QCOMPARE(world.harness.messages().texts,
                 std::vector<std::string>{StringTable::Load(string_id::kInvalidNetworkName)});
    }

    void refusedConnectionEditShowsMessage115() {
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        select(site, "Tidewater");
        QTest::mouseClick(site.Controls().connectButton, Qt::LeftButton);
        QVERIFY(!site.Controls().connectButton->isEnabled());
        // The refusal is switched on only after the first connect has gone through, since the
        // sheet for editing a connection needs one to edit. The "ok" is checked so that a command
        // the simulator didn't take isn't mistaken for a driver that accepted the edit.
        QCOMPARE(testsupport::sendControlLine(world.harness.adapterDir() + "/" + kSimName + ".ctl",
                                              "refuse 0x430"),
                 std::string("ok"));
        QString title;
        guitest::whenModalOpens<CEditProfile>([&](CEditProfile& sheet) {
            title = sheet.windowTitle();
            QTest::mouseClick(&sheet.OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(site.Controls().editConnectionButton, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Edit Connection Parameters"));
        QCOMPARE(world.harness.messages().texts,
                 std::vector<std::string>{StringTable::Load(string_id::kDriverConnectError)});
    }

    void theSecurityColumnNamesWhatTheScanReported_data() {
        QTest::addColumn<QString>("netName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("open") << "Harbour"
                              << "None";
        QTest::newRow("WEP") << "Quayside"
                             << "WEP";
        QTest::newRow("TKIP cell") << "Lighthouse"
                                   << "WPA";
        QTest::newRow("ad hoc") << "Boathouse"
                                << "None";
    }

    void theSecurityColumnNamesWhatTheScanReported() {
        QFETCH(QString, netName);
        QFETCH(QString, shown);
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        for (bool networkView : {false, true}) {
            // The button toggles, so it is pressed only when the window isn't already in the
            // wanted view. The row is then looked up afresh, because the two views list different
            // rows, and the security text must be the same in both.
            if (site.NetworkView() != networkView) {
                QTest::mouseClick(site.Controls().viewButton, Qt::LeftButton);
            }
            int row = rowOf(site.List(), netName);
            QVERIFY(row >= 0);
            QCOMPARE(site.List().topLevelItem(row)->text(CSiteList::kSecurityColumn), shown);
        }
    }

    // Every way from the list into the adapter or a profile is refused for a WPA network, with
    // one message each and nothing sent.
    void aWpaNetworkIsNeitherConnectedNorSaved() {
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        select(site, "Lighthouse");
        QVERIFY(site.Controls().connectButton->isEnabled());
        // A sheet that opens all the same is closed, rather than left waiting for a user.
        bool sheetOpened = false;
        // A sheet would run its own event loop inside act() and the test would hang there. The
        // timer still fires in that loop, closes the sheet and records it, so the mistake ends as
        // a failed check.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, &closer, [&] {
            if (auto* sheet = qobject_cast<CEditProfile*>(QApplication::activeModalWidget())) {
                sheetOpened = true;
                sheet->reject();
            }
        });
        closer.start(10);
        const std::string refusal =
            "\"Lighthouse\" uses WPA security; this utility connects to open, WEP, WPA2 and WPA3 "
            "networks only.";
        // The last way calls the command directly: the Edit Connection button is disabled for a
        // row that isn't connected, and a click on it would do nothing and prove nothing.
        const std::vector<std::pair<const char*, std::function<void()>>> ways = {
            {"Connect", [&] { QTest::mouseClick(site.Controls().connectButton, Qt::LeftButton); }},
            {"double click",
             [&] {
                 // What the list sends for a double click on the row.
                 Q_EMIT site.List().itemDoubleClicked(site.List().currentItem(),
                                                      CSiteList::kNetworkNameColumn);
             }},
            {"Save as Profile",
             [&] { QTest::mouseClick(site.Controls().saveProfileButton, Qt::LeftButton); }},
            {"Edit Connection", [&] { site.OnCommand(CViewSite::kEditConnectionCommand); }},
        };
        size_t shown = 0;
        for (const auto& [way, act] : ways) {
            act();
            ++shown;
            std::vector<std::string> texts = world.harness.messages().texts;
            // Messages add up over the loop, so after the third way there must be exactly three,
            // the last being the refusal. A way that stays silent or reports twice is named in the
            // failure.
            QVERIFY2(texts.size() == shown && texts.back() == refusal, way);
        }
        QVERIFY(!sheetOpened);
        QVERIFY(world.harness.app().ProfileManager()->Profiles().empty());
        QVERIFY(world.harness.app().Stations()->ConnectedKey().empty());
        QVERIFY(world.simState().find("Lighthouse") == std::string::npos);
    }

    void rescanShowsTheProgressAndAnimationUntilTheScanEnds() {
        SiteWorld world;
        QVERIFY(world.start());
        CViewSite site(world.harness.app(), nullptr);
        // The window must be shown here, because isVisible() on the progress bar and the animation
        // is true only when their parents are visible as well.
        site.show();
        QVERIFY(site.Controls().progress->isHidden());
        QTest::mouseClick(site.Controls().rescanButton, Qt::LeftButton);
        QVERIFY(site.Controls().progress->isVisible());
        QVERIFY(site.Controls().animation->isVisible());
        QCOMPARE(site.Animation().fileName(), QStringLiteral(":/res/logo.gif"));
        QVERIFY2(site.Animation().isValid(), qPrintable(site.Animation().lastErrorString()));
        QCOMPARE(site.Animation().state(), QMovie::Running);
        QCOMPARE(site.Controls().progress->maximum(), 6);

        // The poller asks for a refresh at every tick while the adapter scans.
        SiteOnlyWindow window(site);
        QVERIFY(testsupport::waitUntil([&] {
            // The test stands in for the poller by setting the flag before each tick. Without it
            // the ticks would have no refresh to do, and the progress bar might never learn that
            // the scan has ended.
            world.harness.app().m_refreshPending = true;
            world.harness.app().OnMainTick(&window);
            return site.Controls().progress->isHidden();
        }));
        QVERIFY(site.Controls().animation->isHidden());
        QVERIFY(!world.harness.app().m_scanning);
        QVERIFY(site.List().topLevelItemCount() > 0);
    }
};

QTEST_MAIN(SiteWindowTest)
#include "SiteWindowTest.moc"
