// Any bytes as a name from outside: what printableText makes of them is valid UTF-8 without a
// control, format or line-breaking character, and is left as it is when escaped again. A
// violation aborts, so the fuzzer keeps the input and the corpus replay fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ShownTextProperty.h"
#include "platform/PrintableText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    std::string shown = platform::printableText(raw);
    if (auto violation = testsupport::shownTextViolation(shown)) {
        std::fprintf(stderr, "printableText let through %s\n", violation->c_str());
        std::abort();
    }
    if (platform::printableText(shown) != shown) {
        std::fprintf(stderr, "printableText changed its own output\n");
        std::abort();
    }
    return 0;
}
