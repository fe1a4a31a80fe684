/*
 * Lets one exchange through at a time; the queued result shares the state, so it can outlive the
 * slot.
 */
#include "ExchangeSlot.h"

ExchangeSlot::ExchangeSlot(DriverQueue& queue) : m_queue(queue) {}

ExchangeSlot::~ExchangeSlot() {
    m_state->ownerAlive = false;
}

bool ExchangeSlot::Post(DriverQueue::Task exchange, DriverQueue::Task apply) {
    if (m_state->busy) {
        return false;
    }
    m_state->busy = true;
    m_queue.Post(std::move(exchange), [state = m_state, apply = std::move(apply)] {
        if (!state->ownerAlive) {
            return;
        }
        // Cleared first, so that `apply` may post the next exchange.
        state->busy = false;
        if (apply) {
            apply();
        }
    });
    return true;
}
