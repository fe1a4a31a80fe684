#pragma once
// A page's fields on the command line: one text per control id, bound by the page models like
// the window's labels, printed as "Label value" lines or as a JSON object.
#include <cstdio>
#include <map>
#include <span>
#include <string>

#include "ControlContainer.h"
#include "PageField.h"
#include "TextDisplay.h"
#include "platform/PrintableText.h"

namespace cli {

class FieldText : public TextDisplay {
public:
    void setText(const std::string& text) override { value = text; }
    std::string value;
};

class FieldPanel : public ControlContainer {
public:
    explicit FieldPanel(std::span<const PageField> fields) : m_fields(fields) {
        for (const PageField& field : fields) {
            m_texts[field.controlId];
        }
    }
    TextDisplay* findControl(int controlId) override {
        auto found = m_texts.find(controlId);
        return found != m_texts.end() ? &found->second : nullptr;
    }
    const std::string& text(int controlId) { return m_texts[controlId].value; }

    void print(FILE* out) const {
        for (const PageField& field : m_fields) {
            // Values come from the driver, the network name among them.
            std::fprintf(out, "%.*s %s\n", static_cast<int>(field.label.size()), field.label.data(),
                         platform::printableText(m_texts.at(field.controlId).value).c_str());
        }
    }

private:
    std::span<const PageField> m_fields;
    std::map<int, FieldText> m_texts;
};

}  // namespace cli
