/*
 * The map key is the element's own address, so free can look up a raw pointer and erasing the
 * entry destroys the element.
 */
#include "xml_element_pool.h"

#include "xml_parser.h"

xml_element_pool::xml_element_pool() = default;
xml_element_pool::~xml_element_pool() = default;

xml_element* xml_element_pool::create() {
    auto element = std::make_unique<xml_element>(*this);
    xml_element* raw = element.get();
    m_elements.emplace(raw, std::move(element));
    return raw;
}

void xml_element_pool::free(xml_element* element) {
    m_elements.erase(element);
}
