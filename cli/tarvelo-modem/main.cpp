// tarvelo-modem: the library's modem debug operations from the command line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModemRequest.h"
#include "cmdline/HelpText.h"
#include "cmdline/NumberParser.h"
#include "cmdline/OptionParser.h"
#include "cmdline/Programs.h"
#include "platform/FileSizeLimit.h"
#include "torvane.h"

namespace {

constexpr const char* kProgram = "tarvelo-modem";
// Zero also covers an answered help or an empty read; the other two codes tell a failed operation
// from a command line that could not be used.
constexpr int kExitOk = 0;
// Covers more than a failed exchange: a request the driver refuses and an output file that cannot
// be written end with this code too.
constexpr int kExitExchangeFailed = 1;
// Also the exit code when an input file cannot be read or is too large, because readInput failures
// are treated like bad arguments.
constexpr int kExitUsage = 2;
constexpr size_t kDumpBytesPerLine = 16;

int usageError(const std::string& message) {
    return cmdline::reportUsageError(stderr, kProgram, message);
}

// Turns a library result into an exit code and prints the reason for a failure. send passes only
// failures here, since it must still look at the driver's status after a success.
int exchangeResult(int result) {
    if (result == MIVO_OK) {
        return kExitOk;
    }
    std::fprintf(stderr, "tarvelo-modem: the exchange with the driver failed (error %d)\n", result);
    // With no connection at index 0 there is no adapter to talk to, so the hint about that follows
    // the bare error number.
    if (mivo_get_connection(0) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", kProgram, cmdline::noAdapterText().c_str());
    }
    return kExitExchangeFailed;
}

// The library's modem exports report a refusal as success with zeroed bytes, so the tool builds
// the same records itself and reads the driver's status from the reply.
int send(OidRequest& request) {
    // Two results are checked in order: first whether the exchange took place, then what the
    // driver answered. The status field means something only once the exchange has succeeded.
    int result = mivo_exec_oid(&request);
    if (result != MIVO_OK) {
        return exchangeResult(result);
    }
    if (request.status != MIVO_STATUS_ACCEPTED) {
        std::fprintf(stderr, "tarvelo-modem: the driver refused the request (status %u)\n",
                     request.status);
        return kExitExchangeFailed;
    }
    return kExitOk;
}

// Reads one word as a number. An index past the end counts as a bad number, and the error is
// printed here, so callers only have to return kExitUsage.
std::optional<uint32_t> numberArgument(const std::vector<std::string>& args, size_t index,
                                       const char* what) {
    auto value = index < args.size() ? cmdline::parseNumber(args[index], 0, UINT32_MAX,
                                                            cmdline::NumberBase::DecimalOrHex)
                                     : std::nullopt;
    if (!value) {
        usageError(std::string(what) + " must be a number from 0 to 0xffffffff (decimal or 0x " +
                   "hexadecimal)");
        return std::nullopt;
    }
    // The range given to the parser ends at UINT32_MAX, so the narrowing loses nothing.
    return static_cast<uint32_t>(*value);
}

// The file's bytes, refused when it cannot be read or holds more than `limit` bytes.
std::optional<std::vector<unsigned char>> readInput(const std::string& path, size_t limit,
                                                    const char* area) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tarvelo-modem: cannot read '%s'\n", path.c_str());
        return std::nullopt;
    }
    std::vector<unsigned char> bytes;
    char byte = 0;
    // Reads at most one byte more than the limit, which is enough to tell a file that is too large
    // without loading it whole. With a limit of 4, a 4-byte file ends at size 4 and passes, while
    // a longer one stops at size 5 and is refused below.
    while (bytes.size() <= limit && in.get(byte)) {
        bytes.push_back(static_cast<unsigned char>(byte));
    }
    if (bytes.size() > limit) {
        std::fprintf(stderr, "tarvelo-modem: '%s' holds more than %zu bytes, the most %s carries\n",
                     path.c_str(), limit, area);
        return std::nullopt;
    }
    return bytes;
}

