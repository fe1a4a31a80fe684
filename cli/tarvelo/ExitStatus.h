#pragma once

namespace cli {

// What the program returns.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,  // the adapter or the driver failed
    kExitUsage = 2,
};

}  // namespace cli
