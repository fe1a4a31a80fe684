#include "PelmoraDlg.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTabWidget>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <utility>

#include "GuiResources.h"
#include "HiddenNetworkPrompt.h"
#include "MainAbout.h"
#include "MainGen.h"
#include "MainProfile.h"
#include "MainStats.h"
#include "PelmoraApp.h"
#include "Prefs.h"
#include "PropertyPage.h"
#include "TrayMenu.h"
#include "TrayStateIcons.h"
#include "ViewSite.h"
#include "WidgetControlContainer.h"
#include "platform/DebugOutput.h"

namespace {

constexpr char kCloseText[] = "&Close";
constexpr char kPreferencesText[] = "&Preferences";
constexpr char kViewSiteText[] = "&View Site";
constexpr char kMinimizeText[] = "Minimize";
// The titles of the Profiles, Statistics and About pages, for their tabs until they are made.
constexpr const char* kLaterPageTitles[] = {"Profiles", "CurrentStatistics", "&About"};
// Left edge of the first extra button and the gap between buttons.
constexpr int kButtonMargin = 5;

QPushButton* makeButton(QWidget* parent, const char* text, int controlId) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setProperty(kControlIdProperty, controlId);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CPelmoraDlg::CPelmoraDlg(CPelmoraApp& app, const QString& caption, QWidget* parent, int firstPage,
                         clsSysTray::Availability trayAvailable)
    : QDialog(parent),
      m_app(app),
      m_trayIcon(std::move(trayAvailable)),
      m_sheet(new QTabWidget(this)) {
    EnsureGuiResources();
    setWindowTitle(caption);
    QIcon programIcon = ResourceIcon(kProgramIcon);
    setWindowIcon(programIcon);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sheet);
    // Every page's tab stays in view.
    m_sheet->setUsesScrollButtons(false);
    addPages(firstPage);
    layOutButtons();
    addMinimizeItem();
    m_siteWasVisible = false;

    m_trayIcon.setOwner(this);
    connect(&m_trayIcon, &clsSysTray::doubleClicked, this, &CPelmoraDlg::restoreFromTray);
    connect(&m_trayIcon, &clsSysTray::clicked, this, &CPelmoraDlg::restoreFromTray);
    m_trayIcon.SetIcon(programIcon);
    addTrayMenu();

    m_tickTimer.start(static_cast<int>(m_tickInterval.count()), this);
    platform::debugOutput("\n !!! Main Timer Created\n");
}

CPelmoraDlg::~CPelmoraDlg() {
    m_app.FollowPollerTicks({});
    m_tickTimer.stop();
    m_app.WindowClosed(this);
    // Inside the main section: no more statistics samples once the window is gone.
    m_app.StopStatsSampling();
    m_trayIcon.Remove();
    m_siteWindow.reset();
}

// A start that shows the window minimised needs only the General page for it: the other pages
// and the site window are made at the first tick, or as soon as anything asks for them. Not
// while the start's minimise is under way: the window manager then showed the window again.
// Their tabs hold empty holders with the pages' own titles until then.
void CPelmoraDlg::addPages(int firstPage) {
    m_generalPage = new CMainGen(m_app, m_sheet);
    m_sheet->addTab(m_generalPage, m_generalPage->windowTitle());
    for (const char* title : kLaterPageTitles) {
        auto* holder = new QWidget;
        (new QVBoxLayout(holder))->setContentsMargins(0, 0, 0, 0);
        m_sheet->addTab(holder, QString::fromUtf8(title));
    }
    if (firstPage != kGeneralPage) {
        CompletePages();
    }
    m_sheet->setCurrentIndex(firstPage);
    onPageChanged(firstPage);
    RefreshPages(false);
    connect(m_sheet, &QTabWidget::currentChanged, this, &CPelmoraDlg::onPageChanged);
}

