/*
 * Turns the console's argument list into a checked ConsoleOptions or a single error text, and
 * holds the token and address checks applied before serving. Parsing opens no file: a token file
 * is only named in the options, and readTokenFile reads it in a later step. Tokens from the
 * command line and from a file pass the same isUsableToken test.
 */
#include "ConsoleOptions.h"

#include <arpa/inet.h>
#include <fstream>

#include "cmdline/NumberParser.h"
#include "cmdline/OptionParser.h"

namespace {

constexpr int kMaxPort = 65535;
constexpr size_t kMaxTokenFileBytes = 4096;
constexpr uint32_t kLoopbackNet = 0x7F000000;
constexpr uint32_t kLoopbackMask = 0xFF000000;

bool parseListen(const std::string& text, ConsoleOptions& options) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string address = text.substr(0, colon);
    std::string port = text.substr(colon + 1);
    in_addr converted{};
    auto portNumber = cmdline::parseNumber(port, 0, kMaxPort);
    if (inet_pton(AF_INET, address.c_str(), &converted) != 1 || !portNumber) {
        return false;
    }
    options.listenAddress = address;
    options.listenPort = static_cast<int>(*portNumber);
    return true;
}

}  // namespace

bool isUsableToken(const std::string& token) {
    if (token.empty()) {
        return false;
    }
    // The bytes must be unsigned: as signed chars, those from 0x80 up would be negative, fall
    // below 0x20, and make UTF-8 tokens unusable.
    for (unsigned char c : token) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

ConsoleOptionsResult parseConsoleOptions(const std::vector<std::string>& arguments) {
    ConsoleOptions options;
    cmdline::ParsedOptions parsed;
    try {
        parsed = cmdline::parseOptions(
            arguments, cmdline::withStandardOptions(cmdline::consoleProgram().main, true));
    } catch (const cmdline::UsageError& error) {
        return {std::nullopt, error.what()};
    }
    if (!parsed.positional().empty()) {
        return {std::nullopt, "unexpected argument '" + parsed.positional().front() + "'"};
    }
    options.showHelp = parsed.has("help");
    options.showVersion = parsed.has("version");
    if (auto listen = parsed.value("listen"); listen && !parseListen(*listen, options)) {
        return {std::nullopt, "--listen takes a dotted IPv4 address and a port: " + *listen};
    }
    if (auto token = parsed.value("token")) {
        if (!isUsableToken(*token)) {
            return {std::nullopt, "--token must be a non-empty text without control characters"};
        }
        options.token = *token;
    }
    options.tokenFile = parsed.value("token-file");
    if (options.token && options.tokenFile) {
        return {std::nullopt, "give --token or --token-file, not both"};
    }
    return {options, ""};
}

std::optional<std::string> readTokenFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the token file " + path;
        return std::nullopt;
    }
    std::string content(kMaxTokenFileBytes, '\0');
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(file.gcount()));
    size_t lineEnd = content.find('\n');
    // A full buffer without a line end may hold only part of the line, so it is refused rather
    // than cut. A token of 4095 bytes plus its line end still fits.
    if (lineEnd == std::string::npos && content.size() == kMaxTokenFileBytes) {
        error = "the token in " + path + " is too long";
        return std::nullopt;
    }
    // Without a line end, lineEnd is npos and substr takes the whole content. "abc\r\nxyz" gives
    // "abc".
    std::string token = content.substr(0, lineEnd);
    if (!token.empty() && token.back() == '\r') {
        token.pop_back();
    }
    if (!isUsableToken(token)) {
        error =
            "the first line of " + path + " must be a non-empty token without control characters";
        return std::nullopt;
    }
    return token;
}

bool isLoopbackAddress(const std::string& dottedAddress) {
    in_addr converted{};
    if (inet_pton(AF_INET, dottedAddress.c_str(), &converted) != 1) {
        return false;
    }
    return (ntohl(converted.s_addr) & kLoopbackMask) == kLoopbackNet;
}
