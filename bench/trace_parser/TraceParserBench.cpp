// Throughput of the trace parser. Each iteration hands over one full trace read (8192 bytes) of
// a continuous stream. The parse that also formats every message's text is printed at the end
// beside the parse of the same stream without text, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FirmwareMessageFormatter.h"
#include "TraceParser.h"
#include "fwxmlstrresreader.h"
#include "halvoxcfg.h"
#include "platform/IniFile.h"
#include "platform/LittleEndian.h"

namespace {

constexpr size_t kWordsPerRead = 2048;
constexpr size_t kReadBytes = kWordsPerRead * 4;
constexpr size_t kReads = 64;
constexpr uint16_t kWordsPerModemElement = 64;

// One trace read, repeated: the stream continues across reads without a break. Each modem
// element carries one frame that starts with its marker, so a stream's frames line up with the
// reads and every flush starts at a marker (a frame split across two flushes would be lost).
class Read {
public:
    void firmware(uint8_t module, uint16_t id, uint8_t parameterCount) {
        m_words.push_back(id | (uint32_t{module} << 16) | (uint32_t{parameterCount} << 24));
        for (uint8_t i = 0; i < parameterCount; ++i) {
            m_words.push_back(0x1000u + i);
        }
    }
    void modemFrame(uint8_t kind) {
        m_words.push_back(kWordsPerModemElement | (uint32_t{kind} << 16));
        m_words.push_back(0xBABE0000u | m_frameId++);
        for (uint16_t i = 1; i < kWordsPerModemElement; ++i) {
            m_words.push_back(i);
        }
    }
    size_t size() const { return m_words.size(); }
    // Pads with one-word messages to a whole read and repeats it kReads times.
    std::vector<uint8_t> stream() {
        while (m_words.size() < kWordsPerRead) {
            firmware(1, 0x0001, 0);
        }
        std::vector<uint8_t> bytes(kReads * kReadBytes);
        for (size_t i = 0; i < kReads * kWordsPerRead; ++i) {
            platform::storeLe32(bytes.data() + i * 4, m_words[i % kWordsPerRead]);
        }
        return bytes;
    }

private:
    std::vector<uint32_t> m_words;
    uint16_t m_frameId = 0;
};

// Whole modem elements of a read stay clear of the 64 words the parser leaves pending.
constexpr size_t kModemFramesPerStream = 15;

std::vector<uint8_t> firmwareStream() {
    Read read;
    while (read.size() + 6 <= kWordsPerRead) {
        read.firmware(1, 0x0001, 0);
        read.firmware(2, 0x0002, 2);
        read.firmware(6, 0x0001, 1);
    }
    return read.stream();
}

std::vector<uint8_t> modemStream() {
    Read read;
    for (size_t i = 0; i < kModemFramesPerStream; ++i) {
        read.modemFrame(0x3E);
        read.modemFrame(0x3F);
    }
    return read.stream();
}

std::vector<uint8_t> mixedStream() {
    Read read;
    for (size_t i = 0; i < kModemFramesPerStream; ++i) {
        read.modemFrame(0x3E);
        for (int message = 0; message < 6; ++message) {
            read.firmware(2, 0x0002, 2);
        }
    }
    while (read.size() + 3 <= kWordsPerRead) {
        read.firmware(2, 0x0002, 2);
    }
    return read.stream();
}

class CountingEvents : public TraceEvents {
public:
    CountingEvents() : m_buffer(new uint8_t[kCallerBufferSize]) {}
    void firmwareElement(const FirmwareElement& element) override {
        m_sum += element.id + element.parameter1;
    }
    void modemFrame(ModemStream, uint32_t frameId, uint32_t byteCount) override {
        m_sum += frameId + byteCount;
    }
    void connected() override {}
    void disconnected(uint32_t) override {}
    uint8_t* callerBuffer() override { return m_buffer.get(); }
    uint64_t sum() const { return m_sum; }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_sum = 0;
};

// Also builds each message's text, as the text callback needs it.
class TextEvents : public CountingEvents {
public:
    TextEvents() {
        m_table.load(
            platform::IniFile::fromText("[S]\n00010001=\"MAC initialised\"\n"
                                        "02020002=\"RSSI %d dBm, noise %d dBm\"\n"
                                        "01060001=\"Host command 0x%04x received\"\n"));
    }
    // As the library does: one line's storage, reused for every message.
    void firmwareElement(const FirmwareElement& element) override {
        FirmwareMessageFormatter(m_table, m_modules).formatInto(element, m_line);
        benchmark::DoNotOptimize(m_line.data());
        benchmark::ClobberMemory();
    }

private:
    CFwXmlStrResReader m_table;
    halvox_cfg m_modules;
    std::string m_line;
};

template <typename Events>
void runParser(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    TraceParser parser;
    Events events;
    const size_t reads = bytes.size() / kReadBytes;
    size_t read = 0;
    for (auto _ : state) {
        parser.processWords(bytes.data() + read * kReadBytes, kWordsPerRead, events);
        read = (read + 1) % reads;
    }
    benchmark::DoNotOptimize(events.sum());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kReadBytes));
}

void BM_ParseFirmware(benchmark::State& state) {
    runParser<CountingEvents>(state, firmwareStream());
}

void BM_ParseModem(benchmark::State& state) {
    runParser<CountingEvents>(state, modemStream());
}

void BM_ParseMixed(benchmark::State& state) {
    runParser<CountingEvents>(state, mixedStream());
}

void BM_ParseFirmwareWithText(benchmark::State& state) {
    runParser<TextEvents>(state, firmwareStream());
}

BENCHMARK(BM_ParseFirmware);
BENCHMARK(BM_ParseModem);
BENCHMARK(BM_ParseMixed);
BENCHMARK(BM_ParseFirmwareWithText);

// Prints each benchmark's throughput, and the formatted parse's beside its baseline.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            auto found = run.counters.find("bytes_per_second");
            if (found != run.counters.end()) {
                m_rates[run.benchmark_name()] = found->second.value;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, rate] : m_rates) {
            std::printf("%-28s %8.1f MB/s\n", name.c_str(), rate / 1e6);
        }
        const double text = rate("BM_ParseFirmwareWithText");
        const double plain = rate("BM_ParseFirmware");
        if (text > 0 && plain > 0) {
            std::printf("formatted / unformatted parse of the same stream: %.3f\n", text / plain);
        }
    }

private:
    // The median of repetitions when there are some, else the single run's rate; 0 if absent.
    double rate(const std::string& name) const {
        for (const std::string& key : {name + "_median", name}) {
            auto found = m_rates.find(key);
            if (found != m_rates.end()) {
                return found->second;
            }
        }
        return 0;
    }

    std::map<std::string, double> m_rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
