#pragma once
// Runs each exchange and its result at once, in the caller's thread.
#include "DriverQueue.h"

class InlineDriverQueue : public DriverQueue {
public:
    void Post(Task exchange, Task apply) override {
        if (exchange) {
            exchange();
        }
        if (apply) {
            apply();
        }
    }
    bool RunsInline() const override { return true; }
    void Stop() override {}
};
