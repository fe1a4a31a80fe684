/*
 * Shows the profiles in two lists, the auto-selected ones by priority and the others by name, and
 * turns buttons, double clicks and menu commands into profile actions. The list last used,
 * m_currentList, supplies the target; its selected row is resolved to a profile name, and actions
 * work on that name because rows are rebuilt. RefreshLists refills both lists from the profile
 * manager, restores the selections by name and updates the arrows. It does nothing until
 * OnInitDialog has run.
 */
#include "MainProfile.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTreeWidget>
#include <algorithm>
#include <array>

#include "EditProfile.h"
#include "GuiResources.h"
#include "ListColumnWidths.h"
#include "MainWindowPort.h"
#include "MessageService.h"
#include "PelmoraApp.h"
#include "ProfileActions.h"
#include "ProfileEditScope.h"
#include "ProfileMngr.h"
#include "ShownText.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "VarFormatters.h"

namespace {

// The fractions add up to 0.98, so 2 percent of the client width stays free: 10 pixels of 500.
constexpr std::array<double, 3> kColumnFractions = {0.3031, 0.4546, 0.2223};
constexpr int kNameColumn = 0;
constexpr int kNetNameColumn = 1;
constexpr int kSecurityColumn = 2;
// The profile's own name: the name column shows it with its control bytes neutralised.
constexpr int kNameRole = Qt::UserRole;
constexpr char kWepText[] = "WEP";
constexpr char kNoneText[] = "None";
constexpr char kTitleSeparator[] = ": ";

constexpr char kConnectedIcon[] = ":/icons/connected.png";
constexpr char kUpIcon[] = ":/icons/arrow-up.png";
constexpr char kUpGrayIcon[] = ":/icons/arrow-up-gray.png";
constexpr char kDownIcon[] = ":/icons/arrow-down.png";
constexpr char kDownGrayIcon[] = ":/icons/arrow-down-gray.png";

struct MenuItem {
    const char* text;
    int command;
};
// The last entry is worded for a profile in the auto list; BuildContextMenu exchanges its text and
// command for any other profile.
constexpr std::array<MenuItem, 6> kMenuItems = {{
    {"&Add", CMainProfile::kAddCommand},
    {"&Edit", CMainProfile::kEditCommand},
    {"Du&plicate", CMainProfile::kDuplicateCommand},
    {"&Delete", CMainProfile::kDeleteCommand},
    {"&Connect", CMainProfile::kConnectCommand},
    {"Remove from Au&to-Selection", CMainProfile::kRemoveFromAutoCommand},
}};
constexpr int kSeparatorBefore = CMainProfile::kConnectCommand;

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CMainProfile::CMainProfile(CPelmoraApp& app, MainWindowPort* mainWindow, QWidget* parent)
    : PropertyPage(parent), m_app(app), m_mainWindow(mainWindow) {
    EnsureGuiResources();
    m_ui.setupUi(this);
    m_connectedIcon = ResourceIcon(kConnectedIcon);
    m_ui.connectedIcon->setPixmap(m_connectedIcon.pixmap(16, 16));
    // Both arrows start gray, as no profile is selected before the first refresh.
    SetArrowPictures(true, true);
    ConnectSignals();
}

CMainProfile::~CMainProfile() = default;

void CMainProfile::ConnectSignals() {
    connect(m_ui.newButton, &QPushButton::clicked, this, [this] { RunProfileAction(kNewAction); });
    connect(m_ui.editButton, &QPushButton::clicked, this,
            [this] { RunProfileAction(kEditAction); });
    connect(m_ui.connectButton, &QPushButton::clicked, this, &CMainProfile::OnConnect);
    connect(m_ui.upButton, &QToolButton::clicked, this, &CMainProfile::OnMoveUp);
    connect(m_ui.downButton, &QToolButton::clicked, this, &CMainProfile::OnMoveDown);
    for (QTreeWidget* list : {m_ui.autoList, m_ui.otherList}) {
        list->installEventFilter(this);
        // The list is noted before OnConnect runs, because the target is taken from the current
        // list.
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] {
            m_currentList = list;
            OnConnect();
        });
        connect(list, &QTreeWidget::customContextMenuRequested, this,
                [this, list](const QPoint& position) { ShowContextMenu(*list, position); });
        connect(list, &QTreeWidget::itemClicked, this, [this, list] { m_currentList = list; });
    }
    // Clearing and refilling the list changes its selection too; without the flag those changes
    // would overwrite the remembered row.
    connect(m_ui.autoList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_refreshing) {
            UpdateArrows(true);
        }
    });
}

