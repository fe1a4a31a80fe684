#pragma once
// One outstanding exchange of one owner (a page, a window, a manager): while one is on its way
// no other is posted, so a slow adapter cannot pile up requests, and its result reaches the
// owner only while the owner lives. Used on the window thread only.
#include <memory>

#include "DriverQueue.h"

class ExchangeSlot {
public:
    explicit ExchangeSlot(DriverQueue& queue);
    // Results still on their way are dropped.
    ~ExchangeSlot();
    ExchangeSlot(const ExchangeSlot&) = delete;
    ExchangeSlot& operator=(const ExchangeSlot&) = delete;

    // False, posting nothing, while an exchange is outstanding.
    bool Post(DriverQueue::Task exchange, DriverQueue::Task apply);
    bool Busy() const { return m_state->busy; }
    bool RunsInline() const { return m_queue.RunsInline(); }

private:
    struct State {
        bool busy = false;
        bool ownerAlive = true;
    };

    DriverQueue& m_queue;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
