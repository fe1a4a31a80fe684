#pragma once
// The windowed application: the application core started in order, the main window run
// modally over it with a window timer for the main tick, and exit processing once it closes.
// One copy runs per user; a second start asks it to show its window (ShowWindowServer) and ends.
#include <QString>
#include <chrono>
#include <memory>

#include "PelmoraApp.h"
#include "WindowPlaceNote.h"
#include "clsSysTray.h"

class CPelmoraDlg;

class CPelmoraWinApp {
public:
    static constexpr int kFirstPage = 0;

    // `trayAvailable` tells whether the desktop has a notification area; by default the window
    // system is asked.
    explicit CPelmoraWinApp(CPelmoraApp::Services services,
                            clsSysTray::Availability trayAvailable = {});
    // Runs exit processing if it has not run.
    ~CPelmoraWinApp();
    CPelmoraWinApp(const CPelmoraWinApp&) = delete;
    CPelmoraWinApp& operator=(const CPelmoraWinApp&) = delete;

    // Start-up: the core (connect, stop the service, poller, managers), then the main window,
    // shown minimised with its timer running; where the window goes when put away is noted for
    // a second copy.
    void InitInstance();
    // The main window's modal loop; returns once it has closed.
    void Run();
    // A second start asked for the window: shown as the tray icon's Open shows it.
    void ShowMainWindow();
    // Destroys the main window, then the core's exit processing: poller stopped, managers
    // deleted, link closed.
    void ExitInstance();

    CPelmoraApp& App() { return m_app; }
    // Null before InitInstance and after ExitInstance.
    CPelmoraDlg* MainWindow() { return m_mainWindow.get(); }

    // The program: the real library, store, service manager and message boxes.
    static int RunProgram(int argc, char** argv);

private:
    // The main tick runs at the poller's period.
    std::chrono::milliseconds m_tickInterval;
    CPelmoraApp m_app;
    clsSysTray::Availability m_trayAvailable;
    WindowPlaceNote m_windowPlace;
    std::unique_ptr<CPelmoraDlg> m_mainWindow;
    bool m_exited = false;
};
