// The registry file reader against hostile text: it must never crash, and whatever it accepts
// must come back unchanged through the writer.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/RegFileReader.h"
#include "platform/RegFileWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    platform::RegistryTree tree;
    platform::RegParseError error;
    if (!platform::RegFileReader::parseTree(input, tree, error)) {
        return 0;
    }
    platform::RegistryTree reread;
    if (!platform::RegFileReader::parseTree(platform::RegFileWriter::write(tree), reread, error) ||
        !(reread == tree)) {
        std::abort();
    }
    return 0;
}
