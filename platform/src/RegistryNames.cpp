/*
 * Compares registry names without regard to the case of ASCII letters, for equality, ordering and
 * prefix tests. All three fold through foldCase, so names that compare equal are also equivalent
 * in the ordering.
 */
#include "platform/RegistryNames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// Bytes outside A to Z stay as they are, so accented letters in UTF-8 keep their case.
char foldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool foldedCharsEqual(char left, char right) {
    return foldCase(left) == foldCase(right);
}

}  // namespace

bool registryNamesEqual(std::string_view left, std::string_view right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), foldedCharsEqual);
}

bool RegistryNameLess::operator()(std::string_view left, std::string_view right) const {
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](char a, char b) {
                                            // Compared as unsigned, so bytes from 0x80 up sort
                                            // after ASCII even where char is signed.
                                            return static_cast<unsigned char>(foldCase(a)) <
                                                   static_cast<unsigned char>(foldCase(b));
                                        });
}

bool registryNameStartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           registryNamesEqual(text.substr(0, prefix.size()), prefix);
}

}  // namespace platform