// A list reached by keyboard becomes the current one as well. Focus going to a button changes
// nothing, so the button still acts on the list used before it.
bool CMainProfile::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_ui.autoList || watched == m_ui.otherList) {
            m_currentList = static_cast<QTreeWidget*>(watched);
        }
    }
    return PropertyPage::eventFilter(watched, event);
}

void CMainProfile::OnInitDialog() {
    std::vector<double> fractions(kColumnFractions.begin(), kColumnFractions.end());
    m_autoWidths = new ListColumnWidths(*m_ui.autoList);
    m_autoWidths->SetFractions(fractions);
    m_otherWidths = new ListColumnWidths(*m_ui.otherList);
    m_otherWidths->SetFractions(fractions);
    m_initialized = true;
    // Row 0 makes the first refresh select the top profile, as there is no earlier selection to
    // restore.
    m_autoRow = 0;
    m_currentList = m_ui.autoList;
    RefreshLists(0);
}

void CMainProfile::OnSetActive() {
    RefreshLists(0);
    // Back on the page, the keys go to the list the user last used.
    if (m_currentList != nullptr) {
        m_currentList->setFocus();
    }
}

// A remembered m_autoRow takes the place of `row`, which counts only while none is remembered. The
// row number is itself a fallback for a selected profile that has gone: with row 2 remembered and
// three rows left, the third is selected; with two left, none is chosen.
void CMainProfile::RefreshLists(int row) {
    if (!m_initialized || m_app.ProfileManager() == nullptr) {
        return;
    }
    if (m_autoRow >= 0) {
        row = m_autoRow;
    }
    // A full refresh can come with any tick, between choosing a profile and acting on it: the
    // choice is kept by profile, not by row, and the focus stays where the user put it.
    const std::string autoName = SelectedName(*m_ui.autoList);
    const std::string otherName = SelectedName(*m_ui.otherList);
    m_refreshing = true;
    m_ui.autoList->clear();
    m_ui.otherList->clear();
    FillLists();
    if (!Reselect(*m_ui.autoList, autoName) && row < m_ui.autoList->topLevelItemCount()) {
        m_ui.autoList->setCurrentItem(m_ui.autoList->topLevelItem(row));
    }
    Reselect(*m_ui.otherList, otherName);
    // Without a selection the old row number is kept, so a later refresh can still return to it.
    if (int mark = SelectionMark(*m_ui.autoList); mark >= 0) {
        m_autoRow = mark;
    }
    m_refreshing = false;
    // Passing false leaves m_autoRow as settled above.
    UpdateArrows(false);
}

// Finds the first row with this name. Both sides of the comparison come from RowName, so a name
// cut to the row length still matches itself. An empty name, which stands for no selection,
// matches nothing.
bool CMainProfile::Reselect(QTreeWidget& list, const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        if (RowName(list, row) == name) {
            list.setCurrentItem(list.topLevelItem(row));
            return true;
        }
    }
    return false;
}

