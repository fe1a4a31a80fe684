// The Profiles page: its two lists, reordering and membership, the commands that open the
// editor, delete and connect, over a fake adapter and profiles in memory.
#include <QMenu>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <map>

#include "EditProfile.h"
#include "EditProfileGen.h"
#include "GuiHarness.h"
#include "MainProfile.h"
#include "ProfileActions.h"
#include "ProfileMngr.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "contract/DriverVars.h"
#include "platform/LittleEndian.h"

using guitest::GuiHarness;
using guitest::SeedProfile;

namespace {

// Reads one column of the top-level rows from top to bottom, so comparing the result checks both
// the content and the order of a list. Column 0, the default, holds the profile names.
QStringList column(QTreeWidget& list, int column = 0) {
    QStringList texts;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        texts << list.topLevelItem(row)->text(column);
    }
    return texts;
}

// Matches the text as shown in the list, which can differ from the stored name when that holds
// control bytes. With several equal names the first row wins. A failed QVERIFY records the failure
// but leaves only this helper, so the calling test runs on.
void selectRow(QTreeWidget& list, const QString& name) {
    const auto found = list.findItems(name, Qt::MatchExactly, 0);
    QVERIFY(!found.isEmpty());
    list.setCurrentItem(found.first());
}

// By default three members A, B, C in that order and one other profile, D.
struct ProfilesPageWorld {
    // A seed's position decides its section in the store: B is second, so it lives in "Profile 1".
    // The number after the network name is the priority, counted from 0 for members and -1 for a
    // profile outside the selection.
    explicit ProfilesPageWorld(std::vector<SeedProfile> profiles = {{"A", "NetA", 0},
                                                                    {"B", "NetB", 1},
                                                                    {"C", "NetC", 2},
                                                                    {"D", "NetD", -1, 1}}) {
        // The store is filled and the adapter plugged in before Start, so the application starts
        // up with both in place. The page comes last because it needs the running application.
        guitest::seedProfiles(harness.store(), profiles);
        driver = harness.plugFakeAdapter();
        harness.app().Start();
        page = std::make_unique<CMainProfile>(harness.app(), nullptr);
        page->resize(460, 360);
        page->show();
        page->Activate();
    }
    // Looks the profile up afresh on each call and gives null once it has been deleted, which
    // several tests rely on.
    CProfile* profile(const std::string& name) {
        return harness.app().ProfileManager()->FindProfile(name);
    }
    // Each list has its own current row, so a choice takes two steps: the row, and then which of
    // the two lists counts as the current one.
    void choose(QTreeWidget& list, const QString& name) {
        selectRow(list, name);
        page->SetCurrentList(list);
    }
    // Triggers the list menu's item with that command for the selected row.
    void menuCommand(int command) {
        // The menu is built for the selection of this moment and triggered without being shown.
        // The local pointer keeps it alive while the command runs, including any dialog that the
        // command opens.
        std::unique_ptr<QMenu> menu = page->BuildContextMenu();
        QVERIFY(menu != nullptr);
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == command) {
                action->trigger();
                return;
            }
        }
        // Reached only when no action carries the command. As with QVERIFY above, this ends the
        // helper and not the test that called it.
        QFAIL("no such menu item");
    }

    // Members are destroyed in reverse order, so the page goes first, while the harness that owns
    // the application it refers to is still there. Keep the harness declared before the page.
    GuiHarness harness;
    std::unique_ptr<testsupport::FakeDriver> driver;
    std::unique_ptr<CMainProfile> page;
};

// Answers the profile editor while it lives: keeps the network name it shows, then cancels.
class EditorAnswer {
public:
    // The editor is modal, so the command that opens it does not return until it closes. The timer
    // still fires in the dialog's own event loop, and every 10 ms it looks for an editor to
    // answer. Other modal widgets fail the cast and are left alone.
    EditorAnswer() {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            if (auto* sheet = qobject_cast<CEditProfile*>(QApplication::activeModalWidget())) {
                // The network name is read before Cancel closes the sheet. It identifies the
                // source profile even for a copy, whose network name is the same as that of the
                // profile it was made from.
                netName = sheet->General()->Controls().ssidEdit->text().toStdString();
                QTest::mouseClick(&sheet->CancelButton(), Qt::LeftButton);
            }
        });
        m_poll.start();
    }
    // Stays empty when no editor appeared, which is how actedOn tells that case apart.
    std::string netName;

