/*
 * Runs the window that lists the stations and starts connecting, saving, editing and rescanning
 * from the selected row. Station data is read under the application's main section: refills wait
 * for it through InMainSection, while connect, edit and the context menu give up when it is busy.
 * The selection is remembered as a row key in m_selectedKey, because Repopulate throws the items
 * away and builds new ones. Work for the adapter is posted, and its callbacks hold the window by
 * QPointer, as it may be gone when they run.
 */
#include "ViewSite.h"

#include <QHeaderView>
#include <QMenu>
#include <QMovie>
#include <QPointer>
#include <QTimer>
#include <cctype>

#include "EditProfile.h"
#include "GuiResources.h"
#include "ListColumnWidths.h"
#include "MainWindowPort.h"
#include "PelmoraApp.h"
#include "ProfileEditScope.h"
#include "ProfileMngr.h"
#include "SiteActions.h"
#include "SiteList.h"
#include "SiteRows.h"
#include "Station.h"
#include "StationMngr.h"
#include "StringTable.h"
#include "cmdline/Programs.h"

namespace {

constexpr char kNetworkViewTitle[] = "Available Networks";
constexpr char kApViewTitle[] = "Available AP's";
constexpr int kSectionRetryMs = 100;
constexpr int kIconSize = 16;

struct MenuItem {
    const char* text;
    int command;
};
constexpr MenuItem kMenuItems[] = {
    {"&Connect", CViewSite::kConnectCommand},
    {"&Save as Profile", CViewSite::kSaveProfileCommand},
    {"E&dit Connection", CViewSite::kEditConnectionCommand},
    {"&Rescan", CViewSite::kRescanCommand},
};

// Converts without neutralising control bytes, so it suits the program's own texts; text from
// outside goes through shownText.
QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

CViewSite::CViewSite(CPelmoraApp& app, MainWindowPort* mainWindow, QWidget* parent)
    : QDialog(parent), m_app(app), m_mainWindow(mainWindow) {
    EnsureGuiResources();
    m_ui.setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ResourceIcon(kProgramIcon));
    m_movie = new QMovie(this);
    m_ui.animation->setMovie(m_movie);
    const std::pair<QLabel*, SignalIcon> legend[] = {
        {m_ui.excellentIcon, SignalIcon::Excellent}, {m_ui.goodIcon, SignalIcon::Good},
        {m_ui.fairIcon, SignalIcon::Fair},           {m_ui.poorIcon, SignalIcon::Poor},
        {m_ui.connectedIcon, SignalIcon::Connected},
    };
    for (const auto& [label, icon] : legend) {
        label->setPixmap(SiteRows::RowIcon(icon).pixmap(kIconSize, kIconSize));
    }
    m_widths = new ListColumnWidths(*m_ui.list);
    m_rows = std::make_unique<SiteRows>(m_app, *m_ui.list);
    m_ui.list->header()->setSectionsClickable(true);

    connect(m_ui.connectButton, &QPushButton::clicked, this, &CViewSite::OnConnect);
    connect(m_ui.saveProfileButton, &QPushButton::clicked, this,
            [this] { EditInMainSection(kSaveAsProfile); });
    connect(m_ui.editConnectionButton, &QPushButton::clicked, this,
            [this] { EditInMainSection(kEditConnection); });
    connect(m_ui.rescanButton, &QPushButton::clicked, this, &CViewSite::OnRescan);
    connect(m_ui.viewButton, &QPushButton::clicked, this, &CViewSite::OnViewToggle);
    connect(m_ui.closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui.list, &QTreeWidget::itemDoubleClicked, this, &CViewSite::OnConnect);
    // Repopulate changes the selection itself while m_filling is set; only changes from elsewhere
    // count as a click.
    connect(m_ui.list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling) {
            OnListClick();
        }
    });
    connect(m_ui.list, &QTreeWidget::customContextMenuRequested, this, &CViewSite::ShowContextMenu);
    connect(m_ui.list->header(), &QHeaderView::sectionClicked, this, &CViewSite::OnColumnClick);

    // Without a station manager m_siteList stays null for the life of the window: the list remains
    // empty, and sorting and the view switch do nothing.
    if (CStationMngr* stations = m_app.Stations()) {
        m_siteList = std::make_unique<CSiteList>(*stations, m_app.Preferences());
    }
    m_selectedKey.clear();
    SetupView(true);
}

// Defined here, where CSiteList and SiteRows are complete types, as the unique_ptr members need to
// delete them.
CViewSite::~CViewSite() = default;

bool CViewSite::NetworkView() const {
    return m_siteList != nullptr && m_siteList->NetworkView();
}