void CPelmoraDlg::CompletePages() {
    if (m_profilesPage != nullptr) {
        return;
    }
    // Into their tabs' holders, so that the tabs and the page shown stay as they are.
    m_profilesPage = new CMainProfile(m_app, this, m_sheet->widget(kProfilesPage));
    m_statisticsPage = new CMainStats(m_app, m_sheet->widget(kStatisticsPage));
    m_aboutPage = new CMainAbout(m_app, m_sheet->widget(kAboutPage));
    for (PropertyPage* page :
         {static_cast<PropertyPage*>(m_profilesPage), static_cast<PropertyPage*>(m_statisticsPage),
          static_cast<PropertyPage*>(m_aboutPage)}) {
        page->parentWidget()->layout()->addWidget(page);
        // Shown within its holder at once, so that the window's size counts it from now on.
        page->show();
    }
    m_siteWindow = std::make_unique<CViewSite>(m_app, this);
    m_profilesPage->RefreshLists(0);
    platform::debugOutput("\nThe pages after the General page are made");
    // The window takes the size it would have had with every page from the start, though not
    // while it is put away: a resize then shows it again.
    m_fitPending = isVisible();
    fitToPages();
}

bool CPelmoraDlg::HoldsItsSize() const {
    return m_start != StartState::kDone || isMinimized();
}

void CPelmoraDlg::holdSize() {
    // A window manager shows a minimised window again when it is resized, and the layout would
    // resize it to the new minimum of pages made or texts grown: the window keeps its size
    // until the user shows it.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
}

void CPelmoraDlg::fitToPages() {
    if (HoldsItsSize()) {
        holdSize();
        return;
    }
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    if (!m_fitPending) {
        return;
    }
    m_fitPending = false;
    // The sheet's size as the window's layout keeps it is from before the pages.
    m_sheet->updateGeometry();
    adjustSize();
}

PropertyPage* CPelmoraDlg::PageAt(int index) const {
    switch (index) {
        case kGeneralPage:
            return m_generalPage;
        case kProfilesPage:
            return m_profilesPage;
        case kStatisticsPage:
            return m_statisticsPage;
        case kAboutPage:
            return m_aboutPage;
        default:
            return nullptr;
    }
}

void CPelmoraDlg::showEvent(QShowEvent* event) {
    // Only the start's minimised show leaves the pages and the tray icon for later.
    if (m_start == StartState::kDone) {
        CompletePages();
        AddTrayIcon();
    }
    QDialog::showEvent(event);
    catchUpPages();
    chooseTickSource();
}

void CPelmoraDlg::AddTrayIcon() {
    if (m_trayIconPlaced) {
        return;
    }
    m_trayIconPlaced = true;
    m_trayIcon.Add();
    Q_EMIT trayIconPlaced(m_trayIcon.isAdded());
}

void CPelmoraDlg::onPageChanged(int index) {
    if (index != kGeneralPage) {
        CompletePages();
    }
    if (PropertyPage* previous = PageAt(m_activePage)) {
        previous->Deactivate();
    }
    m_activePage = index;
    if (PropertyPage* current = PageAt(index)) {
        current->Activate();
    }
}

void CPelmoraDlg::RefreshPages(bool full) {
    // Pages out of sight wait for the window to be shown: their exchanges would wake the
    // program every second for nothing. The tray follows the poller's reading regardless.
    if (!PagesInSight()) {
        m_refreshOnShow = true;
        m_fullRefreshOnShow = m_fullRefreshOnShow || full;
        return;
    }
    if (full) {
        CompletePages();
    }
    int active = m_sheet->currentIndex();
    switch (active) {
        case kGeneralPage:
            m_generalPage->Refresh();
            break;
        case kStatisticsPage:
            m_statisticsPage->Refresh();
            break;
        default:
            break;
    }
    if (full) {
        m_profilesPage->RefreshLists(0);
        if (active == kAboutPage) {
            m_aboutPage->Refresh();
        }
    }
}

bool CPelmoraDlg::PagesInSight() const {
    return isVisible() && !isMinimized();
}

void CPelmoraDlg::catchUpPages() {
    if (!m_refreshOnShow || !PagesInSight()) {
        return;
    }
    m_refreshOnShow = false;
    bool full = std::exchange(m_fullRefreshOnShow, false);
    RefreshPages(full);
}

bool CPelmoraDlg::IsSiteWindowVisible() {
    return m_siteWindow != nullptr && m_siteWindow->isVisible();
}

