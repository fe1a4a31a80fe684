#include "AdaptersCommand.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmdline/Programs.h"
#include "platform/PrintableText.h"
#include "torvane.h"

namespace cli {
namespace {

constexpr uint32_t kVersionsCode = 0x10;

struct ProbeResult {
    bool opened = false;
    int execResult = MIVO_ERR_EXCHANGE;
    uint32_t status = 0;
};

ProbeResult probe(const char* connectName) {
    ProbeResult result;
    mivo_disconnect();
    result.opened = mivo_connect(connectName) == MIVO_OK;
    if (!result.opened) {
        return result;
    }
    auto request = std::make_unique<OidRequest>();
    std::memset(request.get(), 0, sizeof(OidRequest));
    request->code = kVersionsCode;
    result.execResult = mivo_exec_oid(request.get());
    result.status = request->status;
    return result;
}

void printProbe(FILE* out, const std::string& text, const ProbeResult& result) {
    // The label carries the adapter's own description.
    std::string label = platform::printableText(text);
    if (!result.opened) {
        std::fprintf(out, "%s: could not be opened\n", label.c_str());
    } else if (result.execResult != MIVO_OK) {
        std::fprintf(out, "%s: opened; request 0x%x failed (result %d)\n", label.c_str(),
                     kVersionsCode, result.execResult);
    } else {
        std::fprintf(out, "%s: opened; request 0x%x answered with status %u%s\n", label.c_str(),
                     kVersionsCode, result.status,
                     result.status == MIVO_STATUS_ACCEPTED ? " (accepted)" : "");
    }
}

}  // namespace

int runAdaptersCommand(FILE* out, FILE* err) {
    std::vector<std::string> names;
    for (uint32_t index = 0;; ++index) {
        const char* name = mivo_get_connection(index);
        if (name == nullptr) {
            break;
        }
        names.emplace_back(name);
    }
    if (names.empty()) {
        std::fprintf(err, "tarvelo: %s\n", cmdline::noAdapterText().c_str());
        return 1;
    }
    for (const auto& name : names) {
        printProbe(out, "adapter " + name, probe(name.c_str()));
    }
    ProbeResult search = probe("SEARCH");
    printProbe(out, "search", search);
    mivo_disconnect();
    return search.opened && search.execResult == MIVO_OK ? 0 : 1;
}

}  // namespace cli