// Runs the work before returning when the section is free, otherwise parks it in m_pendingWork, so
// callers cannot count on it being done. There is one slot and one timer: if two requests come
// while the section is busy, the second replaces the first and the timer already running picks it
// up.
void CViewSite::InMainSection(std::function<void()> work) {
    if (m_app.TryLockSection(Section::Main)) {
        work();
        m_app.UnlockSection(Section::Main);
        return;
    }
    // The poller, or a sheet of this window, holds the section; the newest work waits for it.
    bool retryScheduled = static_cast<bool>(m_pendingWork);
    m_pendingWork = std::move(work);
    if (!retryScheduled) {
        QTimer::singleShot(kSectionRetryMs, this, &CViewSite::RetryInMainSection);
    }
}

void CViewSite::RetryInMainSection() {
    std::function<void()> work = std::move(m_pendingWork);
    // Emptied before the new try, because InMainSection takes a filled slot as the sign that a
    // timer is already running. If the section is still busy, it stores the work again and starts
    // the next timer.
    m_pendingWork = nullptr;
    if (work) {
        InMainSection(std::move(work));
    }
}

void CViewSite::SetupView(bool first) {
    bool network = NetworkView();
    setWindowTitle(QString::fromUtf8(network ? kNetworkViewTitle : kApViewTitle));
    m_ui.viewButton->setText(
        qtext(StringTable::Load(network ? string_id::kApView : string_id::kNetworkView)));
    // This clears the rows at once, even when the section is busy, so the list can stand empty
    // until the fill below gets its turn. The remembered key survives, since clearing leaves no
    // selected row for OnListClick to store.
    m_rows->SetupColumns(network, *m_widths);
    // No driver exchange here: the window shows what the last refresh read, in the new view.
    InMainSection([this, first] {
        CStationMngr* stations = m_app.Stations();
        if (stations != nullptr && !first) {
            stations->ReapplyLastScan();
        }
        Repopulate();
    });
}

void CViewSite::ShowLastScan() {
    InMainSection([this] { Repopulate(); });
}

void CViewSite::Repopulate() {
    ShowAdapterNote();
    // Keeps OnListClick out while rows are cleared and reselected; it would otherwise overwrite
    // m_selectedKey with the key of whatever row is selected on the way.
    m_filling = true;
    m_ui.list->clear();
    if (m_siteList != nullptr) {
        m_rows->Fill(*m_siteList);
    }
    // When the remembered station is missing, the first row is selected but m_selectedKey keeps
    // its value, so the station is selected again if a later fill brings it back.
    int row = m_selectedKey.empty() ? 0 : FindRowByKey(m_selectedKey);
    if (QTreeWidgetItem* item = m_ui.list->topLevelItem(row)) {
        m_ui.list->setCurrentItem(item);
    }
    m_ui.list->setFocus();
    m_filling = false;
    // Set here directly, because the selection handler that normally does it was held back during
    // the fill.
    EnableButtons(m_siteList != nullptr && m_siteList->IsConnected(FindStation(row)));
    UpdateProgress();
}

void CViewSite::ShowAdapterNote() {
    bool absent = m_app.AdapterAbsent();
    if (absent) {
        // The command line's words: where the adapters are looked for, and how to start one.
        std::string text = cmdline::noAdapterText();
        // The cast keeps bytes above 127 from reaching toupper as negative values, for which its
        // behaviour is undefined.
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        m_ui.noAdapterNote->setText(qtext(text + "."));
    }
    m_ui.noAdapterNote->setVisible(absent);
}

std::string CViewSite::RowKey(int row) const {
    return m_rows->RowKey(row);
}

// An item can stay current after it is deselected, so both are checked; -1 means no row is
// selected.
int CViewSite::SelectionMark() const {
    QTreeWidgetItem* item = m_ui.list->currentItem();
    return item != nullptr && item->isSelected() ? m_ui.list->indexOfTopLevelItem(item) : -1;
}

// Goes from row to key to station, so it depends on the key stored in the item and not on the
// station order. Use the pointer only while the main section is held, as the stations can be
// rebuilt outside it.
CStation* CViewSite::FindStation(int row) {
    if (m_siteList == nullptr || row < 0) {
        return nullptr;
    }
    std::string key = RowKey(row);
    return key.empty() ? nullptr : m_siteList->FindStation(key);
}

// Falls back to the first row, which suits restoring a selection. OnMenuCommand uses FindExactRow
// instead, so that a command never lands on another station.
int CViewSite::FindRowByKey(const std::string& key) const {
    int row = m_rows->FindExactRow(key);
    return row >= 0 ? row : 0;
}

