#pragma once
// A private X display for end-to-end window tests: Xvfb, a window manager with a notification
// area (icewm), and the X tools that inspect and drive windows (xdotool, xprop, xwininfo).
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

class XSession {
public:
    // True when Xvfb, icewm and the X tools are installed.
    static bool available();

    XSession();
    ~XSession();
    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }
    std::map<std::string, std::string> environment() const { return {{"DISPLAY", display_}}; }

    // Runs a shell command on this display; its standard output.
    std::string run(const std::string& command) const;
    std::vector<std::string> windowsOf(pid_t pid) const;
    WindowState state(const std::string& window) const;
    void screenshot(const std::string& file) const;

private:
    std::string display_;
    std::unique_ptr<testsupport::ChildProcess> server_;
    std::unique_ptr<testsupport::ChildProcess> windowManager_;
    bool ready_ = false;
};

}  // namespace guie2e
