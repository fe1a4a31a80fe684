#pragma once
// A page's fields on the command line: one text per control id, bound by the page models like
// the window's labels (PageTexts.h names and prints them).
#include <map>
#include <span>
#include <string>

#include "ControlContainer.h"
#include "PageField.h"
#include "TextDisplay.h"

namespace cli {

class FieldText : public TextDisplay {
public:
    void setText(const std::string& text) override { value = text; }
    std::string value;
};

class FieldPanel : public ControlContainer {
public:
    explicit FieldPanel(std::span<const PageField> fields) {
        for (const PageField& field : fields) {
            m_texts[field.controlId];
        }
    }
    TextDisplay* findControl(int controlId) override {
        auto found = m_texts.find(controlId);
        return found != m_texts.end() ? &found->second : nullptr;
    }
    const std::string& text(int controlId) { return m_texts[controlId].value; }

private:
    std::map<int, FieldText> m_texts;
};

}  // namespace cli