private:
    QTimer m_poll;
};

// The network names the adapter was told to join, from the requests after the first `skip`.
std::vector<std::string> joinedNetworks(const testsupport::FakeDriver& driver, size_t skip) {
    std::vector<std::string> joined;
    const auto records = driver.receivedRecords();
    for (size_t i = skip; i < records.size(); ++i) {
        const std::vector<uint8_t>& request = records[i];
        // The order of the tests matters: the size check comes first so that the later reads stay
        // inside the request. The last test makes sure the whole name is there: a length byte of 4
        // needs at least kText + 4 bytes.
        if (request.size() > varlayout::ssid::kText &&
            platform::loadLe32(request.data()) == VAR_SET_SSID &&
            request.size() >= varlayout::ssid::kText + request[varlayout::ssid::kLength]) {
            // Takes exactly the number of bytes the length field gives, so whatever follows the
            // name in the request is not included.
            joined.emplace_back(
                request.begin() + varlayout::ssid::kText,
                request.begin() + varlayout::ssid::kText + request[varlayout::ssid::kLength]);
        }
    }
    return joined;
}

// The profiles a command acted on, as the user finds them afterwards: the one the editor opened
// for (edited or copied), deleted, moved in or out of the selection, or connected.
QStringList actedOn(ProfilesPageWorld& world, const std::function<void()>& command) {
    // The state before the command is copied into plain strings and flags, because the command may
    // delete the profiles themselves. Going back from network name to profile works only while the
    // network names differ, as they do in the default world.
    std::map<std::string, std::string> byNetName;
    std::map<std::string, bool> wasMember;
    for (const auto& [key, profile] : world.harness.app().ProfileManager()->Profiles()) {
        byNetName[profile->NetName] = profile->ProfName;
        wasMember[profile->ProfName] = profile->AutoSelect;
    }
    // Requests sent before this point, such as those made at startup, are skipped when looking for
    // joins.
    const size_t requestsBefore = world.driver->receivedRecords().size();
    // Deleting asks for confirmation, so the answer has to be set before the command runs.
    world.harness.messages().answer = MessageService::Answer::Yes;
    // Must exist before the command is called, since a command that opens the editor blocks until
    // something closes it.
    EditorAnswer editor;
    command();
    QStringList acted;
    if (!editor.netName.empty()) {
        // A network name that is not in the map yields an empty entry in the result, so an editor
        // opened for an unexpected profile makes the comparison fail.
        acted << QString::fromStdString(byNetName[editor.netName]);
    }
    for (const auto& [name, member] : wasMember) {
        CProfile* now = world.profile(name);
        // Deletion is tested first, so the flag is never read through a null pointer. Only
        // membership is compared: members that merely get a new priority are not reported, and
        // neither are profiles that the command created.
        if (now == nullptr || now->AutoSelect != member) {
            acted << QString::fromStdString(name);
        }
    }
    for (const std::string& netName : joinedNetworks(*world.driver, requestsBefore)) {
        acted << QString::fromStdString(byNetName[netName]);
    }
    return acted;
}

}  // namespace

