#pragma once
// The trace facility's process-wide state: the three trace buffers and the link state, made
// when the library loads and emptied at no other time.
#include "TraceParser.h"
#include "TracePoll.h"

struct TraceFacility {
    TraceParser parser;
    TraceLinkState link;
    // A callback that pumps messages must not start a poll inside the running one.
    bool polling = false;
};
