#pragma once
// A formatter converts between a driver variable's request records and its text value.
#include <span>
#include <string>

#include "torvane.h"

enum class VarPhase {
    PHASE_DECODE = 0,   // after each query exchange: records to text
    PHASE_ENCODE = 1,   // before each set exchange, after the set code is written: text to records
    PHASE_PREPARE = 3,  // before each query exchange, before the query code is written
};

// `records` holds every record of the variable, so a formatter can only reach records it owns.
using VarFormatter = void (*)(std::span<OidRequest> records, std::string& value, VarPhase phase);
