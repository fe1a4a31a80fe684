#include "KeyInput.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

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

std::string readAll(const std::string& file, FILE* in) {
    std::string text;
    if (file == kStandardInput) {
        int c = 0;
        while (text.size() <= kMaxKeyFileBytes && (c = std::fgetc(in)) != EOF) {
            text.push_back(static_cast<char>(c));
        }
    } else {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            throw UsageError("cannot read the key file '" + file + "'");
        }
        // Straight into the string, which its reader wipes: no other copy of the key.
        text.resize(kMaxKeyFileBytes + 1);
        stream.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(stream.gcount()));
    }
    if (text.size() > kMaxKeyFileBytes) {
        throw UsageError("the key file is too large to hold a key");
    }
    return text;
}

}  // namespace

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
    std::string text = readAll(*keyFile, in);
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