void CViewSite::OnMenuCommand(int command, const std::string& key) {
    // The rows may have been rebuilt while the menu was open: the command goes to the station
    // the menu was opened for, or nowhere once it has gone.
    if (command != kRescanCommand) {
        int row = m_rows->FindExactRow(key);
        if (row < 0) {
            return;
        }
        // Stored explicitly, because selecting a row that is already selected sends no signal and
        // OnListClick would not run.
        m_selectedKey = key;
        m_ui.list->setCurrentItem(m_ui.list->topLevelItem(row));
    }
    OnCommand(command);
}

// The two buttons are opposites: the associated station can be edited but not connected to.
// OnConnect also reads the state of the connect button, so it governs more than clicks on that
// button.
void CViewSite::EnableButtons(bool connected) {
    m_ui.connectButton->setEnabled(!connected);
    m_ui.editConnectionButton->setEnabled(connected);
}

void CViewSite::OnListClick() {
    int row = SelectionMark();
    if (row < 0) {
        return;
    }
    // The key is stored at once, so a refill that comes before the button update still restores
    // this row.
    m_selectedKey = RowKey(row);
    InMainSection([this, row] {
        if (CStation* station = FindStation(row)) {
            EnableButtons(m_siteList->IsConnected(station));
        }
    });
}

void CViewSite::OnColumnClick(int column) {
    if (m_siteList == nullptr) {
        return;
    }
    m_siteList->SortBy(column);
    InMainSection([this] { Repopulate(); });
}

void CViewSite::OnViewToggle() {
    if (m_siteList == nullptr) {
        return;
    }
    m_siteList->SetNetworkView(!m_siteList->NetworkView());
    SetupView(false);
}

void CViewSite::OnRescan() {
    // Stopped and loaded again before the scan is posted, so that the animation starts from its
    // first frame once the scan reports that it began.
    m_movie->stop();
    m_movie->setFileName(QString::fromUtf8(kAnimationFile));
    CStationMngr* stations = m_app.Stations();
    if (stations == nullptr) {
        return;
    }
    QPointer<CViewSite> window(this);
    stations->PostScan([window](bool started) {
        if (started && window != nullptr) {
            window->ShowScanProgress();
        }
    });
}

void CViewSite::ShowScanProgress() {
    m_scanStart.start();
    m_ui.progress->setRange(0, kProgressSeconds);
    m_ui.progress->setValue(0);
    m_ui.progress->show();
    m_ui.animation->show();
    m_movie->start();
}

// The bar has no timer of its own and moves on only when Repopulate runs. With 2500 ms elapsed it
// shows 2; at 6000 ms, or as soon as m_scanning is false, it is hidden.
void CViewSite::UpdateProgress() {
    // isHidden tells whether the bar itself was hidden, not whether it is on screen, so a scan
    // goes on being counted while the whole window is hidden.
    if (m_ui.progress->isHidden()) {
        return;
    }
    auto seconds = static_cast<int>(m_scanStart.elapsed() / 1000);
    if (!m_app.m_scanning || seconds >= kProgressSeconds) {
        HideProgress();
        return;
    }
    m_ui.progress->setValue(seconds);
}

void CViewSite::HideProgress() {
    m_ui.progress->hide();
    m_ui.animation->hide();
    m_movie->stop();
}

void CViewSite::OnConnect() {
    // A click while the section is busy is dropped, not queued, so no connection starts later by
    // surprise.
    if (!m_app.TryLockSection(Section::Main)) {
        return;
    }
    CStation* station = FindStation(SelectionMark());
    // A double click arrives here without passing the button, so its enabled state is checked to
    // leave the associated station alone.
    bool connect = station != nullptr && m_ui.connectButton->isEnabled();
    if (connect && CSiteActions(m_app).RefuseWpa(*station)) {
        connect = false;
    }
    if (connect && (CSiteActions::NeedsSecurityPrompt(*station) ||
                    CSiteActions::NeedsPassphrasePrompt(*station))) {
        // Set before the sheet opens, because EditConnection does not set the edit station itself
        // in kSecurityPrompt mode.
        m_app.ProfileManager()->SetEditStation(station);
        // The stations are not rebuilt while this holds the main section.
        connect = EditConnection(kSecurityPrompt) == QDialog::Accepted;
    }
    // A station of its own, made while the section is held: once it is released, the listed
    // station may be rebuilt and its pointer must not be used.
    std::unique_ptr<CStation> chosen;
    if (connect) {
        chosen = std::make_unique<CStation>(m_app.Profiles(), m_app.Link(), station,
                                            &station->m_macText, station->m_signal);
    }
    m_app.UnlockSection(Section::Main);
    if (!chosen) {
        return;
    }
    // The exchanges run on the driver queue; the rows and pages follow once they are done.
    QPointer<CViewSite> window(this);
    // The result is ignored: rows and pages are refreshed after a failure as well as after a
    // success.
    CSiteActions(m_app).PostConnect(*chosen, [window](bool) {
        if (window == nullptr) {
            return;
        }
        window->Repopulate();
        if (window->m_mainWindow != nullptr) {
            window->m_mainWindow->RefreshPages(true);
        }
    });
}

