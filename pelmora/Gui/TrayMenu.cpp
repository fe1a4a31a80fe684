/*
 * Builds the tray menu and carries out two kinds of item itself, the rescan and the disconnect or
 * connect; the others call the functions handed in by the main window. The connection item is one
 * action whose text and effect both follow the pause state in the preferences. That state is read
 * when the menu opens and again at the click, since it can change in between.
 */
#include "TrayMenu.h"

#include <QAction>

#include "AutoSelectPause.h"
#include "PelmoraApp.h"
#include "StationMngr.h"

namespace {

constexpr char kOpenText[] = "&Open";
constexpr char kViewSiteText[] = "Available &Networks\u2026";
constexpr char kConnectHiddenText[] = "Connect to &Hidden Network\u2026";
constexpr char kRescanText[] = "&Rescan";
constexpr char kDisconnectText[] = "&Disconnect";
constexpr char kConnectText[] = "&Connect";
constexpr char kPreferencesText[] = "&Preferences\u2026";
constexpr char kQuitText[] = "&Quit";

}  // namespace

TrayMenu::TrayMenu(CPelmoraApp& app, WindowActions actions, QWidget* parent)
    : QMenu(parent), m_app(app) {
    m_open = addItem(kOpenText, std::move(actions.open));
    m_viewSite = addItem(kViewSiteText, std::move(actions.viewSite));
    m_connectHidden = addItem(kConnectHiddenText, std::move(actions.connectHidden));
    addSeparator();
    m_rescan = addItem(kRescanText, [this] { onRescan(); });
    m_connection = addItem(kDisconnectText, [this] { onConnection(); });
    addSeparator();
    m_preferences = addItem(kPreferencesText, std::move(actions.preferences));
    m_quit = addItem(kQuitText, std::move(actions.quit));
    // Refreshes the text at each opening, as the pause may have begun or ended since the last one.
    connect(this, &QMenu::aboutToShow, this, &TrayMenu::UpdateConnectionAction);
    UpdateConnectionAction();
}

QAction* TrayMenu::addItem(const char* text, std::function<void()> act) {
    QAction* action = addAction(QString::fromUtf8(text));
    // Calling an empty function throws, so every member of WindowActions has to be set.
    connect(action, &QAction::triggered, this, [act = std::move(act)] { act(); });
    return action;
}

void TrayMenu::UpdateConnectionAction() {
    bool paused = CAutoSelectPause::IsPaused(m_app.Preferences());
    m_connection->setText(QString::fromUtf8(paused ? kConnectText : kDisconnectText));
}

void TrayMenu::onRescan() {
    // Without a station manager the click does nothing.
    if (CStationMngr* stations = m_app.Stations()) {
        stations->PostScan();
    }
}

void TrayMenu::onConnection() {
    // Decided by the store at the click, not by the text the menu showed.
    if (CAutoSelectPause::IsPaused(m_app.Preferences())) {
        // The poller takes the automatic selection up again at its next eligible tick.
        CAutoSelectPause::Resume(m_app.Preferences());
    } else {
        CAutoSelectPause::PostDisconnect(m_app);
    }
    UpdateConnectionAction();
}