// Goes through the priorities from 0 to GetAutoCount() - 1 and picks the matching profiles for
// each, so the auto list comes out in priority order whatever the order of Profiles(). An
// auto-selected profile with a priority outside that range gets no row.
void CMainProfile::FillLists() {
    CProfileMngr& profiles = *m_app.ProfileManager();
    for (int priority = 0; priority < profiles.GetAutoCount(); ++priority) {
        for (const auto& [name, profile] : profiles.Profiles()) {
            if (profile->AutoSelect && profile->Priority == priority) {
                AddRow(*profile, priority);
            }
        }
    }
    int position = 0;
    for (const auto& [name, profile] : profiles.Profiles()) {
        if (!profile->AutoSelect) {
            AddRow(*profile, position);
        }
        // Auto-selected profiles are counted too, so the position can exceed the rows in the other
        // list; AddRow limits it, and the sort below settles the final order.
        ++position;
    }
    m_ui.otherList->sortItems(kNameColumn, Qt::AscendingOrder);
}

// While a station is connected, the network name decides, so two profiles for the same network
// both get the icon. Otherwise only an ad hoc connection counts, and there the current profile is
// matched by its own name.
bool CMainProfile::ShowsConnectedIcon(const CProfile& profile) {
    CStationMngr* stations = m_app.Stations();
    CStation* connected = stations != nullptr ? stations->GetConnected() : nullptr;
    if (connected != nullptr) {
        return connected->NetName == profile.NetName;
    }
    CProfile* current = m_app.ProfileManager()->GetCurrent();
    return g_adHocConnected && current != nullptr && current->ProfName == profile.ProfName;
}

void CMainProfile::AddRow(const CProfile& profile, int position) {
    QTreeWidget* list = profile.AutoSelect ? m_ui.autoList : m_ui.otherList;
    auto* item = new QTreeWidgetItem;
    item->setText(kNameColumn, shownText(profile.ProfName));
    item->setData(kNameColumn, kNameRole, qtext(profile.ProfName));
    item->setText(kNetNameColumn, shownText(profile.NetName));
    item->setText(kSecurityColumn, QString::fromUtf8(profile.SecType != 0 ? kWepText : kNoneText));
    if (ShowsConnectedIcon(profile)) {
        item->setIcon(kNameColumn, m_connectedIcon);
    }
    // Position 5 in a list of two rows becomes 2, which appends the row.
    list->insertTopLevelItem(std::min(position, list->topLevelItemCount()), item);
}

// Qt can keep a current item that is not selected, so both are checked; -1 means no selection.
int CMainProfile::SelectionMark(const QTreeWidget& list) {
    QTreeWidgetItem* item = list.currentItem();
    if (item == nullptr || !item->isSelected()) {
        return -1;
    }
    return list.indexOfTopLevelItem(item);
}

// Accepts the -1 of SelectionMark: Qt returns no item for a row out of range, and the name is then
// empty. The cut counts QString's UTF-16 units, before the conversion to UTF-8.
std::string CMainProfile::RowName(const QTreeWidget& list, int row) const {
    QTreeWidgetItem* item = list.topLevelItem(row);
    if (item == nullptr) {
        return {};
    }
    return item->data(kNameColumn, kNameRole).toString().left(kRowNameLength).toStdString();
}

std::string CMainProfile::SelectedName(const QTreeWidget& list) const {
    return RowName(list, SelectionMark(list));
}

// Gray is only a picture: nothing here disables the buttons, so the move handlers check the
// selection themselves.
void CMainProfile::SetArrowPictures(bool upGrayed, bool downGrayed) {
    m_upGrayed = upGrayed;
    m_downGrayed = downGrayed;
    m_ui.upButton->setIcon(ResourceIcon(upGrayed ? kUpGrayIcon : kUpIcon));
    m_ui.downButton->setIcon(ResourceIcon(downGrayed ? kDownGrayIcon : kDownIcon));
}