// Prints 16 bytes a line, each line led by its own address: 20 bytes read from offset 0x10 give a
// full line at 00000010 and four bytes at 00000020. An empty vector prints nothing.
void printHexDump(uint32_t offset, const std::vector<unsigned char>& bytes) {
    for (size_t line = 0; line < bytes.size(); line += kDumpBytesPerLine) {
        std::printf("%08zx:", offset + line);
        for (size_t i = line; i < bytes.size() && i < line + kDumpBytesPerLine; ++i) {
            std::printf(" %02x", bytes[i]);
        }
        std::printf("\n");
    }
}

int peek(const std::vector<std::string>& args, uint8_t space) {
    // The command word is args[0], so one operand makes two words. The same counting holds for the
    // other commands.
    if (args.size() != 2) {
        return usageError("peek takes one register address");
    }
    auto address = numberArgument(args, 1, "ADDR");
    if (!address) {
        return kExitUsage;
    }
    auto request = std::make_unique<OidRequest>();
    modem::buildRegisterRead(*request, space, *address);
    int exit = send(*request);
    if (exit == kExitOk) {
        // The reply arrives in the request object itself, so the value is taken from there, and
        // only after send has accepted it.
        std::printf("0x%08x\n", modem::registerValue(*request));
    }
    return exit;
}

int poke(const std::vector<std::string>& args, uint8_t space) {
    if (args.size() != 3) {
        return usageError("poke takes a register address and a value");
    }
    auto address = numberArgument(args, 1, "ADDR");
    // VALUE is parsed only when ADDR was good, so a line with two bad numbers gets one error
    // message. A null value therefore stands for either failure.
    auto value = address ? numberArgument(args, 2, "VALUE") : std::nullopt;
    if (!value) {
        return kExitUsage;
    }
    auto request = std::make_unique<OidRequest>();
    modem::buildRegisterWrite(*request, space, *address, *value);
    return send(*request);
}

bool writeOutput(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Cleared first, so that an error left by an earlier call is not reported as the reason; if it
    // is still 0 after a failure, the message falls back to "write error".
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what the stream still holds, so a full disk may show only now, and the test
    // must come after it. A failed open is caught by the same test, as the stream stays in its
    // failed state.
    out.close();
    if (!out) {
        // The stream keeps no reason; errno still holds the failed call's.
        int error = errno;
        std::fprintf(stderr, "tarvelo-modem: cannot write '%s': %s\n", path.c_str(),
                     error != 0 ? std::strerror(error) : "write error");
    }
    return static_cast<bool>(out);
}

int eepromRead(const std::vector<std::string>& args, const std::optional<std::string>& outFile) {
    if (args.size() != 3) {
        return usageError("eeprom-read takes OFFSET LENGTH [--out FILE]");
    }
    auto offset = numberArgument(args, 1, "OFFSET");
    auto length = offset ? numberArgument(args, 2, "LENGTH") : std::nullopt;
    if (!length) {
        return kExitUsage;
    }
    // Must precede the request: the copy out of the reply below takes *length bytes, and nothing
    // later limits that count. A length equal to the area passes.
    if (*length > MIVO_MODEM_EEPROM_AREA) {
        return usageError("LENGTH " + std::to_string(*length) + " is above the EEPROM area of " +
                          std::to_string(MIVO_MODEM_EEPROM_AREA) + " bytes");
    }
    auto request = std::make_unique<OidRequest>();
    modem::buildEepromRead(*request, *offset, *length);
    int exit = send(*request);
    if (exit != kExitOk) {
        return exit;
    }
    const uint8_t* read = modem::eepromBytes(*request);
    // Copies the count that was asked for. LENGTH 0 gives an empty vector, which dumps nothing or
    // leaves an empty output file.
    std::vector<unsigned char> bytes(read, read + *length);
    if (outFile) {
        return writeOutput(*outFile, bytes) ? kExitOk : kExitExchangeFailed;
    }
    printHexDump(*offset, bytes);
    return kExitOk;
}

