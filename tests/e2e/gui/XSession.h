#pragma once
// A private X display for end-to-end window tests: Xvfb, a window manager with a notification
// area (icewm), and the X tools that inspect and drive windows (xdotool, xprop, xwininfo).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace guie2e {

struct WindowState {
    bool exists = false;
    bool viewable = false;
    std::string wmState;  // "Normal", "Iconic", or empty when the manager set none
    int width = 0;
    int height = 0;
};

// A program's two windows on the display.
struct ProgramWindows {
    std::string main;  // the managed top-level window
    std::string tray;  // the icon docked in the notification area
};

// Window work on a loaded machine (tests side by side, builds) can take well over the usual ten
// seconds; a condition met early returns at once.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return testsupport::waitUntil(condition, timeout);
}

// With TARVELO_SCREENSHOT_DIR set, keeps the picture there under `name` (for the README's
// pictures).
void keepPicture(const std::string& name, const std::string& picture);

class XSession {
public:
    // True when Xvfb, icewm and the X tools are installed.
    static bool available();

    XSession();
    ~XSession();
    bool ready() const { return ready_; }
    // Whether the window manager is still running.
    bool managerRunning() const { return windowManager_ && windowManager_->running(); }
    const std::string& display() const { return display_; }
    std::map<std::string, std::string> environment() const { return {{"DISPLAY", display_}}; }

    // Runs a shell command on this display; its standard output.
    std::string run(const std::string& command) const;
    std::vector<std::string> windowsOf(pid_t pid) const;
    WindowState state(const std::string& window) const;
    // The process's main window and tray icon; false while either is missing.
    bool findProgramWindows(pid_t pid, ProgramWindows& windows) const;
    // What the process's windows look like, for a failure message.
    std::string describeWindows(pid_t pid) const;
    // A picture (PNG) of one window, also kept in `file`; empty when it cannot be taken.
    std::string picture(const std::string& window, const std::string& file) const;
    void screenshot(const std::string& file) const;

private:
    // Starts Xvfb on a free display; false when another server took it first.
    bool startServer(int attempt);

    std::string display_;
    std::unique_ptr<testsupport::ChildProcess> server_;
    std::unique_ptr<testsupport::ChildProcess> windowManager_;
    bool ready_ = false;
};

}  // namespace guie2e
