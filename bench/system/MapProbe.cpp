// Start-up probe: runs a program and prints the milliseconds from its exec to the first map of
// one of its top-level windows larger than a tray icon, then ends the program. With a window
// manager the client windows live in frames, so every new child of the root is watched too.
//
//   bench_map_probe TIMEOUT_SECONDS PROGRAM [ARGS...]
// Prints "mapped MS" or "timeout MS"; exits 0 when mapped, 1 on time-out, 2 on a usage or X error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kTrayIconSide = 64;
constexpr int kUsageError = 2;
constexpr int kFrameDepth = 3;

int ignoreErrors(Display*, XErrorEvent*) {
    // Windows come and go while they are looked at; a vanished one is simply not the answer.
    return 0;
}

std::optional<pid_t> windowPid(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success) {
        return std::nullopt;
    }
    std::optional<pid_t> pid;
    if (data != nullptr && type == XA_CARDINAL && format == 32 && count == 1) {
        pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

bool isProgramWindow(Display* display, Window window, Atom pidAtom, pid_t pid) {
    if (windowPid(display, window, pidAtom) != pid) {
        return false;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return false;
    }
    return static_cast<unsigned>(attributes.width) > kTrayIconSide ||
           static_cast<unsigned>(attributes.height) > kTrayIconSide;
}

// A frame of the window manager holds the client a few levels down.
bool holdsProgramWindow(Display* display, Window window, Atom pidAtom, pid_t pid, int depth) {
    if (isProgramWindow(display, window, pidAtom, pid)) {
        return true;
    }
    if (depth == 0) {
        return false;
    }
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &rootReturn, &parentReturn, &children, &count) == 0) {
        return false;
    }
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        found = holdsProgramWindow(display, children[i], pidAtom, pid, depth - 1);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

void watch(Display* display, Window window) {
    XSelectInput(display, window, SubstructureNotifyMask);
}

pid_t launch(char** argv) {
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        std::perror("exec");
        _exit(127);
    }
    return child;
}

void endProgram(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) {
            return;
        }
        usleep(100000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TIMEOUT_SECONDS PROGRAM [ARGS...]\n", argv[0]);
        return kUsageError;
    }
    char* end = nullptr;
    long timeoutSeconds = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || timeoutSeconds <= 0 || timeoutSeconds > 3600) {
        std::fprintf(stderr, "bad timeout: %s\n", argv[1]);
        return kUsageError;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return kUsageError;
    }
    XSetErrorHandler(ignoreErrors);
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(display);
    watch(display, root);
    // Frames that exist already (the window manager's own) may receive the program's window.
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &rootReturn, &parentReturn, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            watch(display, children[i]);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    XSync(display, False);

    auto started = Clock::now();
    pid_t child = launch(argv + 2);
    auto deadline = started + std::chrono::seconds(timeoutSeconds);
    auto elapsedMs = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };
    int fd = ConnectionNumber(display);
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
                watch(display, event.xcreatewindow.window);
            } else if (event.type == MapNotify && holdsProgramWindow(display, event.xmap.window,
                                                                     pidAtom, child, kFrameDepth)) {
                std::printf("mapped %.1f\n", elapsedMs());
                std::fflush(stdout);
                endProgram(child);
                XCloseDisplay(display);
                return 0;
            }
        }
        pollfd waiter{fd, POLLIN, 0};
        poll(&waiter, 1, 50);
    }
    std::printf("timeout %.1f\n", elapsedMs());
    endProgram(child);
    XCloseDisplay(display);
    return 1;
}
