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

// Only what was measured: a sample without a link (the adapter gone, silent or not associated)
// holds no value and is a gap in every line; one with a link holds the values read at its tick.
struct LinkHistorySample {
    HistoryClock::time_point when{};
    // The adapter answered and reported an association.
    bool linked = false;
    // Empty when not linked, or when the adapter did not give the value at this tick.
    std::optional<int> signalDbm;
    std::optional<int> snrDb;
    // Empty when not linked, or when no throughput was measured at this tick (the poller skips
    // the counters while a scan runs and at the first tick of each polling interval).
    std::optional<int> receiveKBps;
    std::optional<int> transmitKBps;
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