// Each test builds its own world, so no state passes from one to the next. A slot ending in _data
// supplies the rows for the slot of the same name without that ending, which runs once per row.
class ProfilesPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsShowMembersInPriorityOrderAndTheOthersWithTheirColumns() {
        ProfilesPageWorld world;
        QCOMPARE(column(world.page->AutoList()), (QStringList{"A", "B", "C"}));
        QCOMPARE(column(world.page->OtherList()), QStringList{"D"});
        QCOMPARE(world.page->AutoList().headerItem()->text(1),
                 QStringLiteral("Network Name (SSID)"));
        QCOMPARE(column(world.page->OtherList(), 2), QStringList{"WEP"});
        QCOMPARE(column(world.page->AutoList(), 2), (QStringList{"None", "None", "None"}));
        const int width = world.page->AutoList().viewport()->width();
        // The cast drops the fraction: a viewport 440 pixels wide gives 200.024 and so a column of
        // 200. The width is read from the live viewport, so the check does not depend on the
        // style's frame.
        QCOMPARE(world.page->AutoList().columnWidth(1), static_cast<int>(0.4546 * width));
        // The first member is selected: it cannot move up.
        QVERIFY(world.page->UpArrowGrayed());
        QVERIFY(!world.page->DownArrowGrayed());
    }

    void movingUpSwapsWithTheMemberBeforeAndAtTheTopChangesNothing() {
        ProfilesPageWorld world;
        world.choose(world.page->AutoList(), "B");
        QTest::mouseClick(&world.page->UpButton(), Qt::LeftButton);
        QCOMPARE(column(world.page->AutoList()), (QStringList{"B", "A", "C"}));
        // The sections stay where they are and only the priorities trade places: B in "Profile 1"
        // goes from 1 to 0, and A in "Profile 0" from 0 to 1. The default of 9 makes a missing key
        // fail the check.
        QCOMPARE(world.harness.store().getInt("Profile 1", "Priority", 9), 0u);
        QCOMPARE(world.harness.store().getInt("Profile 0", "Priority", 9), 1u);

        world.choose(world.page->AutoList(), "B");
        QVERIFY(world.page->UpArrowGrayed());
        // Counted after the first move and the new selection, so only writes caused by the second
        // click can make a difference.
        const int writes = world.harness.store().writes();
        QTest::mouseClick(&world.page->UpButton(), Qt::LeftButton);
        QCOMPARE(column(world.page->AutoList()), (QStringList{"B", "A", "C"}));
        // Nothing changed, so nothing is written over what another process may have stored.
        QCOMPARE(world.harness.store().writes(), writes);
    }

    void theLastMemberShowsTheGrayedDownArrowAndStays() {
        ProfilesPageWorld world;
        world.choose(world.page->AutoList(), "C");
        QVERIFY(world.page->DownArrowGrayed());
        QVERIFY(!world.page->UpArrowGrayed());
        QTest::mouseClick(&world.page->DownButton(), Qt::LeftButton);
        QCOMPARE(column(world.page->AutoList()), (QStringList{"A", "B", "C"}));
        // Priorities count from 0, so the third member still has 2.
        QCOMPARE(world.profile("C")->Priority, 2);
    }

    void togglingMembershipRenumbersTheRest() {
        ProfilesPageWorld world;
        world.choose(world.page->AutoList(), "B");
        world.menuCommand(CMainProfile::kRemoveFromAutoCommand);
        QCOMPARE(column(world.page->AutoList()), (QStringList{"A", "C"}));
        QCOMPARE(column(world.page->OtherList()), (QStringList{"B", "D"}));
        // Removing B closes the gap: A keeps 0, C goes from 2 to 1, and B gets -1. The check on
        // "Profile 2" below confirms that C's new number also reached the store.
        QCOMPARE(world.profile("C")->Priority, 1);
        QCOMPARE(world.profile("B")->Priority, -1);
        QCOMPARE(world.harness.store().getInt("Profile 2", "Priority", 9), 1u);

        // A profile outside the selection is offered "Add to Au&to-Selection" instead.
        world.choose(world.page->OtherList(), "D");
        std::unique_ptr<QMenu> menu = world.page->BuildContextMenu();
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("Add to Au&to-Selection"));
        QCOMPARE(menu->actions().last()->data().toInt(), int(CMainProfile::kAddToAutoCommand));
        // This builds a second menu for the same selection; the one above is only inspected. D
        // then joins behind the existing members.
        world.menuCommand(CMainProfile::kAddToAutoCommand);
        QCOMPARE(column(world.page->AutoList()), (QStringList{"A", "C", "D"}));
    }

    void cancellingTheSheetAfterNewLeavesNoProfileAndNoSection() {
        ProfilesPageWorld world;
        // The checks inside the handler run only if the sheet opens, so without this flag a button
        // that does nothing would go unnoticed.
        bool opened = false;
        // The handler is set up before the click because the click does not return until the sheet
        // has closed.
        guitest::whenModalOpens<CEditProfile>([&](CEditProfile& sheet) {
            opened = true;
            QCOMPARE(sheet.windowTitle(), QStringLiteral("Profile Configuration"));
            QTest::mouseClick(&sheet.CancelButton(), Qt::LeftButton);
        });
        QTest::mouseClick(findChild<QPushButton>(*world.page, "newButton"), Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(world.harness.app().ProfileManager()->GetCount(), 4);
        // The four seeds occupy "Profile 0" to "Profile 3", so a fifth profile would have used
        // this section.
        QVERIFY(!world.harness.store().sectionExists("Profile 4"));
        QCOMPARE(world.harness.store().getInt("", "NumOfProfiles", 0), 4u);
    }

    void newProfileMadeMemberJoinsAtTheEnd() {
        ProfilesPageWorld world;
        guitest::whenModalOpens<CEditProfile>([](CEditProfile& sheet) {
            Ui::EditProfileGen& general = sheet.General()->Controls();
            general.nameEdit->setText("Quay");
            general.ssidEdit->setText("Quayside");
            general.autoMemberCheck->setChecked(true);
            QTest::mouseClick(&sheet.OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(findChild<QPushButton>(*world.page, "newButton"), Qt::LeftButton);
        QCOMPARE(column(world.page->AutoList()), (QStringList{"A", "B", "C", "Quay"}));
        QCOMPARE(world.harness.store().getString("Profile 4", "ProfName", ""), std::string("Quay"));
        // The members already hold priorities 0, 1 and 2, so the new one gets 3, while its section
        // number 4 comes from being the fifth profile.
        QCOMPARE(world.harness.store().getInt("Profile 4", "Priority", 9), 3u);
    }

    void editingAMemberOutOfTheSelectionMovesTheLaterOnesUp() {
        ProfilesPageWorld world;
        world.choose(world.page->AutoList(), "A");
        QString title;
        guitest::whenModalOpens<CEditProfile>([&](CEditProfile& sheet) {
            title = sheet.windowTitle();
            sheet.General()->Controls().autoMemberCheck->setChecked(false);
            QTest::mouseClick(&sheet.OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(findChild<QPushButton>(*world.page, "editButton"), Qt::LeftButton);
        // The title names the profile being edited, whereas the sheet opened by New shows the bare
        // title.
        QCOMPARE(title, QStringLiteral("Profile Configuration: A"));
        QCOMPARE(column(world.page->AutoList()), (QStringList{"B", "C"}));
        QCOMPARE(column(world.page->OtherList()), (QStringList{"A", "D"}));
        QCOMPARE(world.profile("A")->Priority, -1);
        // With A gone from the selection B moves from 1 to 0, so the numbering still starts at 0
        // without a gap.
        QCOMPARE(world.profile("B")->Priority, 0);
    }

    void deleteAsksFirstAndNoChangesNothing_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }

    void deleteAsksFirstAndNoChangesNothing() {
        QFETCH(bool, yes);
        ProfilesPageWorld world;
        world.harness.messages().answer =
            yes ? MessageService::Answer::Yes : MessageService::Answer::No;
        world.choose(world.page->AutoList(), "B");
        world.menuCommand(CMainProfile::kDeleteCommand);
        // Comparing the whole list also proves that the question was asked exactly once, whichever
        // answer was given.
        QCOMPARE(world.harness.messages().texts,
                 std::vector<std::string>{StringTable::Load(string_id::kDeleteProfileQuestion)});
        QCOMPARE(world.profile("B") != nullptr, !yes);
        // B's own section disappears with it. C is not moved into "Profile 1" to fill the hole, or
        // this check would fail for Yes.
        QCOMPARE(world.harness.store().sectionExists("Profile 1"), !yes);
        QCOMPARE(column(world.page->AutoList()),
                 yes ? (QStringList{"A", "C"}) : (QStringList{"A", "B", "C"}));
    }

    // The page's lists are rebuilt by every full refresh of the main window, also while the menu
    // is open: its command still goes to the profile it was opened for, or nowhere once that
    // profile has gone.
    void aMenuCommandActsOnTheProfileItWasOpenedFor_data() {
        // The columns must be added in the order in which the rows stream their values, and their
        // names and types must match the QFETCH lines of the test.
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QStringList>("acted");
        const struct {
            const char* name;
            int command;
            bool member;
        } commands[] = {
            {"Delete", CMainProfile::kDeleteCommand, false},
            {"Edit", CMainProfile::kEditCommand, false},
            {"Duplicate", CMainProfile::kDuplicateCommand, false},
            {"Connect", CMainProfile::kConnectCommand, false},
            {"Add to Auto-Selection", CMainProfile::kAddToAutoCommand, false},
            {"Remove from Auto-Selection", CMainProfile::kRemoveFromAutoCommand, true},
        };
        for (const auto& row : commands) {
            // Only a member can be removed from the selection, so that command is aimed at C. The
            // others use D, which is outside it. Each command gives two rows, one with the profile
            // still there and one with it deleted.
            const QString target = row.member ? "C" : "D";
            QTest::addRow("%s", row.name)
                << row.command << row.member << false << QStringList{target};
            QTest::addRow("%s, profile gone", row.name)
                << row.command << row.member << true << QStringList{};
        }
    }

    void aMenuCommandActsOnTheProfileItWasOpenedFor() {
        QFETCH(int, command);
        QFETCH(bool, member);
        QFETCH(bool, gone);
        QFETCH(QStringList, acted);
        ProfilesPageWorld world;
        const std::string target = member ? "C" : "D";
        world.choose(member ? world.page->AutoList() : world.page->OtherList(),
                     QString::fromStdString(target));
        // Held in a local variable so that it outlives the refresh below, like a menu that the
        // user has left open.
        std::unique_ptr<QMenu> menu = world.page->BuildContextMenu();
        QVERIFY(menu != nullptr);
        if (gone) {
            // Deleted before actedOn takes its snapshot, so this deletion does not count as
            // something the menu command did.
            QVERIFY(CProfileActions(world.harness.app()).Delete(target));
        }
        // Rebuilds the lists between opening the menu and using it, so a command that depended on
        // the old rows would miss its profile.
        world.page->RefreshLists(0);
        auto choose = [&] {
            for (QAction* action : menu->actions()) {
                if (action->data().toInt() == command) {
                    action->trigger();
                }
            }
        };
        QCOMPARE(actedOn(world, choose), acted);
        if (gone) {
            // Neither the direct deletion nor the command may have shown a message. For Delete
            // this means that no confirmation is asked about a profile that no longer exists.
            QVERIFY(world.harness.messages().texts.empty());
        }
    }

    // A refresh between choosing a profile and pressing a button keeps the choice.
    void aButtonActsOnTheProfileChosenBeforeARefresh_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Edit") << "editButton";
        QTest::newRow("Connect") << "connectButton";
    }

    void aButtonActsOnTheProfileChosenBeforeARefresh() {
        QFETCH(QString, button);
        ProfilesPageWorld world;
        world.choose(world.page->OtherList(), "D");
        world.page->RefreshLists(0);
        auto* pressed = world.page->findChild<QPushButton*>(button);
        QVERIFY(pressed != nullptr);
        // The button is pressed inside actedOn, because Edit opens a modal sheet that needs the
        // answerer to be running already.
        auto press = [&] { QTest::mouseClick(pressed, Qt::LeftButton); };
        QCOMPARE(actedOn(world, press), QStringList{"D"});
        // The refresh must keep the choice of list as well as the row, or the button would act on
        // the selection in the other list.
        QCOMPARE(world.page->CurrentList(), &world.page->OtherList());
    }

    // The moved member stays selected, so pressing an arrow again moves it further.
    void anArrowPressedTwiceMovesTheSameMemberTwice_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("order");
        // C moving up goes from A, B, C to A, C, B and then C, A, B. In the row below, A moving
        // down gives B, A, C and then B, C, A.
        QTest::newRow("up") << "C" << true << QStringList{"C", "A", "B"};
        QTest::newRow("down") << "A" << false << QStringList{"B", "C", "A"};
    }

    void anArrowPressedTwiceMovesTheSameMemberTwice() {
        QFETCH(QString, member);
        QFETCH(bool, up);
        QFETCH(QStringList, order);
        ProfilesPageWorld world;
        world.choose(world.page->AutoList(), member);
        // Both clicks go to the same button with no new selection between them; choosing the
        // member again would hide a lost selection.
        QAbstractButton& arrow = up ? world.page->UpButton() : world.page->DownButton();
        QTest::mouseClick(&arrow, Qt::LeftButton);
        QTest::mouseClick(&arrow, Qt::LeftButton);
        QCOMPARE(column(world.page->AutoList()), order);
        QCOMPARE(world.page->AutoList().currentItem()->text(0), member);
    }

    // Names from the air or a hand-made store are shown with their control bytes neutralised,
    // and the commands still find the profile by its own name.
    void controlBytesInNamesAreShownNeutralisedAndTheProfileIsStillFound() {
        const std::string name = "\x1B[2JEvil";
        ProfilesPageWorld world({{"A", "NetA", 0}, {name, "\x1B]0;pwned\x07Net", 1}});
        // Each control byte appears as a backslash, an x and two lowercase hex digits, so the
        // single byte 0x1B takes up four visible characters. The printable rest is unchanged.
        QCOMPARE(column(world.page->AutoList()), (QStringList{"A", "\\x1b[2JEvil"}));
        QCOMPARE(column(world.page->AutoList(), 1), (QStringList{"NetA", "\\x1b]0;pwned\\x07Net"}));
        world.harness.messages().answer = MessageService::Answer::Yes;
        // The row is picked by its shown text, while the lookup after the deletion uses the raw
        // name. The command therefore has to get from one to the other.
        world.choose(world.page->AutoList(), "\\x1b[2JEvil");
        world.menuCommand(CMainProfile::kDeleteCommand);
        QVERIFY(world.profile(name) == nullptr);
        QCOMPARE(column(world.page->AutoList()), QStringList{"A"});
    }

    // A name that looks like markup is shown as written: in the lists, and in the title of the
    // editor, where "[*]" would otherwise be taken for the modified mark and dropped.
    void namesThatLookLikeMarkupAreShownAsWritten() {
        const QString name = QStringLiteral("<b>Dock</b> [*] 7");
        ProfilesPageWorld world({{name.toStdString(), "<h1>Huge</h1>", 0}});
        QCOMPARE(column(world.page->AutoList()), QStringList{name});
        QCOMPARE(column(world.page->AutoList(), 1), QStringList{QStringLiteral("<h1>Huge</h1>")});
        world.choose(world.page->AutoList(), name);
        QString shownTitle;
        guitest::whenModalOpens<CEditProfile>([&](CEditProfile& sheet) {
            // The title is read from the native window because Qt handles "[*]" on the way there.
            // windowTitle() would return the text as it was set, with the placeholder still in it.
            shownTitle = sheet.windowHandle()->title();
            QTest::mouseClick(&sheet.CancelButton(), Qt::LeftButton);
        });
        world.menuCommand(CMainProfile::kEditCommand);
        QCOMPARE(shownTitle, QStringLiteral("Profile Configuration: ") + name);
    }

    void refusedConnectShowsMessage120AndClearsTheCurrentProfile() {
        ProfilesPageWorld world;
        // The refusal is scripted before the connect command, so the very first join request meets
        // it.
        world.driver->scriptCode(VAR_SET_SSID, testsupport::CodeScript::refused());
        world.choose(world.page->AutoList(), "A");
        world.menuCommand(CMainProfile::kConnectCommand);
        QCOMPARE(world.harness.messages().texts,
                 std::vector<std::string>{StringTable::Load(string_id::kProfileConnectError)});
        // After the refusal no station may be left marked as connected.
        QVERIFY(world.harness.app().Stations()->GetConnected() == nullptr);
    }

    void theConnectedIconMarksEveryProfileOfTheAssociatedNetwork() {
        // Built by hand because ProfilesPageWorld calls Start in its constructor, and here the
        // association has to be scripted before that.
        GuiHarness harness;
        guitest::seedProfiles(
            harness.store(),
            {{"Office", "Harbour", 0}, {"Spare", "Harbour", -1}, {"Home", "Lagoon", 1}});
        auto driver = harness.plugFakeAdapter();
        guitest::scriptAssociation(*driver, guitest::ScriptedAssociation{});
        harness.app().Start();
        // The stations are refreshed before the page is activated, so the association is known
        // when the lists are filled.
        harness.app().Stations()->RefreshStations();
        CMainProfile page(harness.app(), nullptr);
        page.Activate();
        auto hasIcon = [](QTreeWidget& list, int row) {
            return !list.topLevelItem(row)->icon(0).isNull();
        };
        // Office and Spare share the associated network, so both carry the icon although they sit
        // in different lists. Home, in row 1 of the automatic list, is on another network and has
        // none.
        QVERIFY(hasIcon(page.AutoList(), 0));
        QVERIFY(!hasIcon(page.AutoList(), 1));
        QVERIFY(hasIcon(page.OtherList(), 0));
    }

private:
    // Hides QObject's own findChild inside this class, so callers name the parent widget to
    // search.
    template <typename T>
    static T* findChild(QWidget& parent, const char* name) {
        return parent.findChild<T*>(QString::fromUtf8(name));
    }
};

// Provides a main that creates the QApplication the widgets need and runs the slots. The .moc file
// has to be included after the class because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(ProfilesPageTest)
#include "ProfilesPageTest.moc"
