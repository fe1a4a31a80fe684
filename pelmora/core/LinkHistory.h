#pragma once
// What the link did over the last ten minutes: the poller's samples of signal, signal-to-noise
// ratio and throughput, for the history window. The poller adds on its thread while a window
// reads on its own; the samples are bounded by count as well as by age, so a clock that stalls
// or a faster poller cannot make the history grow.
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

using HistoryClock = std::chrono::steady_clock;

struct LinkHistorySample {
    HistoryClock::time_point when{};
    // Empty while the adapter is not associated, or did not answer.
    std::optional<int> signalDbm;
    std::optional<int> snrDb;
    int receiveKBps = 0;
    int transmitKBps = 0;
    bool operator==(const LinkHistorySample&) const = default;
};

class CLinkHistory {
public:
    static constexpr std::chrono::minutes kSpan{10};
    // Two samples a second over the span: room for the poller's one-second ticks with margin.
    static constexpr size_t kMaxSamples = 1200;

    // A sample older than the newest one kept is taken as the clock going back: it is dropped.
    void Add(const LinkHistorySample& sample);
    // The samples of the span that ends at `now`, oldest first.
    std::vector<LinkHistorySample> Samples(HistoryClock::time_point now) const;
    size_t Size() const;
    void Clear();

private:
    void DropBefore(HistoryClock::time_point cutoff);

    mutable std::mutex m_mutex;
    std::deque<LinkHistorySample> m_samples;
};