void CPelmoraDlg::RefreshSiteWindow() {
    if (m_siteWindow != nullptr) {
        m_siteWindow->Repopulate();
    }
}

void CPelmoraDlg::OnViewSite() {
    CompletePages();
    // The stations of the last refresh at once, and fresh ones at the next tick.
    m_siteWindow->ShowLastScan();
    m_app.m_refreshPending = true;
    m_siteWindow->show();
    m_siteWindow->raise();
    m_siteWindow->activateWindow();
    chooseTickSource();
}

void CPelmoraDlg::layOutButtons() {
    m_closeButton = makeButton(this, kCloseText, kCloseButtonId);
    m_preferencesButton = makeButton(this, kPreferencesText, kPreferencesButtonId);
    m_viewSiteButton = makeButton(this, kViewSiteText, kViewSiteButtonId);
    // "&Close" takes the place of the sheet's Help button; the two extra buttons have its
    // width and start from the left edge.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kButtonMargin, 0, 0, 0);
    row->setSpacing(kButtonMargin);
    row->addWidget(m_preferencesButton);
    row->addWidget(m_viewSiteButton);
    row->addStretch();
    row->addWidget(m_closeButton);
    int width = 0;
    for (QPushButton* button : {m_closeButton, m_preferencesButton, m_viewSiteButton}) {
        width = std::max(width, button->sizeHint().width());
    }
    for (QPushButton* button : {m_closeButton, m_preferencesButton, m_viewSiteButton}) {
        button->setFixedWidth(width);
    }
    qobject_cast<QVBoxLayout*>(layout())->addLayout(row);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Its mnemonic closes at once, not after the pressed look's tenth of a second.
    m_closeButton->installEventFilter(this);
    connect(m_preferencesButton, &QPushButton::clicked, this, &CPelmoraDlg::OnPreferences);
    connect(m_viewSiteButton, &QPushButton::clicked, this, &CPelmoraDlg::OnViewSite);
}

void CPelmoraDlg::addMinimizeItem() {
    // The window's own menu (its context menu here) ends with "Minimize", as the system menu.
    auto* minimize = new QAction(QString::fromUtf8(kMinimizeText), this);
    connect(minimize, &QAction::triggered, this, [this] { showMinimized(); });
    addAction(minimize);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CPelmoraDlg::addTrayMenu() {
    TrayMenu::WindowActions actions;
    actions.open = [this] { restoreFromTray(); };
    actions.viewSite = [this] { OnViewSite(); };
    actions.connectHidden = [this] { HiddenNetworkPrompt::Run(m_app, this); };
    actions.preferences = [this] { OnPreferences(); };
    // As "&Close": the program ends.
    actions.quit = [this] { reject(); };
    m_trayMenu = new TrayMenu(m_app, std::move(actions), this);
    m_trayIcon.SetContextMenu(m_trayMenu);
}

void CPelmoraDlg::SetTrayState(TrayState state) {
    m_trayIcon.SetIcon(TrayStateIcons::IconFor(state));
}

void CPelmoraDlg::ShowLinkNotice(const LinkNotice& notice) {
    m_notifier.Show(notice);
}

void CPelmoraDlg::OnPreferences() {
    CPrefs prefs(m_app, this, this);
    prefs.exec();
}

void CPelmoraDlg::SetTrayTip(const std::string& tip) {
    QString text = QString::fromStdString(tip);
    QMetaObject::invokeMethod(
        this, [this, text] { m_trayIcon.SetTip(text); }, Qt::QueuedConnection);
}

void CPelmoraDlg::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    fitToPages();
    catchUpPages();
    chooseTickSource();
    // Only the user's minimise hides the window, not the start's, and only into a notification
    // area that holds its icon: without one the window stays on the task bar, in reach.
    if (m_start == StartState::kDone && isMinimized() &&
        !(change->oldState() & Qt::WindowMinimized) && isVisible() && m_trayIcon.isDocked()) {
        QMetaObject::invokeMethod(this, &CPelmoraDlg::hideToTray, Qt::QueuedConnection);
    }
}

