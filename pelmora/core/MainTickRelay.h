#pragma once
// While no window of the program is in sight the main tick needs no timer of its own: after
// each of its ticks the poller hands one on to the window thread, and only when there is
// something to do or to show, so that a quiet link wakes the program once a second (the
// poller's second) rather than twice. At most one handed-on tick waits for the window thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CMainTickRelay {
public:
    using Task = std::function<void()>;
    // Runs a task on the window thread.
    using Poster = std::function<void(Task)>;

    explicit CMainTickRelay(Poster post);

    // From now on `tick` runs, on the window thread, for each tick handed on; an empty one ends
    // the relay. False, relaying nothing, without a way to reach the window thread.
    bool Follow(Task tick);
    bool Following() const;
    // Poller thread: hands a tick on when `wanted`, unless the last one has not run yet.
    void Relay(bool wanted);

private:
    Poster m_post;
    mutable std::mutex m_mutex;
    Task m_tick;
    // Shared with the tick on its way, which may run after the relay is gone.
    std::shared_ptr<std::atomic<bool>> m_onItsWay = std::make_shared<std::atomic<bool>>(false);
};
