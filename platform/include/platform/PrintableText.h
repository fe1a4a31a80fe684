#pragma once
// Text from outside (a network name a radio sent, a profile name from the store, an adapter's
// description) made safe to show: a terminal must never receive its control bytes, which could
// move the cursor, clear the screen or retitle the window, and a list must never show one name
// as another. C0 controls (the line break among them), DEL, bytes that are not valid UTF-8, and
// the UTF-8 forms of the C1 controls and of the invisible format characters (bidi embeddings,
// overrides, isolates and marks; zero-width spaces, joiners and invisible operators; the
// byte-order mark; line and paragraph separators; tags and interlinear annotation) are shown as
// "\xhh" for each byte. Every other character, the backslash included, is kept as it is, so the
// result is valid UTF-8 and printableText leaves it unchanged.
#include <string>
#include <string_view>

namespace platform {

std::string printableText(std::string_view text);

}  // namespace platform