void CPelmoraDlg::keyPressEvent(QKeyEvent* event) {
    // Escape puts the window away as minimising does; "&Close" ends the program.
    if (event->matches(QKeySequence::Cancel)) {
        showMinimized();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CPelmoraDlg::SetTickInterval(std::chrono::milliseconds interval) {
    m_tickInterval = interval;
    if (!m_tickFollowsPoller) {
        m_tickTimer.start(static_cast<int>(interval.count()), this);
    }
}

void CPelmoraDlg::chooseTickSource() {
    // Out of sight once the start is over, the pages made and the icon placed: the tick then
    // only keeps the tray and the notices, which change with the poller's readings.
    bool follow = m_start == StartState::kDone && m_profilesPage != nullptr && m_trayIconPlaced &&
                  !PagesInSight() && !IsSiteWindowVisible();
    if (follow == m_tickFollowsPoller) {
        return;
    }
    if (follow) {
        if (!m_app.FollowPollerTicks([window = QPointer<CPelmoraDlg>(this)] {
                if (window) {
                    window->mainTick();
                }
            })) {
            return;
        }
        m_tickTimer.stop();
    } else {
        m_app.FollowPollerTicks({});
        m_tickTimer.start(static_cast<int>(m_tickInterval.count()), this);
    }
    m_tickFollowsPoller = follow;
}

void CPelmoraDlg::mainTick() {
    CompletePages();
    AddTrayIcon();
    m_app.OnMainTick(this);
    chooseTickSource();
}

void CPelmoraDlg::ShowMinimisedAtStart() {
    // A minimise asked for before the window manager has taken the window in is lost or undone
    // (X11 maps the window as a normal one), and the manager's reports of it come whenever it
    // gets to them. So the window is shown, minimised once it is mapped, and asked again if
    // reported back to normal; until the minimise is reported done, reports are not the user's.
    create();
    windowHandle()->installEventFilter(this);
    m_start = StartState::kAwaitingMap;
    holdSize();
    show();
}

bool CPelmoraDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_closeButton && event->type() == QEvent::Shortcut &&
        !static_cast<QShortcutEvent*>(event)->isAmbiguous() && m_closeButton->isEnabled()) {
        m_closeButton->click();
        return true;
    }
    if (m_start != StartState::kDone && watched == windowHandle()) {
        // Acted on once the window has passed the report on to this widget.
        if (event->type() == QEvent::Expose && windowHandle()->isExposed()) {
            QMetaObject::invokeMethod(this, &CPelmoraDlg::onStartMapped, Qt::QueuedConnection);
        } else if (event->type() == QEvent::WindowStateChange) {
            bool minimised = windowHandle()->windowStates() & Qt::WindowMinimized;
            QMetaObject::invokeMethod(
                this, [this, minimised] { onStartReport(minimised); }, Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CPelmoraDlg::onStartMapped() {
    // Before the minimise: a user's minimise hides the window only into a tray that holds its icon.
    AddTrayIcon();
    if (m_start == StartState::kAwaitingMap) {
        m_start = StartState::kAwaitingMinimised;
        requestMinimised();
    }
}

void CPelmoraDlg::onStartReport(bool minimised) {
    if (m_start == StartState::kDone) {
        return;
    }
    if (minimised) {
        m_start = StartState::kDone;
        windowHandle()->removeEventFilter(this);
    } else if (m_start == StartState::kAwaitingMinimised) {
        requestMinimised();
    }
}

void CPelmoraDlg::requestMinimised() {
    if (!isMinimized()) {
        setWindowState(windowState() | Qt::WindowMinimized);
    }
}

void CPelmoraDlg::hideToTray() {
    hide();
    m_siteWasVisible = IsSiteWindowVisible();
    if (m_siteWasVisible) {
        m_siteWindow->hide();
    }
    chooseTickSource();
}

void CPelmoraDlg::restoreFromTray() {
    // The user wants the window: whatever the start still waits for is moot.
    m_start = StartState::kDone;
    CompletePages();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    fitToPages();
    raise();
    activateWindow();
    if (m_siteWasVisible) {
        m_siteWindow->showNormal();
    }
}

void CPelmoraDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_tickTimer.timerId()) {
        mainTick();
        return;
    }
    QDialog::timerEvent(event);
}
