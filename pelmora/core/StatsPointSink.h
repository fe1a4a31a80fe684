#pragma once
// Receives the statistics poller's samples while the Statistics page is attached. Called on the
// poller thread inside the statistics section: an implementation must not block, and a window
// hands the values over to its own thread.
class StatsPointSink {
public:
    virtual ~StatsPointSink() = default;
    // `slot` is the ring slot just filled; the utilisations are in thousandths, 0 to 999.
    virtual void AddPoint(int slot, int receiveUtilisation, int transmitUtilisation) = 0;
};
