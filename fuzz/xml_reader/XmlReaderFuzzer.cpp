// Any bytes as an XML file: the tree, every lookup on it, and both readers that use it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "LineReader.h"
#include "halvoxcfg.h"
#include "modemxmlstructreader.h"
#include "platform/DebugOutput.h"
#include "xml_element_pool.h"
#include "xml_parser.h"

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed tmpfile never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using File = std::unique_ptr<std::FILE, FileCloser>;

// Returns null when no temporary file can be made; an empty input still yields an open, empty
// file.
File openBytes(const uint8_t* data, size_t size) {
    File file(std::tmpfile());
    if (file && size > 0) {
        std::fwrite(data, 1, size, file.get());
        // Without the rewind, reading would start behind the bytes just written and find nothing.
        std::rewind(file.get());
    }
    return file;
}

void walkTree(const uint8_t* data, size_t size) {
    File file = openBytes(data, size);
    if (!file) {
        return;
    }
    xml_element_pool pool;
    xml_element root(pool);
    LineReader reader(file.get());
    root.parse(reader);
    std::vector<xml_element*> all;
    root.collect_elements(all);
    // The list holds plain pointers into the tree, so every lookup comes before the first free.
    // The tag doubles as an attribute name, letting the input choose that key too.
    for (xml_element* element : all) {
        element->line_kind();
        std::string tag = element->get_tag_name();
        element->get_attribute("name");
        element->get_attribute(tag);
        root.find_element(tag, "name", element->get_attribute("name"));
    }
    if (!all.empty()) {
        // With five elements, index 5 / 2 = 2 is passed; the call after it then works on whatever
        // this one left.
        root.free_elements(all[all.size() / 2]);
    }
    root.free_elements();
}

void readConfigurations(const uint8_t* data, size_t size) {
    xml_element_pool pool;
    {
        File file = openBytes(data, size);
        LineReader reader(file.get());
        halvox_cfg config;
        config.refresh(reader, pool);
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would
        // never end.
        for (int number = 0; number < 256; ++number) {
            config.get_module_name(static_cast<uint8_t>(number));
        }
    }
    File file = openBytes(data, size);
    LineReader reader(file.get());
    CModemXmlStructReader structures;
    structures.load(reader, pool);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::setDebugSink([](std::string_view) {});
    walkTree(data, size);
    readConfigurations(data, size);
    return 0;
}