int eepromWrite(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        return usageError("eeprom-write takes OFFSET FILE");
    }
    auto offset = numberArgument(args, 1, "OFFSET");
    if (!offset) {
        return kExitUsage;
    }
    auto bytes = readInput(args[2], MIVO_MODEM_EEPROM_AREA, "an EEPROM write");
    // readInput has already printed the reason, so only the exit code is left to set.
    if (!bytes) {
        return kExitUsage;
    }
    auto request = std::make_unique<OidRequest>();
    modem::buildEepromWrite(*request, bytes->data(), *offset, static_cast<uint32_t>(bytes->size()));
    return send(*request);
}

int message(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return usageError("message takes FILE");
    }
    auto bytes = readInput(args[1], MIVO_MODEM_MESSAGE_AREA, "a modem message");
    if (!bytes) {
        return kExitUsage;
    }
    auto request = std::make_unique<OidRequest>();
    modem::buildMessage(*request, bytes->data(), static_cast<uint32_t>(bytes->size()));
    return send(*request);
}

// One command with its words (the command first) and its options from the table.
int runCommand(const cmdline::ParsedOptions& options) {
    const std::vector<std::string>& args = options.positional();
    const std::string& command = args[0];
    if (command == "peek7") {
        return peek(args, modem::kRegisterSpace7);
    }
    if (command == "peek9") {
        return peek(args, modem::kRegisterSpace9);
    }
    if (command == "poke7") {
        return poke(args, modem::kRegisterSpace7);
    }
    if (command == "poke9") {
        return poke(args, modem::kRegisterSpace9);
    }
    if (command == "eeprom-read") {
        return eepromRead(args, options.value("out"));
    }
    if (command == "eeprom-write") {
        return eepromWrite(args);
    }
    // Any name not matched above runs as message. A command added to the program's table needs its
    // own branch before this line, or it would be sent as a modem message.
    return message(args);
}

// Sorts out the first word before any option is parsed: help is answered directly, a known command
// brings its own options, and a word with a dash is parsed with the program's main options.
int runWords(const std::vector<std::string>& words) {
    const cmdline::ProgramDef& program = cmdline::modemProgram();
    if (words.empty()) {
        return usageError("missing command");
    }
    const std::string& name = words[0];
    if (name == "help") {
        std::fputs(cmdline::helpText(program).c_str(), stdout);
        return kExitOk;
    }
    // Null stands for two cases, a dash word that was not looked up and a name that is not in the
    // table; the next test separates them.
    const cmdline::CommandDef* command =
        name.starts_with("-") ? nullptr : program.findCommand(name);
    if (command == nullptr && !name.starts_with("-")) {
        return usageError("unknown command '" + name + "'");
    }
    try {
        const cmdline::CommandDef& options = command != nullptr ? *command : program.main;
        // The whole word list goes in, command included, which is why runCommand finds the command
        // at positional 0.
        cmdline::ParsedOptions parsed =
            cmdline::parseOptions(words, cmdline::withStandardOptions(options, command == nullptr));
        // A status here means that a standard option has been answered, so the command itself must
        // not run.
        if (auto status = cmdline::answerStandardOptions(parsed, program, command, stdout)) {
            return *status;
        }
        if (command == nullptr) {
            // Only a word with a dash gets here: "-x" names no option.
            return usageError("unknown option '" + name + "'");
        }
        return runCommand(parsed);
    } catch (const cmdline::UsageError& error) {
        // Errors thrown while parsing end in the same report as those found by the commands.
        return usageError(error.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file size limit, `--out` fails with a message instead of killing the tool.
    platform::ignoreFileSizeSignal();
    return runWords(std::vector<std::string>(argv + 1, argv + argc));
}
