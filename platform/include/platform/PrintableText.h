#pragma once
// Text from outside (a network name a radio sent, a profile name from the store, an adapter's
// description) made safe to show: a terminal must never receive its control bytes, which could
// move the cursor, clear the screen or retitle the window. C0 controls, DEL, the UTF-8 forms of
// the C1 controls and bytes that are not valid UTF-8 are shown as "\xhh" for each byte; every
// other character, the backslash included, is kept as it is.
#include <string>
#include <string_view>

namespace platform {

std::string printableText(std::string_view text);

}  // namespace platform
