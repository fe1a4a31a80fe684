#pragma once
// The menu of the tray icon's context click: Open, Available Networks…, Connect to Hidden
// Network…, Rescan, Disconnect or Connect, Preferences…, Quit. The adapter is reached only through
// the driver queue, so no item waits for it on the window thread.
#include <QMenu>
#include <functional>

class CPelmoraApp;
class QAction;

class TrayMenu : public QMenu {
    Q_OBJECT

public:
    // What the items do in the main window.
    struct WindowActions {
        std::function<void()> open;
        std::function<void()> viewSite;
        std::function<void()> connectHidden;
        std::function<void()> preferences;
        std::function<void()> quit;
    };

    TrayMenu(CPelmoraApp& app, WindowActions actions, QWidget* parent = nullptr);

    QAction& openAction() { return *m_open; }
    QAction& viewSiteAction() { return *m_viewSite; }
    QAction& connectHiddenAction() { return *m_connectHidden; }
    QAction& rescanAction() { return *m_rescan; }
    QAction& connectionAction() { return *m_connection; }
    QAction& preferencesAction() { return *m_preferences; }
    QAction& quitAction() { return *m_quit; }

    // "Connect" while the user's disconnect pauses the automatic selection, else "Disconnect".
    void UpdateConnectionAction();

private:
    QAction* addItem(const char* text, std::function<void()> act);
    void onRescan();
    void onConnection();

    CPelmoraApp& m_app;
    QAction* m_open = nullptr;
    QAction* m_viewSite = nullptr;
    QAction* m_connectHidden = nullptr;
    QAction* m_rescan = nullptr;
    QAction* m_connection = nullptr;
    QAction* m_preferences = nullptr;
    QAction* m_quit = nullptr;
};
