/*
 * Lists, reads or changes the stored preferences for one command line. The operation and its word
 * count are settled before a session is opened, so a mistyped operation fails without one. The
 * stored values are then loaded as a whole and laid out as a JSON object under their command-line
 * names, from which listing and reading both print. A change instead edits one member of the
 * loaded values and applies the full set. Bad input leaves as a UsageError for the caller; a
 * session that does not open or a failed save gives the failure status.
 */
#include "PrefsCommand.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "CliArgs.h"
#include "CliSession.h"
#include "ExitStatus.h"
#include "JsonValues.h"
#include "OptionWords.h"
#include "Output.h"
#include "Preferences.h"

namespace cli {

namespace {

using nlohmann::json;

// The word of `index`; the number itself for a value the table does not have.
std::string nameAt(std::span<const std::string_view> names, int index) {
    // A stored value outside the table stays visible instead of reading past the words: -1 comes
    // out as "-1".
    return index >= 0 && static_cast<size_t>(index) < names.size()
               ? std::string(names[static_cast<size_t>(index)])
               : std::to_string(index);
}

int indexOf(std::span<const std::string_view> names, const std::string& text,
            const std::string& what) {
    // Tests whether a word was found, not its value: index 0 still counts as a match.
    if (std::optional<int> index = IndexOf(names, text)) {
        return *index;
    }
    throw UsageError(what + " takes " + JoinWords(names, ", "));
}

// Every preference by its command-line name, as text and as JSON.
json allValues(const PreferenceValues& values, uint32_t utilization) {
    // The default nlohmann object sorts its keys, so a listing runs from interval and power-save
    // to utilization whatever the order here.
    return {
        {"interval", values.intervalSeconds},
        {"signal-unit", values.showDbm ? "dbm" : "percent"},
        {"scan-mode", values.activeScan ? "active" : "passive"},
        {"scan-band", nameAt(ScanBandWords, values.scanBand)},
        {"power-save", nameAt(PowerSaveWords, values.powerSave)},
        {"utilization", utilization},
    };
}

struct JsonKey {
    const char* name;
    const char* key;
};

// The command-line names and their keys in the JSON output, which carry the unit.
constexpr std::array<JsonKey, 6> kJsonKeys = {{
    {"interval", "intervalSeconds"},
    {"signal-unit", "signalUnit"},
    {"scan-mode", "scanMode"},
    {"scan-band", "scanBand"},
    {"power-save", "powerSave"},
    {"utilization", "utilizationDivisor"},
}};

// The preferences named (all of them when `only` is empty) under their JSON keys.
json typedValues(const json& all, const std::string& only) {
    json typed = {{"schema", kJsonSchema}};
    for (const JsonKey& entry : kJsonKeys) {
        if (only.empty() || only == entry.name) {
            // at() throws for a name that allValues does not supply, so an entry added to
            // kJsonKeys needs one there too.
            typed[entry.key] = all.at(entry.name);
        }
    }
    return typed;
}

void printValue(FILE* out, const json& value) {
    // dump() would put quotes around a string; taking the text directly prints a bare dbm, while a
    // number goes through dump().
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    std::fprintf(out, "%s\n", text.c_str());
}

// Changes one member of the loaded values and stores nothing itself. Each branch settles the new
// value before assigning it, so a throw leaves the values as they were.
void setValue(PreferenceValues& values, const std::string& name, const std::string& text) {
    if (name == "interval") {
        values.intervalSeconds = parseInt(text, CPreferences::kMinIntervalSeconds,
                                          CPreferences::kMaxIntervalSeconds, "interval");
    } else if (name == "signal-unit") {
        if (text != "dbm" && text != "percent") {
            throw UsageError("signal-unit takes dbm or percent");
        }
        values.showDbm = text == "dbm";
    } else if (name == "scan-mode") {
        if (text != "active" && text != "passive") {
            throw UsageError("scan-mode takes active or passive");
        }
        values.activeScan = text == "active";
    } else if (name == "scan-band") {
        values.scanBand = indexOf(ScanBandWords, text, "scan-band");
    } else if (name == "power-save") {
        values.powerSave = indexOf(PowerSaveWords, text, "power-save");
    } else if (name == "utilization") {
        // Has its own branch because get and list do show this name; "unknown preference" would
        // mislead.
        throw UsageError("utilization is read only");
    } else {
        throw UsageError("unknown preference '" + name + "'");
    }
}

}  // namespace

int runPrefsCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    CliArgs options(args, {"json"}, {});
    const auto& words = options.positional();
    std::string operation = words.empty() ? "list" : words[0];
    if (operation == "list") {
        // The operation word counts as a positional: it may be left out for list, while get needs
        // one word after it and set two.
        options.expectPositional(0, 1);
    } else if (operation == "get") {
        options.expectPositional(2, 2);
    } else if (operation == "set") {
        options.expectPositional(3, 3);
    } else {
        throw UsageError("unknown prefs operation '" + operation + "'");
    }
    std::optional<CliSession> session;
    if (!openSession(session, {}, err, false)) {
        return kExitFailure;
    }
    CPreferences preferences(session->app().Preferences());
    PreferenceValues values = preferences.Load();
    json all = allValues(values, preferences.Utilization());
    if (operation == "list") {
        if (options.has("json")) {
            printJson(out, typedValues(all, ""));
        } else {
            for (const auto& [name, value] : all.items()) {
                std::string text = value.is_string() ? value.get<std::string>() : value.dump();
                std::fprintf(out, "%s %s\n", name.c_str(), text.c_str());
            }
        }
        return kExitOk;
    }
    const std::string& name = words[1];
    if (operation == "get") {
        // Must come before the lookups below: all[name] would insert a null for an unknown key,
        // and typedValues would return the schema alone.
        if (!all.contains(name)) {
            throw UsageError("unknown preference '" + name + "'");
        }
        if (options.has("json")) {
            printJson(out, typedValues(all, name));
        } else {
            printValue(out, all[name]);
        }
        return kExitOk;
    }
    // The other members keep what Load returned, so applying the whole set changes just the named
    // preference. A bad name or value throws here, ahead of Apply.
    setValue(values, name, words[2]);
    preferences.Apply(values, session->app().Poller());
    // The store has told why; the status must not claim the change was kept.
    return session->saveFailed() ? kExitFailure : kExitOk;
}

}  // namespace cli
