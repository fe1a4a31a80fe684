/*
 * Hands the poller's ticks to the window thread through m_post, with a shared flag that keeps a
 * second one from queueing.
 */
#include "MainTickRelay.h"

#include <utility>

CMainTickRelay::CMainTickRelay(Poster post) : m_post(std::move(post)) {}

bool CMainTickRelay::Follow(Task tick) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_tick = m_post ? std::move(tick) : Task();
    return static_cast<bool>(m_tick);
}

bool CMainTickRelay::Following() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return static_cast<bool>(m_tick);
}

void CMainTickRelay::Relay(bool wanted) {
    if (!wanted) {
        return;
    }
    Task tick;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The tick is tested first: setting the flag with nothing to post would block later ticks.
        if (!m_tick || m_onItsWay->exchange(true)) {
            return;
        }
        tick = m_tick;
    }
    m_post([onItsWay = m_onItsWay, tick = std::move(tick)] {
        *onItsWay = false;
        tick();
    });
}
