#pragma once
// The library's line-oriented XML reader: every element is one line, attribute values are
// found by plain text search in that line, and text content is ignored. Not a general parser:
// its quirks are relied on by the files it reads.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "LineReader.h"

class xml_element_pool;

enum class LineKind { Other = 0, Open = 1, Close = 2, EmptyElement = 3, Comment = 4 };

// The kind of an element line, from its trimmed text.
LineKind lineKindOf(std::string_view text);

// A byte that, taken as a signed 8-bit number, is at most 32 (bytes 0x80 to 0xFF included).
inline bool isXmlBlank(char byte) {
    return static_cast<signed char>(byte) <= 32;
}

class xml_element {
public:
    // A root is made by its caller; the pool makes the others.
    explicit xml_element(xml_element_pool& pool) : m_pool(&pool) {}
    virtual ~xml_element() = default;
    xml_element(const xml_element&) = delete;
    xml_element& operator=(const xml_element&) = delete;

    // On a root: builds the tree of the element that begins on the first line of the input.
    // Nothing after the end of that element is read.
    void parse(LineReader& reader);

    LineKind line_kind() const { return lineKindOf(m_text); }
    std::string get_tag_name() const;
    // The text between the first two double quotes at or after the first occurrence of
    // `name` in the line; empty when there is no such occurrence after position 0.
    std::string get_attribute(std::string_view name) const;

    // Depth first from `start` (the root when null): the first element whose tag name is
    // `tag` and whose attribute `attributeName` is `value`; null when there is none.
    xml_element* find_element(std::string_view tag, std::string_view attributeName,
                              std::string_view value, xml_element* start = nullptr);
    // Appends the subtree of `start` (the root when null), children before their parent and
    // the root never; returns the list's size.
    size_t collect_elements(std::vector<xml_element*>& list, xml_element* start = nullptr);
    // Frees the subtree of `start` (the root when null), the root itself excepted.
    void free_elements(xml_element* start = nullptr);

    const std::string& text() const { return m_text; }
    const xml_element* parent() const { return m_parent; }
    const std::vector<xml_element*>& children() const { return m_children; }
    bool isRoot() const { return m_root == this; }

private:
    // Reads this element's line; false at end of input.
    bool readLine(LineReader& reader, std::string& buffer);
    void completeInto(xml_element* parent);

    xml_element_pool* m_pool;
    xml_element* m_root = nullptr;
    xml_element* m_parent = nullptr;
    std::vector<xml_element*> m_children;
    std::string m_text;
};
