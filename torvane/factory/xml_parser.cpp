/*
 * Builds a tree from line-based input, then searches, lists and frees it. parse reads each line
 * into a pool element, sorts it by lineKindOf and keeps elements that have not ended on a stack;
 * an element joins its parent's children only once it ends. The traversals walk those child lists
 * with explicit stacks too. Links are raw pointers into the pool, so free_elements unlinks a
 * subtree before it frees the elements.
 */
#include "xml_parser.h"

#include <algorithm>

#include "xml_element_pool.h"

namespace {

// Shaped like an open line so that line_kind reports Open for the root; otherwise the traversals
// would not descend into its children.
constexpr char kRootText[] = "<__MAIN_HEAD__>";

// High bytes count as blanks here, so a UTF-8 byte order mark ahead of the first line is trimmed
// off, as are non-ASCII characters at either end.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isXmlBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

LineKind lineKindOf(std::string_view text) {
    const size_t n = text.size();
    if (n <= 2 || text[0] != '<') {
        return LineKind::Other;
    }
    // Tested before the closing bracket, because a one-line comment also ends in one and would
    // otherwise count as Open.
    if (text[1] == '!' && text[2] == '-') {
        return LineKind::Comment;
    }
    if (text[n - 1] == '>' && text[n - 2] == '/') {
        return LineKind::EmptyElement;
    }
    if (text[1] == '/') {
        return LineKind::Close;
    }
    // An XML declaration line lands here as well: it opens an element, and the lines after it
    // become its content.
    if (text[n - 1] == '>') {
        return LineKind::Open;
    }
    return LineKind::Other;
}

bool xml_element::readLine(LineReader& reader, std::string& buffer) {
    if (!reader.readLine(buffer)) {
        return false;
    }
    m_text.assign(trimBlanks(buffer));
    return true;
}

// Runs when the element has ended, so siblings are listed in file order; until then only m_parent
// ties it to the tree.
void xml_element::completeInto(xml_element* parent) {
    parent->m_children.push_back(this);
}

// Iterative, so that a file of many nested open lines cannot exhaust the stack; the result is
// that of parsing each element's content recursively.
void xml_element::parse(LineReader& reader) {
    m_root = this;
    m_parent = nullptr;
    m_text = kRootText;
    std::string buffer;

    xml_element* top = m_pool->create();
    top->m_parent = this;
    // A failed read leaves the new element's text empty, which classifies as Other, so end of
    // input reaches the same freeing branch as an unusable first line.
    if (!top->readLine(reader, buffer) || top->line_kind() != LineKind::Open) {
        if (top->line_kind() == LineKind::EmptyElement) {
            top->completeInto(this);
        } else {
            m_pool->free(top);
        }
        return;
    }

    std::vector<xml_element*> open{top};
    while (!open.empty()) {
        xml_element* current = open.back();
        xml_element* child = m_pool->create();
        child->m_parent = current;
        if (!child->readLine(reader, buffer)) {
            // End of input ends every element still open, innermost first.
            m_pool->free(child);
            for (auto it = open.rbegin(); it != open.rend(); ++it) {
                (*it)->completeInto((*it)->m_parent);
            }
            return;
        }
        switch (child->line_kind()) {
            case LineKind::Open:
                open.push_back(child);
                break;
            case LineKind::EmptyElement:
                child->completeInto(current);
                break;
            case LineKind::Close:
                // Ends the innermost open element whatever name it carries.
                m_pool->free(child);
                open.pop_back();
                // `current` was taken before the pop and still points to the element that has just
                // ended.
                current->completeInto(current->m_parent);
                break;
            case LineKind::Comment:
            case LineKind::Other:
                m_pool->free(child);
                break;
        }
    }
}

std::string xml_element::get_tag_name() const {
    if (m_text.size() <= 1) {
        return {};
    }
    std::string_view rest(m_text);
    rest.remove_prefix(1);
    while (!rest.empty() && isXmlBlank(rest.front())) {
        rest.remove_prefix(1);
    }
    // The name ends at the first space, or at the closing bracket when there is none, so an empty
    // element without attributes keeps its slash: "item/".
    size_t end = rest.find(' ');
    if (end == std::string_view::npos) {
        end = rest.find('>');
    }
    if (end == std::string_view::npos || end == 0) {
        return {};
    }
    return std::string(rest.substr(0, end));
}

std::string xml_element::get_attribute(std::string_view name) const {
    // The search also matches inside longer words: for "id" in a line holding width="3" id="7",
    // the hit is within "width" and the result is 3.
    size_t at = m_text.find(name);
    if (at == std::string::npos || at == 0) {
        return {};
    }
    size_t open = m_text.find('"', at);
    if (open == std::string::npos) {
        return {};
    }
    size_t close = m_text.find('"', open + 1);
    if (close == std::string::npos) {
        return {};
    }
    return m_text.substr(open + 1, close - open - 1);
}

xml_element* xml_element::find_element(std::string_view tag, std::string_view attributeName,
                                       std::string_view value, xml_element* start) {
    std::vector<xml_element*> toVisit{start != nullptr ? start : this};
    while (!toVisit.empty()) {
        xml_element* element = toVisit.back();
        toVisit.pop_back();
        // A missing attribute reads as empty, so an empty `value` also matches elements that lack
        // the attribute.
        if (element->get_tag_name() == tag && element->get_attribute(attributeName) == value) {
            return element;
        }
        if (element->line_kind() == LineKind::Open) {
            // Pushed in reverse so that the first child is popped first: children A, B, C go on as
            // C, B, A and are visited in file order.
            toVisit.insert(toVisit.end(), element->m_children.rbegin(), element->m_children.rend());
        }
    }
    return nullptr;
}

size_t xml_element::collect_elements(std::vector<xml_element*>& list, xml_element* start) {
    // Post-order without recursion: each entry remembers how many children it has handed out.
    std::vector<std::pair<xml_element*, size_t>> path{{start != nullptr ? start : this, 0}};
    while (!path.empty()) {
        auto& [element, nextChild] = path.back();
        bool descend =
            element->line_kind() == LineKind::Open && nextChild < element->m_children.size();
        if (descend) {
            // The counter must advance before emplace_back, which may reallocate `path` and
            // invalidate both references.
            xml_element* child = element->m_children[nextChild++];
            path.emplace_back(child, 0);
            continue;
        }
        if (!element->isRoot()) {
            list.push_back(element);
        }
        path.pop_back();
    }
    return list.size();
}

void xml_element::free_elements(xml_element* start) {
    xml_element* from = start != nullptr ? start : this;
    std::vector<xml_element*> subtree;
    // The list is complete before anything is freed, since the walk reads the child lists of the
    // elements about to go.
    collect_elements(subtree, from);
    if (from->isRoot()) {
        from->m_children.clear();
    } else if (from->m_parent != nullptr) {
        auto& siblings = from->m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), from), siblings.end());
    }
    // `from` comes last in this list, so when it is the element this call runs on, m_pool is not
    // read after that element is gone.
    for (xml_element* element : subtree) {
        m_pool->free(element);
    }
}
