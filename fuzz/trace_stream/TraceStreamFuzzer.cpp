// Any sequence of trace words, read after read: the parser must stay inside its buffers and
// the caller buffer, whatever counts the words claim. The first byte chooses how the words
// are cut into reads and how often they repeat, so that the buffers can also fill up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FirmwareMessageFormatter.h"
#include "TraceParser.h"
#include "fwxmlstrresreader.h"
#include "halvoxcfg.h"
#include "platform/DebugOutput.h"
#include "platform/IniFile.h"

namespace {

constexpr size_t kMaxWordsPerRead = 2048;
constexpr size_t kWordSize = 4;

class FormattingEvents : public TraceEvents {
public:
    FormattingEvents() : m_buffer(new uint8_t[kCallerBufferSize]) {
        m_table.load(
            platform::IniFile::fromText("[S]\n02010001=\"%d %u %x %s %n\"\n01020002=\"%c%c\"\n"
                                        "02030003=\"%08lx|%-+6lld|%#zo|%.0hhu|%5c|%ls|%ln\"\n"));
    }
    void firmwareElement(const FirmwareElement& element) override {
        m_sink += FirmwareMessageFormatter(m_table, m_modules).format(element).size();
    }
    void modemFrame(ModemStream, uint32_t, uint32_t byteCount) override {
        // Reads the whole frame the parser claims to have written.
        const uint32_t bytes = std::min(byteCount, kCallerBufferSize);
        for (uint32_t i = 0; i < bytes; ++i) {
            m_sink += m_buffer[i];
        }
    }
    void connected() override {}
    void disconnected(uint32_t) override {}
    uint8_t* callerBuffer() override { return m_buffer.get(); }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    CFwXmlStrResReader m_table;
    halvox_cfg m_modules;
    size_t m_sink = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    platform::setDebugSink([](std::string_view) {});
    const size_t wordsPerRead = 1 + (data[0] & 0x0F) * 137 % kMaxWordsPerRead;
    const int repeats = 1 + (data[0] >> 4) * 2;
    std::vector<uint8_t> words(data + 1, data + size);
    words.resize((words.size() + kWordSize - 1) / kWordSize * kWordSize);
    TraceParser parser;
    FormattingEvents events;
    for (int round = 0; round < repeats; ++round) {
        for (size_t at = 0; at < words.size(); at += wordsPerRead * kWordSize) {
            size_t count = std::min(wordsPerRead, (words.size() - at) / kWordSize);
            // The bytes of one read, alone in an allocation of their own size.
            std::vector<uint8_t> read(words.begin() + static_cast<long>(at),
                                      words.begin() + static_cast<long>(at + count * kWordSize));
            parser.processWords(read.data(), static_cast<uint32_t>(count), events);
        }
    }
    return 0;
}
