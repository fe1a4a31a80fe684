#pragma once
// A page's display texts by a camelCase name per field, as the `--json` outputs carry them
// beside the typed values, and their "Label value" lines for the plain output.
#include <cstdio>
#include <map>
#include <span>
#include <string>

#include "FieldPanel.h"
#include "PageField.h"
#include "platform/PrintableText.h"

namespace cli {

struct PageTextKey {
    int controlId;
    const char* key;
};

using PageTexts = std::map<std::string, std::string>;

inline PageTexts panelTexts(FieldPanel& panel, std::span<const PageTextKey> keys) {
    PageTexts texts;
    for (const PageTextKey& field : keys) {
        texts[field.key] = panel.text(field.controlId);
    }
    return texts;
}

// The fields in the page's order; a field without a key or a text prints empty.
inline void printPageTexts(FILE* out, std::span<const PageField> fields,
                           std::span<const PageTextKey> keys, const PageTexts& texts) {
    for (const PageField& field : fields) {
        std::string value;
        for (const PageTextKey& key : keys) {
            auto found = texts.find(key.key);
            if (key.controlId == field.controlId && found != texts.end()) {
                value = found->second;
            }
        }
        // Values come from the driver, the network name among them.
        std::fprintf(out, "%.*s %s\n", static_cast<int>(field.label.size()), field.label.data(),
                     platform::printableText(value).c_str());
    }
}

}  // namespace cli
