// Event-loop probe: measures how long a program's window thread takes to answer, from outside.
// It sends the window manager's ping (_NET_WM_PING) to a window again and again; the program
// answers on its window thread, so the time to each answer is how long that thread was busy.
//
//   bench_ping_probe WINDOW_ID SECONDS
// Prints "pings N", "longest MS" and "median MS"; an unanswered ping counts until the end.
// Exits 0 when every ping was answered, 1 when one was not, 2 on a usage or X error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUsageError = 2;
constexpr auto kPause = std::chrono::milliseconds(10);

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void sendPing(Display* display, Window window, Atom protocols, Atom ping, long sequence) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = sequence;  // the time stamp field carries the sequence back
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Waits for the answer to `sequence` until `deadline`; true when it came.
bool awaitPong(Display* display, Atom protocols, Atom ping, long sequence,
               Clock::time_point deadline) {
    int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                event.xclient.data.l[0] == static_cast<long>(ping) &&
                event.xclient.data.l[1] == sequence) {
                return true;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd wait{fd, POLLIN, 0};
        poll(&wait, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_ping_probe WINDOW_ID SECONDS\n");
        return kUsageError;
    }
    Window window = std::strtoul(argv[1], nullptr, 0);
    int seconds = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || window == 0 || seconds <= 0) {
        std::fprintf(stderr, "bench_ping_probe: no display, window or duration\n");
        return kUsageError;
    }
    // The answer goes to the root window, to those that listen for its structure (or its
    // substructure, as other programs send it).
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    auto end = Clock::now() + std::chrono::seconds(seconds);
    std::vector<double> latencies;
    bool allAnswered = true;
    for (long sequence = 1; Clock::now() < end; ++sequence) {
        auto sent = Clock::now();
        sendPing(display, window, protocols, ping, sequence);
        // A ping still open at the end counts as long as it has waited.
        bool answered = awaitPong(display, protocols, ping, sequence,
                                  std::max(end, sent + std::chrono::seconds(1)));
        latencies.push_back(milliseconds(Clock::now() - sent));
        if (!answered) {
            allAnswered = false;
            break;
        }
        auto next = sent + kPause;
        while (Clock::now() < next) {
            poll(nullptr, 0, 1);
        }
    }
    XCloseDisplay(display);
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    double median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    std::printf("pings %zu\nlongest %.1f\nmedian %.1f\n", latencies.size(),
                sorted.empty() ? 0.0 : sorted.back(), median);
    return allAnswered ? 0 : 1;
}
