#pragma once
// One run of the trace timer: reopen the adapter when the link is down (at most once a
// second), read the trace, and parse what came or report that the link went down.
#include <cstdint>
#include <functional>

#include "TraceEvents.h"
#include "TraceParser.h"
#include "TraceWordSource.h"

struct TraceLinkState {
    bool linkUp = false;
    uint32_t lastOpenAttempt = 0;  // tick count
};

class TracePoll {
public:
    using TickSource = std::function<uint32_t()>;

    static constexpr uint32_t kReopenIntervalMs = 1000;
    static constexpr uint32_t kDisconnectCode = 50;

    TracePoll(TraceParser& parser, TraceLinkState& link, TraceWordSource& source, TickSource clock,
              TraceEvents& events)
        : m_parser(parser),
          m_link(link),
          m_source(source),
          m_clock(std::move(clock)),
          m_events(events) {}

    void run();

private:
    void reopenIfDue();

    TraceParser& m_parser;
    TraceLinkState& m_link;
    TraceWordSource& m_source;
    TickSource m_clock;
    TraceEvents& m_events;
};
