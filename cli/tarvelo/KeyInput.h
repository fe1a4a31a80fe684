#pragma once
// WEP keys on the command line come from a file or from standard input ("-"), never from the
// arguments, where other users could read them.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/SecretMemory.h"

namespace cli {

struct KeyInput {
    ~KeyInput() { platform::wipeSecret(digits); }

    int index = 0;       // 0 to 3: the security page's "Key1:" to "Key4:"
    std::string digits;  // as read, white space removed
    int lengthCode = 0;  // 0 = 64 bits (10 digits), 1 = 128 bits (26 digits)
};

// The bytes of a file holding a key or a passphrase (`what`), or of standard input for "-", up
// to a size no such file exceeds; a usage error naming `what` when it cannot be read or is
// larger. The caller wipes it.
std::string readSecretFile(const std::string& file, FILE* in, const std::string& what);

// The passphrase of --passphrase-file FILE ("-": standard input, read without echo from a
// terminal after a prompt on standard error), without one line end. Not checked here.
std::string readPassphraseOption(const std::string& file, FILE* in);

// The key of --key-index N (1 to 4) and --wep-key-file FILE. Throws UsageError when only one of
// the two is given or the file cannot be read; `complete` is false when a key is given whose text
// is not 10 or 26 hexadecimal digits.
std::optional<KeyInput> readKeyOptions(const std::optional<int>& keyIndex,
                                       const std::optional<std::string>& keyFile, FILE* in,
                                       bool& complete);

}  // namespace cli
