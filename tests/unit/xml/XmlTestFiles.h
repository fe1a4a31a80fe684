#pragma once
// Small helpers for the tests of the XML reader: files in a private folder and the tree as
// text.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "xml_parser.h"

namespace xmltest {

// Writes `content` to a fresh file and returns its path.
std::string writeFile(testsupport::TempDir& dir, const std::string& content);

// The children of `element` as "text[child|child]", recursively.
std::string dumpChildren(const xml_element& element);

}  // namespace xmltest