// After a click the selection in the auto list becomes the remembered row, or -1 when there is
// none. A refresh passes false and uses the row it has just settled.
void CMainProfile::UpdateArrows(bool fromClick) {
    if (fromClick) {
        m_autoRow = SelectionMark(*m_ui.autoList);
    }
    CProfileMngr& profiles = *m_app.ProfileManager();
    CProfile* profile = profiles.GetCount() > 0 && m_autoRow >= 0
                            ? profiles.FindProfile(RowName(*m_ui.autoList, m_autoRow))
                            : nullptr;
    if (profile == nullptr) {
        SetArrowPictures(true, true);
        return;
    }
    // With three auto-selected profiles, priority 0 grays the up arrow, priority 2 the down arrow
    // (2 + 1 >= 3) and priority 1 neither; a single profile grays both.
    SetArrowPictures(profile->Priority - 1 < 0, profile->Priority + 1 >= profiles.GetAutoCount());
}

void CMainProfile::OnMoveUp() {
    if (m_currentList == nullptr || SelectionMark(*m_currentList) < 0) {
        return;
    }
    if (CProfileActions(m_app).MoveUp(SelectedName(*m_ui.autoList))) {
        // The selection is restored by name before the row number is considered, so it follows the
        // profile to its new place.
        RefreshLists(0);
    }
}

void CMainProfile::OnMoveDown() {
    if (m_currentList == nullptr || SelectionMark(*m_currentList) < 0) {
        return;
    }
    if (CProfileActions(m_app).MoveDown(SelectedName(*m_ui.autoList))) {
        RefreshLists(0);
    }
}

std::string CMainProfile::CommandTarget() const {
    return m_currentList != nullptr ? SelectedName(*m_currentList) : std::string();
}

void CMainProfile::RunProfileAction(int mode) {
    RunProfileAction(mode, CommandTarget());
}

// Toggling and deleting are completed inside the switch. The other three modes set
// g_editProfileName there and go on to the edit sheet, after which the edit or the new profile is
// finished and the lists are refilled.
void CMainProfile::RunProfileAction(int mode, const std::string& name) {
    CProfileMngr& profiles = *m_app.ProfileManager();
    // The profile may have gone since its name was taken, for instance while a menu was open. A
    // new profile needs no target.
    if (mode != kNewAction && profiles.FindProfile(name) == nullptr) {
        return;
    }
    ProfileEditScope editing(profiles);
    QString title = qtext(StringTable::Load(string_id::kProfileConfiguration));
    CProfileActions actions(m_app);
    switch (static_cast<ProfileAction>(mode)) {
        case kNewAction:
            g_editProfileName = actions.NewProfile();
            break;
        case kEditAction:
            g_editProfileName = name;
            title += QString::fromUtf8(kTitleSeparator) + shownTitleText(name);
            break;
        case kDuplicateAction:
            g_editProfileName = actions.Duplicate(name);
            break;
        case kToggleAction:
            actions.ToggleAutoSelect(name);
            RefreshLists(0);
            return;
        case kDeleteAction:
            actions.Delete(name);
            RefreshLists(0);
            return;
    }
    CProfile* profile = profiles.FindProfile(g_editProfileName);
    if (profile == nullptr) {
        return;
    }
    // Taken before the sheet opens, because FinishEdit is given the membership and priority from
    // before the edit.
    bool wasMember = profile->AutoSelect;
    int oldPriority = profile->Priority;
    CEditProfile sheet(m_app, title, this);
    bool cancelled = sheet.exec() != QDialog::Accepted;
    if (mode == kEditAction) {
        actions.FinishEdit(g_editProfileName, wasMember, oldPriority);
    } else {
        actions.FinishNewProfile(g_editProfileName, cancelled);
    }
    RefreshLists(0);
}

void CMainProfile::OnDelete() {
    DeleteProfile(CommandTarget());
}

// The profile is looked up before the lock is tried, so a missing one returns with no lock held.
// Once taken, the lock covers both question and deletion and is released after either answer.
void CMainProfile::DeleteProfile(const std::string& name) {
    // Nothing to ask about a profile that has gone.
    if (m_app.ProfileManager()->FindProfile(name) == nullptr ||
        !m_app.TryLockSection(Section::Main)) {
        return;
    }
    MessageService::Answer answer = ShowStringMessage(
        m_app.Messages(), string_id::kDeleteProfileQuestion, MessageService::Buttons::YesNo);
    if (answer == MessageService::Answer::Yes) {
        // The name is looked up again in there, since the profile can disappear while the question
        // is open.
        RunProfileAction(kDeleteAction, name);
    }
    m_app.UnlockSection(Section::Main);
}

