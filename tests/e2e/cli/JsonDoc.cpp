/*
 * Reads the tables of docs/json.md into one key table per section and checks a command's JSON
 * output against such a table. The output is flattened into key paths, written the way the
 * document writes its keys, and each path is looked up for its type and whether it may be null. A
 * complete check then goes the other way, from the table to the paths seen. Mismatches are
 * recorded as test failures without stopping the test, so one run reports them together.
 */
#include "JsonDoc.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "TestSupport.h"

using nlohmann::json;

namespace jsondoc {

namespace {

// Strips spaces and backticks from both ends, so " `ssid` " gives "ssid"; backticks inside the
// text stay. A cell of nothing else gives an empty string.
std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" `");
    size_t last = text.find_last_not_of(" `");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

std::map<std::string, KeyTable> readJsonDoc() {
    std::map<std::string, KeyTable> tables;
    std::istringstream doc(testsupport::readFile(testsupport::sourceDir() + "/docs/json.md"));
    std::string section;
    for (std::string line; std::getline(doc, line);) {
        if (line.rfind("## ", 0) == 0) {
            section = line.substr(3);
            continue;
        }
        // The backtick tells key rows from the heading and separator rows of a table, which are
        // skipped.
        if (section.empty() || line.rfind("| `", 0) != 0) {
            continue;
        }
        std::vector<std::string> cells;
        // Dropping the leading bar avoids an empty first cell, and the closing bar adds none, so a
        // row of five columns gives five cells.
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) {
            cells.push_back(trimmed(cell));
        }
        EXPECT_EQ(cells.size(), 5u) << line;
        if (cells.size() == 5u) {
            // Anything but "never" in the last column makes the key nullable. The unit, cells[3],
            // is not kept.
            tables[section][cells[0]] = {cells[1], cells[4] != "never", cells[2]};
        }
    }
    return tables;
}

namespace {

// A whole number satisfies both "integer" and "number", while 1.5 satisfies only "number". A type
// name not known here matches nothing, so a misspelt one in the document fails the test.
bool hasType(const json& value, const std::string& type) {
    if (type == "integer") {
        return value.is_number_integer();
    }
    if (type == "number") {
        return value.is_number();
    }
    const std::map<std::string, json::value_t> kinds = {{"string", json::value_t::string},
                                                        {"boolean", json::value_t::boolean},
                                                        {"object", json::value_t::object},
                                                        {"array", json::value_t::array}};
    auto kind = kinds.find(type);
    return kind != kinds.end() && value.type() == kind->second;
}

// Every key path of the output ("a.b" inside objects, "a[].b" inside the elements of a list)
// with each value found there.
void collectKeys(const json& value, const std::string& path,
                 std::vector<std::pair<std::string, json>>& found) {
    if (value.is_object()) {
        for (const auto& [key, child] : value.items()) {
            std::string childPath = path.empty() ? key : path + "." + key;
            // The container is recorded as well as its contents, so "a" needs a row of its own
            // beside "a.b".
            found.emplace_back(childPath, child);
            collectKeys(child, childPath, found);
        }
    } else if (value.is_array()) {
        for (const json& element : value) {
            collectKeys(element, path + "[]", found);
        }
    }
}

}  // namespace

void expectDocumented(const KeyTable& table, const json& output, const std::string& what,
                      bool complete) {
    std::vector<std::pair<std::string, json>> found;
    collectKeys(output, "", found);
    std::set<std::string> seen;
    for (const auto& [path, value] : found) {
        seen.insert(path);
        auto documented = table.find(path);
        if (documented == table.end()) {
            ADD_FAILURE() << what << ": " << path << " is not documented";
            continue;
        }
        // Null is handled before the type check, since it would match no documented type.
        if (value.is_null()) {
            EXPECT_TRUE(documented->second.nullable) << what << ": " << path << " is null";
        } else {
            EXPECT_TRUE(hasType(value, documented->second.type))
                << what << ": " << path << " is " << value.dump() << ", documented as "
                << documented->second.type;
        }
    }
    if (!complete) {
        return;
    }
    // An empty list yields no "a[].b" paths, so a complete check needs output whose lists have
    // elements.
    for (const auto& entry : table) {
        EXPECT_EQ(seen.count(entry.first), 1u) << what << ": " << entry.first << " is missing";
    }
}

}  // namespace jsondoc
