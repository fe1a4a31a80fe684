#pragma once
// The statistics poller: a worker that ticks once a period (a second in the program). Each tick
// samples the traffic counters into the application's 20-slot ring, connects the next profile of
// the automatic selection every third tick while the adapter is not associated (and the user's
// disconnect has not paused the selection, see CAutoSelectPause; members whose network the last
// scan reports as WPA are passed over), reads a new connection back when its countdown runs out,
// and asks the main tick for a full refresh at the end of each polling interval, then adds a
// sample to the link history. The tick and its steps can be run directly, without the thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CPelmoraApp;
class CStation;

class CPoll {
public:
    struct Timing {
        std::chrono::milliseconds period{1000};
        // The program lets the adapter settle before the first tick.
        std::chrono::milliseconds firstTickDelay{5000};
    };

    static constexpr const char* kPollingIntervalEntry = "Polling Interval";
    static constexpr const char* kUtilizationEntry = "Utilization";
    static constexpr uint32_t kDefaultPollingIntervalMs = 10000;
    static constexpr uint32_t kDefaultUtilization = 3;
    static constexpr int kMillisecondsPerSecond = 1000;
    // Kilobytes per second at 54 Mbit/s (802.11a and g) and at 11 Mbit/s (802.11b).
    static constexpr int kFullRateKBps = 6750;
    static constexpr int kPhyBRateKBps = 1375;
    static constexpr int kMaxUtilisation = 999;
    static constexpr int kScanRefreshInterval = 4;
    static constexpr int kAutoConnectEveryTicks = 3;
    static constexpr int kConnectCountdownTicks = 2;
    static constexpr int kCountdownIdle = -1;
    // How many times a countdown that finds no connected station starts again before the
    // automatic selection is free to try another profile.
    static constexpr int kMaxCountdownRestarts = 5;

    CPoll(CPelmoraApp& app, Timing timing);
    // Stops the thread if it runs.
    ~CPoll();
    CPoll(const CPoll&) = delete;
    CPoll& operator=(const CPoll&) = delete;

    // Begins, then runs the worker: the first-tick delay, then one tick per period until Stop.
    // Periods that pass while a tick runs give one tick, not one each.
    void Start();
    // Ends the worker within one tick (also during the first-tick delay) and waits for it.
    void Stop();
    bool IsRunning() const;

    // The state the worker sets up when it starts: countdown idle, not scanning, statistics
    // reset for a full-rate link, ring slot 0, interval from the preference.
    void Begin();
    void Tick();

    // The steps of a tick, in tick order. SampleStep is false when the rest of the tick is
    // skipped (the counters could not be read, or the statistics section was busy).
    void AutoConnectStep();
    bool SampleStep();
    void CountdownStep();
    void RefreshStep();
    // Adds the tick's sample to the link history. While the adapter is associated: the rates
    // this tick measured (none when it read no counters), the signal and signal-to-noise ratio;
    // otherwise a sample without a link, a gap. `counted` is false when the counters could not
    // be read: the adapter is not asked again. A tick skipped because the statistics section was
    // busy adds none.
    void HistoryStep(bool counted);
    // A sample outside the ticks, for a front end without the worker: the counters are read
    // and, after the first sample, the rates since the previous call stored as one tick's.
    bool SampleNow();

    // Zeroes the ring, makes the next sample a first sample, and sets the rate that counts as
    // full utilisation: 54 Mbit/s when `fullRate`, else 11 Mbit/s, divided by "Utilization".
    void ResetStats(bool fullRate);
    void SetInterval(int seconds);
    // A scan started: refresh at every tick until the main tick sees it end.
    void OnScanStarted();
    // Asks the main tick for a full refresh; a pending request is kept.
    void RequestRefresh(bool refresh);

    int Interval() const { return m_interval; }
    int MaxRate() const { return m_maxRate; }
    // Ticks since the last refresh request; used by the worker's thread only.
    int Seconds() const { return m_seconds; }
    // Ticks the worker has run.
    int WorkerTicks() const { return m_workerTicks; }

private:
    void Run();
    // Records the automatic selection's last connect (station and current profile) inside the
    // main section; a busy section leaves it for the next tick.
    void RecordConnect();
    bool SampleCounters();
    // Waits until `deadline` or a stop request; true when stopped.
    bool WaitForStop(std::chrono::steady_clock::time_point deadline);
    int PollingIntervalSeconds();
    // The utilisation, in thousandths of the max rate, of a counter that moved by `difference`
    // bytes over the ticks since the previous totals were taken; the rate goes to `rateKBps`.
    int Utilisation(uint32_t difference, int& rateKBps) const;

    CPelmoraApp& m_app;
    Timing m_timing;

    std::mutex m_stopMutex;
    std::condition_variable m_stopSignal;
    bool m_stopRequested = false;
    std::thread m_thread;

    std::atomic<int> m_workerTicks{0};
    std::atomic<int> m_interval{0};
    std::atomic<int> m_maxRate{kFullRateKBps / static_cast<int>(kDefaultUtilization)};
    // Inside the statistics section.
    uint32_t m_previousTransmitTotal = 0;
    uint32_t m_previousReceiveTotal = 0;
    bool m_firstSample = true;
    // Ticks since the previous totals were taken: what the counters' difference spans.
    int m_ticksSinceTotals = 0;
    int m_seconds = 0;
    // The last counter read failed (the adapter did not answer); poller thread only.
    bool m_countersUnread = false;
    // This tick's counters gave rates (not a first sample's totals); poller thread only.
    bool m_ratesMeasured = false;
    // Restarts of the current countdown that found no connected station; poller thread only.
    int m_countdownRestarts = 0;
    // A connect made outside the main section and not yet recorded inside it; poller thread
    // only.
    std::unique_ptr<CStation> m_connectToRecord;
    std::string m_profileToRecord;
};
