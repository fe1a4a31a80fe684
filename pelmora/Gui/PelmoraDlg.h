#pragma once
// The main window: the property sheet of the pages General, Profiles, Statistics and About,
// with "&Close", "&Preferences" and "&View Site", a tray icon, and the main tick's window timer.
#include <QBasicTimer>
#include <QDialog>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "DesktopNotifier.h"
#include "MainWindowPort.h"
#include "clsSysTray.h"

class QPushButton;
class QTabWidget;
class CMainAbout;
class CMainGen;
class CMainProfile;
class CMainStats;
class CPelmoraApp;
class PropertyPage;
class CViewSite;
class TrayMenu;

class CPelmoraDlg : public QDialog, public MainWindowPort {
    Q_OBJECT

public:
    enum PageIndex { kGeneralPage = 0, kProfilesPage = 1, kStatisticsPage = 2, kAboutPage = 3 };
    static constexpr int kPreferencesButtonId = 1017;
    static constexpr int kViewSiteButtonId = 1018;
    static constexpr int kCloseButtonId = 2;
    static constexpr int kTickIntervalMs = 1000;

    // `trayAvailable` tells whether the desktop has a notification area; by default the window
    // system is asked.
    CPelmoraDlg(CPelmoraApp& app, const QString& caption, QWidget* parent = nullptr,
                int firstPage = kGeneralPage, clsSysTray::Availability trayAvailable = {});
    ~CPelmoraDlg() override;

    // Refreshes the active page; a full refresh also reaches the Profiles and About pages. While
    // the window is hidden or minimised the refresh waits until it is shown.
    void RefreshPages(bool full) override;
    bool IsSiteWindowVisible() override;
    void RefreshSiteWindow() override;
    // Safe from any thread: the tip reaches the tray icon on the user-interface thread.
    void SetTrayTip(const std::string& tip) override;
    // The tray icon's picture follows the state; the tip keeps its texts.
    void SetTrayState(TrayState state) override;
    void ShowLinkNotice(const LinkNotice& notice) override;

    // The main tick's period; a soak run shortens it with the poller's.
    void SetTickInterval(std::chrono::milliseconds interval);
    // Shows the window and minimises it on the task bar once the window system has mapped it;
    // unlike a later minimise it stays there.
    void ShowMinimisedAtStart();
    // True until the window system has reported the start's minimise done.
    bool IsStartingMinimised() const { return m_start != StartState::kDone; }
    // Shows the window as the tray icon's Open does (a second start of the program asks so).
    void Open() { restoreFromTray(); }
    // Runs the Preferences dialog modally.
    void OnPreferences();
    // Shows the available-networks window.
    void OnViewSite();

    // Makes the pages after the General page and the site window, once.
    void CompletePages();

    CMainGen& GeneralPage() { return *m_generalPage; }
    CMainProfile& ProfilesPage() {
        CompletePages();
        return *m_profilesPage;
    }
    CViewSite& SiteWindow() {
        CompletePages();
        return *m_siteWindow;
    }
    CMainStats& StatisticsPage() {
        CompletePages();
        return *m_statisticsPage;
    }
    CMainAbout& AboutPage() {
        CompletePages();
        return *m_aboutPage;
    }

    // Puts the icon in the notification area, once: when the window is first shown, for the
    // start once the window is mapped, or at the first tick.
    void AddTrayIcon();
    clsSysTray& trayIcon() { return m_trayIcon; }
    TrayMenu& trayMenu() { return *m_trayMenu; }
    DesktopNotifier& notifier() { return m_notifier; }
    // The sheet with every page in place.
    QTabWidget& sheet() {
        CompletePages();
        return *m_sheet;
    }
    QPushButton& preferencesButton() { return *m_preferencesButton; }
    QPushButton& viewSiteButton() { return *m_viewSiteButton; }
    QPushButton& closeButton() { return *m_closeButton; }

Q_SIGNALS:
    // The tray icon was added; `docked` tells whether the notification area took it.
    void trayIconPlaced(bool docked);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    enum class StartState { kDone, kAwaitingMap, kAwaitingMinimised };

    void addPages(int firstPage);
    // While the start is under way or the window is minimised, nothing resizes it (not the
    // pages made, not texts grown): it keeps its size until the user shows it, then fits.
    bool HoldsItsSize() const;
    // Shown and not minimised: only then are the pages refreshed.
    bool PagesInSight() const;
    // The refresh the pages missed while out of sight, once they are in sight again.
    void catchUpPages();
    // The main tick: the window's timer while a window is in sight, else the poller's ticks
    // that leave something to do or to show (CPelmoraApp::FollowPollerTicks).
    void chooseTickSource();
    void mainTick();
    // Fits the window to its pages once it no longer holds its size; holds it meanwhile.
    void fitToPages();
    void holdSize();
    void onPageChanged(int index);
    PropertyPage* PageAt(int index) const;
    void layOutButtons();
    void addMinimizeItem();
    void addTrayMenu();
    void hideToTray();
    void restoreFromTray();
    void onStartMapped();
    void onStartReport(bool minimised);
    void requestMinimised();

    CPelmoraApp& m_app;
    clsSysTray m_trayIcon;
    TrayMenu* m_trayMenu = nullptr;
    DesktopNotifier m_notifier;
    QTabWidget* m_sheet = nullptr;
    CMainStats* m_statisticsPage = nullptr;
    CMainAbout* m_aboutPage = nullptr;
    CMainGen* m_generalPage = nullptr;
    CMainProfile* m_profilesPage = nullptr;
    std::unique_ptr<CViewSite> m_siteWindow;
    int m_activePage = -1;
    bool m_siteWasVisible = false;
    bool m_trayIconPlaced = false;
    bool m_fitPending = false;
    bool m_refreshOnShow = false;
    bool m_fullRefreshOnShow = false;
    StartState m_start = StartState::kDone;
    QPushButton* m_preferencesButton = nullptr;
    QPushButton* m_viewSiteButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QBasicTimer m_tickTimer;
    std::chrono::milliseconds m_tickInterval{kTickIntervalMs};
    bool m_tickFollowsPoller = false;
};
