/*
 * Tries adapter connections one after another and reports how far each one gets.
 * runAdaptersCommand collects the names, runs probe on each and then on SEARCH, and shows the
 * results as text lines or one JSON object. The library's connection is shared state without a
 * handle, so probe drops the previous one before it connects, and the command disconnects at the
 * end.
 */
#include "AdaptersCommand.h"

#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "JsonValues.h"
#include "Output.h"
#include "TextConversions.h"
#include "cmdline/Programs.h"
#include "contract/DriverVars.h"
#include "platform/PrintableText.h"
#include "torvane.h"

namespace cli {
namespace {

using nlohmann::json;

// The defaults describe a probe that did not open. status is the driver's answer only when opened
// is true and execResult is MIVO_OK.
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
    // Clears the whole record, so the request carries nothing but its code and no leftover memory.
    std::memset(request.get(), 0, sizeof(OidRequest));
    request->code = VAR_VERSIONS;
    result.execResult = mivo_exec_oid(request.get());
    result.status = request->status;
    return result;
}

// What the probe found, after the label, as the plain output shows it.
std::string probeText(const ProbeResult& result) {
    if (!result.opened) {
        return "could not be opened";
    }
    if (result.execResult != MIVO_OK) {
        return FormatString("opened; request 0x%x failed (result %d)", VAR_VERSIONS,
                            result.execResult);
    }
    return FormatString("opened; request 0x%x answered with status %u%s", VAR_VERSIONS,
                        result.status, result.status == MIVO_STATUS_ACCEPTED ? " (accepted)" : "");
}

void printProbe(FILE* out, const std::string& text, const ProbeResult& result) {
    // The label carries the adapter's own description.
    std::string label = platform::printableText(text);
    std::fprintf(out, "%s: %s\n", label.c_str(), probeText(result).c_str());
}

json probeJson(const ProbeResult& result) {
    // Answered and accepted differ: a driver that replies with a refusal gives answered true,
    // accepted false and its status, while a failed exchange leaves driverStatus null.
    bool answered = result.opened && result.execResult == MIVO_OK;
    return {
        {"opened", result.opened},
        {"answered", answered},
        {"resultCode", result.opened ? json(result.execResult) : json(nullptr)},
        {"driverStatus", answered ? json(result.status) : json(nullptr)},
        {"accepted", answered && result.status == MIVO_STATUS_ACCEPTED},
        {"text", probeText(result)},
    };
}

}  // namespace

int runAdaptersCommand(FILE* out, FILE* err, bool asJson) {
    std::vector<std::string> names;
    for (uint32_t index = 0;; ++index) {
        const char* name = mivo_get_connection(index);
        if (name == nullptr) {
            break;
        }
        // The names are copied before the first probe, so the loop below does not depend on
        // library memory while connections open and close.
        names.emplace_back(name);
    }
    if (names.empty()) {
        std::fprintf(err, "tarvelo: %s\n", cmdline::noAdapterText().c_str());
        return 1;
    }
    json adapters = json::array();
    for (const auto& name : names) {
        ProbeResult result = probe(name.c_str());
        if (asJson) {
            json entry = probeJson(result);
            entry["name"] = name;
            adapters.push_back(entry);
        } else {
            printProbe(out, "adapter " + name, result);
        }
    }
    ProbeResult search = probe("SEARCH");
    if (asJson) {
        printJson(out,
                  {{"schema", kJsonSchema}, {"adapters", adapters}, {"search", probeJson(search)}});
    } else {
        printProbe(out, "search", search);
    }
    if (!search.opened) {
        // Says why, when the library refused what it found (another user's driver).
        std::fprintf(err, "tarvelo: %s\n", cmdline::noAdapterText().c_str());
    }
    mivo_disconnect();
    // The search alone decides the exit code, and a refusal by the driver still counts as an
    // answer and gives 0.
    return search.opened && search.execResult == MIVO_OK ? 0 : 1;
}

}  // namespace cli