void CViewSite::EditInMainSection(int mode) {
    if (!m_app.TryLockSection(Section::Main)) {
        return;
    }
    EditConnection(mode);
    m_app.UnlockSection(Section::Main);
}

// Opens the sheet in one of three modes, with one switch preparing the edit and a second finishing
// it after the sheet closes. Rejected is also returned when no sheet was shown: nothing selected,
// the station refused, or no profile added.
int CViewSite::EditConnection(int mode) {
    CStation* station = FindStation(SelectionMark());
    if (station == nullptr) {
        return QDialog::Rejected;
    }
    CSiteActions actions(m_app);
    // A profile saved from it, or WEP settings put into the adapter, could not connect to it.
    if (actions.RefuseWpa(*station)) {
        return QDialog::Rejected;
    }
    ProfileEditScope editing(*m_app.ProfileManager());
    g_editProfileName = CProfileMngr::kEditStationName;
    int titleId = string_id::kEnterSecurityParameters;
    std::string savedName;
    switch (static_cast<EditMode>(mode)) {
        case kSaveAsProfile:
            titleId = string_id::kSaveConnectionToProfile;
            // The profile is added before the sheet opens, so the sheet edits an existing entry;
            // an empty name means none was added.
            savedName = actions.AddProfileFrom(*station);
            if (savedName.empty()) {
                return QDialog::Rejected;
            }
            g_editProfileName = savedName;
            break;
        case kEditConnection:
            titleId = string_id::kEditConnectionParameters;
            m_app.ProfileManager()->SetEditStation(station);
            break;
        case kSecurityPrompt:
            break;
    }
    CEditProfile sheet(m_app, qtext(StringTable::Load(titleId)), this);
    int result = sheet.exec();
    switch (static_cast<EditMode>(mode)) {
        case kSaveAsProfile:
            // Runs after a cancel too, with the flag set, since the profile already exists by
            // then. The name is taken from the global, so a change made to it during the sheet is
            // followed.
            actions.FinishSavedProfile(g_editProfileName, result != QDialog::Accepted);
            if (result == QDialog::Accepted && m_mainWindow != nullptr) {
                m_mainWindow->RefreshPages(true);
            }
            break;
        case kEditConnection:
            if (result == QDialog::Accepted) {
                // A failure shows its message once the exchanges are back.
                actions.PostConnectionEdit(*station, {});
            }
            break;
        case kSecurityPrompt:
            break;
    }
    Repopulate();
    return result;
}

void CViewSite::OnCommand(int command) {
    switch (static_cast<Command>(command)) {
        case kConnectCommand:
            OnConnect();
            break;
        case kSaveProfileCommand:
            EditInMainSection(kSaveAsProfile);
            break;
        case kEditConnectionCommand:
            EditInMainSection(kEditConnection);
            break;
        case kRescanCommand:
            OnRescan();
            break;
    }
}

// Call it with the main section held, as it looks up the station. The actions capture the row key
// by value and no station pointer, because the menu stays open after the section is released.
std::unique_ptr<QMenu> CViewSite::BuildContextMenu() {
    CStation* station = FindStation(SelectionMark());
    if (station == nullptr) {
        return nullptr;
    }
    bool connected = m_siteList->IsConnected(station);
    EnableButtons(connected);
    std::string key = RowKey(SelectionMark());
    auto menu = std::make_unique<QMenu>(this);
    for (const MenuItem& item : kMenuItems) {
        if (item.command == kRescanCommand) {
            menu->addSeparator();
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        action->setData(item.command);
        int command = item.command;
        connect(action, &QAction::triggered, this,
                [this, command, key] { OnMenuCommand(command, key); });
        // On the associated station Connect is greyed and Edit Connection available; on any other
        // it is the reverse. Save as Profile and Rescan stay enabled in both cases.
        if ((command == kConnectCommand && connected) ||
            (command == kEditConnectionCommand && !connected)) {
            action->setEnabled(false);
        }
    }
    return menu;
}

void CViewSite::ShowContextMenu(const QPoint& position) {
    // The station is looked up inside the main section; when it is busy there is no menu.
    if (!m_app.TryLockSection(Section::Main)) {
        return;
    }
    std::unique_ptr<QMenu> menu = BuildContextMenu();
    // Released before the menu opens, so refreshes can go on while the user is choosing.
    m_app.UnlockSection(Section::Main);
    if (menu) {
        menu->exec(m_ui.list->viewport()->mapToGlobal(position));
    }
}
