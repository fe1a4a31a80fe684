#include "XSession.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace guie2e {

namespace {

constexpr int kFirstDisplay = 140;
constexpr int kDisplayChoices = 400;
constexpr int kServerStartAttempts = 5;

bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Free when no lock names a live server: a server that was killed leaves its lock behind, and a
// new server on that display takes such a lock over.
bool displayFree(int number) {
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    if (!lock.is_open()) {
        return true;
    }
    long pid = 0;
    if (!(lock >> pid) || pid <= 0) {
        return false;  // being written by a server that is starting
    }
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string freeDisplay(int attempt) {
    for (int offset = 0; offset < kDisplayChoices; ++offset) {
        int number = kFirstDisplay + (getpid() + 37 * attempt + offset) % kDisplayChoices;
        if (displayFree(number)) {
            return ":" + std::to_string(number);
        }
    }
    return {};
}

// Two test processes can pick one free display at the same moment; only the server whose pid
// is in the display's lock file has it.
bool ownsDisplay(const std::string& display, pid_t server) {
    std::ifstream lock("/tmp/.X" + display.substr(1) + "-lock");
    long pid = 0;
    return static_cast<bool>(lock >> pid) && pid == server;
}

}  // namespace

void keepPicture(const std::string& name, const std::string& picture) {
    if (const char* dir = std::getenv("TARVELO_SCREENSHOT_DIR")) {
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary) << picture;
    }
}

bool XSession::available() {
    for (const char* tool : {"Xvfb", "icewm", "xdotool", "xprop", "xwininfo", "import"}) {
        if (!onPath(tool)) {
            return false;
        }
    }
    return true;
}

XSession::XSession() {
    for (int attempt = 0; attempt < kServerStartAttempts && !startServer(attempt); ++attempt) {
    }
    if (!server_) {
        return;
    }
    windowManager_ = std::make_unique<testsupport::ChildProcess>(
        "/usr/bin/icewm", std::vector<std::string>{}, environment());
    // A program started before the manager has taken over the screen is mapped as a normal
    // window and loses its request to start minimised: wait until the manager announces itself
    // on the root window and its notification area exists.
    ready_ = waitUntil([&] {
        return run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
                   std::string::npos &&
               run("xdotool search --name '^SystemTray$' 2>/dev/null | head -1") != "";
    });
}

bool XSession::startServer(int attempt) {
    display_ = freeDisplay(attempt);
    if (display_.empty()) {
        return false;
    }
    server_ = std::make_unique<testsupport::ChildProcess>(
        "/usr/bin/Xvfb",
        // -noreset: by default the server resets when its last client leaves, and a client that
        // connects during the reset (the manager, just after a probe) is refused.
        std::vector<std::string>{display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                 "-noreset"});
    bool lostTheDisplay = false;
    bool up = waitUntil([&] {
        lostTheDisplay = !server_->running();
        return lostTheDisplay || (ownsDisplay(display_, server_->pid()) &&
                                  run("xwininfo -root >/dev/null 2>&1 && echo up") == "up\n");
    });
    if (up && !lostTheDisplay) {
        return true;
    }
    server_.reset();
    return false;
}

XSession::~XSession() {
    windowManager_.reset();
    // Asked to end, the server removes its lock and socket; killed, it would leave them, and
    // every display would look taken after enough runs.
    if (server_) {
        server_->signal(SIGTERM);
        server_->wait(std::chrono::seconds(5));
    }
    server_.reset();
}

std::string XSession::run(const std::string& command) const {
    std::string full = "DISPLAY=" + display_ + " " + command;
    std::string output;
    if (FILE* pipe = popen(full.c_str(), "r")) {
        char buffer[512];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, read);
        }
        pclose(pipe);
    }
    return output;
}

std::vector<std::string> XSession::windowsOf(pid_t pid) const {
    std::istringstream lines(run("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null"));
    std::vector<std::string> windows;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            windows.push_back(line);
        }
    }
    return windows;
}

WindowState XSession::state(const std::string& window) const {
    WindowState state;
    std::string info = run("xwininfo -id " + window + " 2>/dev/null");
    if (info.empty()) {
        return state;
    }
    state.exists = true;
    state.viewable = info.find("Map State: IsViewable") != std::string::npos;
    std::string wm = run("xprop -id " + window + " WM_STATE 2>/dev/null");
    for (const char* name : {"Normal", "Iconic", "Withdrawn"}) {
        if (wm.find(std::string("window state: ") + name) != std::string::npos) {
            state.wmState = name;
        }
    }
    auto number = [&](const std::string& label) {
        auto at = info.find(label);
        return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + label.size());
    };
    state.width = number("Width: ");
    state.height = number("Height: ");
    return state;
}

// The tray icon is a small unmanaged window of the same process.
bool XSession::findProgramWindows(pid_t pid, ProgramWindows& windows) const {
    for (const std::string& window : windowsOf(pid)) {
        WindowState found = state(window);
        if (!found.wmState.empty()) {
            windows.main = window;
        } else if (found.viewable && found.width <= 64 && found.height <= 64) {
            windows.tray = window;
        }
    }
    return !windows.main.empty() && !windows.tray.empty();
}

std::string XSession::describeWindows(pid_t pid) const {
    std::string text = "windows of the program:";
    for (const std::string& window : windowsOf(pid)) {
        WindowState found = state(window);
        text += " [" + window + " state=" + found.wmState +
                " viewable=" + (found.viewable ? "yes" : "no") + " " + std::to_string(found.width) +
                "x" + std::to_string(found.height) + "]";
    }
    return text;
}

std::string XSession::picture(const std::string& window, const std::string& file) const {
    run("import -window " + window + " '" + file + "' 2>/dev/null");
    return testsupport::readFile(file);
}

void XSession::screenshot(const std::string& file) const {
    picture("root", file);
}

}  // namespace guie2e