void CMainProfile::OnConnect() {
    ConnectProfile(CommandTarget());
}

void CMainProfile::ConnectProfile(const std::string& name) {
    m_autoRow = SelectionMark(*m_ui.autoList);
    if (m_app.ProfileManager()->FindProfile(name) == nullptr) {
        return;
    }
    // The callback may run after the page has been destroyed; the guarded pointer is null by then,
    // where a captured `this` would dangle.
    QPointer<CMainProfile> page(this);
    CProfileActions(m_app).PostConnect(name, [page](bool connected) {
        if (connected || page == nullptr) {
            return;
        }
        // Reached only when the connect failed: the main window refreshes its pages, or without
        // one this page refills its own lists.
        if (page->m_mainWindow != nullptr) {
            page->m_mainWindow->RefreshPages(true);
        } else {
            page->RefreshLists(0);
        }
    });
}

void CMainProfile::SetMembership(const std::string& name, bool member) {
    // The menu offered one direction; the profile is not turned back if it went there meanwhile.
    if (CProfileActions(m_app).SetAutoSelect(name, member)) {
        RefreshLists(0);
    }
}

// Acts on the selection of this moment, whereas a menu entry calls RunCommand with the name it was
// built for.
void CMainProfile::OnCommand(int command) {
    RunCommand(command, CommandTarget());
}

void CMainProfile::RunCommand(int command, const std::string& name) {
    switch (static_cast<Command>(command)) {
        case kAddCommand:
            RunProfileAction(kNewAction, name);
            break;
        case kEditCommand:
            RunProfileAction(kEditAction, name);
            break;
        case kDuplicateCommand:
            RunProfileAction(kDuplicateAction, name);
            break;
        // Goes through DeleteProfile for its question and lock; the delete case of
        // RunProfileAction does not ask.
        case kDeleteCommand:
            DeleteProfile(name);
            break;
        case kAddToAutoCommand:
            SetMembership(name, true);
            break;
        case kRemoveFromAutoCommand:
            SetMembership(name, false);
            break;
        case kConnectCommand:
            ConnectProfile(name);
            break;
    }
}

// Returns null when the current list has no selected profile or the manager no longer knows it,
// and no menu is shown then.
std::unique_ptr<QMenu> CMainProfile::BuildContextMenu() {
    // The lists may be rebuilt while the menu is open: its commands keep the profile's name.
    const std::string name = CommandTarget();
    CProfile* profile = m_app.ProfileManager()->FindProfile(name);
    if (profile == nullptr) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>(this);
    for (const MenuItem& item : kMenuItems) {
        if (item.command == kSeparatorBefore) {
            menu->addSeparator();
        }
        QString text = QString::fromUtf8(item.text);
        int command = item.command;
        if (command == kRemoveFromAutoCommand && !profile->AutoSelect) {
            command = kAddToAutoCommand;
            text = qtext(StringTable::Load(string_id::kAddToAutoSelection));
        }
        QAction* action = menu->addAction(text);
        action->setData(command);
        connect(action, &QAction::triggered, this,
                [this, command, name] { RunCommand(command, name); });
    }
    return menu;
}

void CMainProfile::ShowContextMenu(QTreeWidget& list, const QPoint& position) {
    // Set first, because BuildContextMenu takes its target from the current list.
    m_currentList = &list;
    if (std::unique_ptr<QMenu> menu = BuildContextMenu()) {
        // The position is relative to the viewport, not to the list with its header, and is
        // converted from there. The call returns when the menu closes, so the menu can be deleted
        // at the end of this block.
        menu->exec(list.viewport()->mapToGlobal(position));
    }
}
