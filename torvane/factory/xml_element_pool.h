#pragma once
// Owns every element a parse creates (roots excepted, which belong to their callers). Freeing
// an element removes it from the pool; the pool frees what is left when it goes away.
#include <cstddef>
#include <memory>
#include <unordered_map>

class xml_element;

class xml_element_pool {
public:
    xml_element_pool();
    ~xml_element_pool();
    xml_element_pool(const xml_element_pool&) = delete;
    xml_element_pool& operator=(const xml_element_pool&) = delete;

    xml_element* create();
    // Frees an element of this pool; any other pointer is ignored.
    void free(xml_element* element);
    size_t size() const { return m_elements.size(); }

private:
    std::unordered_map<xml_element*, std::unique_ptr<xml_element>> m_elements;
};
