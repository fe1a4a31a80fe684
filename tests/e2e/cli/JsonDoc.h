#pragma once
// docs/json.md read back: a table per command, "## NAME" above it, one row per key: `key`, type,
// meaning, unit, when it is null ("never" when it is not).
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace jsondoc {

struct DocumentedKey {
    std::string type;
    bool nullable = false;
    std::string meaning;  // as written, with the `quoted` values a key may take
};
using KeyTable = std::map<std::string, DocumentedKey>;

std::map<std::string, KeyTable> readJsonDoc();

// Every key emitted is documented with its type (null only where the table allows it); with
// `complete`, every documented key is emitted too. Failures are the test's.
void expectDocumented(const KeyTable& table, const nlohmann::json& output, const std::string& what,
                      bool complete);

}  // namespace jsondoc
