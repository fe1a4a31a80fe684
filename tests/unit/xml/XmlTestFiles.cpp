/*
 * Writes test input to numbered files and turns a parsed tree into one comparable line.
 */
#include "XmlTestFiles.h"

#include <fstream>

namespace xmltest {

std::string writeFile(testsupport::TempDir& dir, const std::string& content) {
    static int counter = 0;
    std::string path = dir.file("file" + std::to_string(++counter) + ".xml");
    // The temporary stream closes at the semicolon, before the path is returned; binary mode keeps
    // line ends unchanged.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string dumpChildren(const xml_element& element) {
    std::string out;
    for (const xml_element* child : element.children()) {
        if (!out.empty()) {
            out += "|";
        }
        out += child->text();
        if (!child->children().empty()) {
            out += "[" + dumpChildren(*child) + "]";
        }
    }
    return out;
}

}  // namespace xmltest
