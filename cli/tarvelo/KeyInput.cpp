#include "KeyInput.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include <termios.h>
#include <unistd.h>

#include "CliArgs.h"
#include "ProfileEditCheck.h"
#include "platform/SecretMemory.h"

namespace cli {

namespace {

// Far more than any key: a larger file is not a key file.
constexpr size_t kMaxKeyFileBytes = 4096;
constexpr size_t kShortKeyDigits = CProfileEditCheck::kShortKeyDigits;
constexpr size_t kLongKeyDigits = CProfileEditCheck::kLongKeyDigits;
constexpr const char* kStandardInput = "-";

}  // namespace

std::string readSecretFile(const std::string& file, FILE* in, const std::string& what) {
    std::string text;
    if (file == kStandardInput) {
        int c = 0;
        while (text.size() <= kMaxKeyFileBytes && (c = std::fgetc(in)) != EOF) {
            text.push_back(static_cast<char>(c));
        }
    } else {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            throw UsageError("cannot read the " + what + " file '" + file + "'");
        }
        // Straight into the string, which its reader wipes: no other copy of the key.
        text.resize(kMaxKeyFileBytes + 1);
        stream.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(stream.gcount()));
    }
    if (text.size() > kMaxKeyFileBytes) {
        throw UsageError("the " + what + " file is too large to hold a " + what);
    }
    return text;
}

namespace {

// Echo off while a terminal types the passphrase; put back as it was.
class EchoOff {
public:
    explicit EchoOff(FILE* in) : m_fd(::fileno(in)) {
        m_active = ::isatty(m_fd) == 1 && ::tcgetattr(m_fd, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(m_fd, TCSAFLUSH, &quiet);
            std::fprintf(stderr, "Passphrase: ");
            std::fflush(stderr);
        }
    }
    ~EchoOff() {
        if (m_active) {
            ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
            std::fprintf(stderr, "\n");
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool active() const { return m_active; }

private:
    int m_fd;
    bool m_active = false;
    termios m_saved{};
};

// A terminal's line ends at the first line end; anything after it is not the passphrase.
std::string readTerminalLine(FILE* in) {
    std::string text;
    int c = 0;
    while (text.size() <= kMaxKeyFileBytes && (c = std::fgetc(in)) != EOF && c != '\n') {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

}  // namespace

std::string readPassphraseOption(const std::string& file, FILE* in) {
    if (file == kStandardInput) {
        EchoOff echo(in);
        if (echo.active()) {
            return readTerminalLine(in);
        }
    }
    std::string text = readSecretFile(file, in, "passphrase");
    // One line end, as an editor or echo leaves it; spaces are part of a passphrase.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    return text;
}

std::optional<KeyInput> readKeyOptions(const std::optional<int>& keyIndex,
                                       const std::optional<std::string>& keyFile, FILE* in,
                                       bool& complete) {
    // No key given leaves the stored keys to the editor's check.
    complete = true;
    if (!keyIndex && !keyFile) {
        return std::nullopt;
    }
    if (!keyIndex || !keyFile) {
        throw UsageError("--key-index and --wep-key-file go together");
    }
    KeyInput key;
    key.index = *keyIndex - 1;
    std::string text = readSecretFile(*keyFile, in, "key");
    key.digits.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(key.digits),
                 [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
    platform::wipeSecret(text);
    const std::string& digits = key.digits;
    key.lengthCode = digits.size() == kLongKeyDigits ? 1 : 0;
    complete = (digits.size() == kShortKeyDigits || digits.size() == kLongKeyDigits) &&
               std::all_of(digits.begin(), digits.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    return key;
}

}  // namespace cli
