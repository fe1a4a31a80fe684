/*
 * Keeps link samples in time order, trimming the old ones as new ones arrive and copying out the
 * span a reader asks for, all under one mutex.
 */
#include "LinkHistory.h"

#include <algorithm>

void CLinkHistory::Add(const LinkHistorySample& sample) {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_samples.empty() && sample.when < m_samples.back().when) {
        return;
    }
    m_samples.push_back(sample);
    // Age is measured from the new sample: one exactly kSpan older stays, anything older goes.
    DropBefore(sample.when - kSpan);
    while (m_samples.size() > kMaxSamples) {
        m_samples.pop_front();
    }
}

std::vector<LinkHistorySample> CLinkHistory::Samples(HistoryClock::time_point now) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto first = std::find_if(
        m_samples.begin(), m_samples.end(),
        [cutoff = now - kSpan](const LinkHistorySample& sample) { return sample.when >= cutoff; });
    auto last = std::find_if(first, m_samples.end(),
                             [now](const LinkHistorySample& sample) { return sample.when > now; });
    return {first, last};
}

size_t CLinkHistory::Size() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_samples.size();
}

void CLinkHistory::Clear() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_samples.clear();
}

// The caller holds m_mutex already; locking it again here would deadlock.
void CLinkHistory::DropBefore(HistoryClock::time_point cutoff) {
    while (!m_samples.empty() && m_samples.front().when < cutoff) {
        m_samples.pop_front();
    }
}
