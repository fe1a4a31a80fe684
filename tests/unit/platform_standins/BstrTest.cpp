// Automation strings: the length prefix and the UTF-8 conversions both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Bstr.h"

namespace {

// The pointer is to the characters, not to the length prefix ahead of them, so it must go back
// through freeBstr and not through delete.
struct BstrDeleter {
    void operator()(platform::BstrChar* text) const { platform::freeBstr(text); }
};
using BstrPtr = std::unique_ptr<platform::BstrChar, BstrDeleter>;

TEST(Bstr, StoresItsByteLengthBeforeTheCharactersAndANulAfter) {
    const platform::BstrChar text[] = {'a', 'b', 'c'};
    BstrPtr value(platform::allocBstr(text, 3));
    ASSERT_TRUE(value);
    uint32_t byteLength = 0;
    // The prefix counts bytes without the closing NUL: three characters of two bytes give 6. It is
    // copied out with memcpy, which needs no uint32_t object at that address.
    std::memcpy(&byteLength, reinterpret_cast<const uint8_t*>(value.get()) - 4, 4);
    EXPECT_EQ(byteLength, 6u);
    EXPECT_EQ(platform::bstrLength(value.get()), 3u);
    EXPECT_EQ(value.get()[3], 0);
    EXPECT_EQ(platform::bstrLength(nullptr), 0u);
    platform::freeBstr(nullptr);
}

TEST(Bstr, ConvertsUtf8BothWays) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"", u""},
        {"[MAC] ok", u"[MAC] ok"},
        {"caf\xC3\xA9", u"caf\u00e9"},
        {"\xE2\x82\xAC", u"\u20ac"},
        {"\xF0\x9F\x93\xB6", u"\U0001F4F6"},
    };
    for (const auto& [utf8, utf16] : cases) {
        BstrPtr value(platform::bstrFromAnsi(utf8));
        ASSERT_TRUE(value);
        // The length is in UTF-16 units, not characters: U+1F4F6 is four bytes in UTF-8 and a
        // surrogate pair, length 2, here.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value.get()),
                                 platform::bstrLength(value.get())),
                  utf16)
            << utf8;
        EXPECT_EQ(platform::ansiFromBstr(value.get()), utf8);
    }
}

// In these rows each byte of a bad sequence gets its own replacement: the surrogate ED A0 80 gives
// three, not one.
TEST(Bstr, MalformedInputBecomesReplacementCharacters) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"a\xFF"
         "b",
         u"a\ufffdb"},
        {"\xC3", u"\ufffd"},
        {"\xC0\xAF", u"\ufffd\ufffd"},
        {"\xED\xA0\x80", u"\ufffd\ufffd\ufffd"},
        {"\xF4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
    };
    for (const auto& [utf8, utf16] : cases) {
        BstrPtr value(platform::bstrFromAnsi(utf8));
        ASSERT_TRUE(value);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(value.get()),
                                 platform::bstrLength(value.get())),
                  utf16);
    }
    // A high surrogate without its low half and a low one without its high half are each replaced
    // by U+FFFD, EF BF BD in UTF-8; the x between them survives.
    const platform::BstrChar lone[] = {0xD800, 'x', 0xDC00};
    BstrPtr value(platform::allocBstr(lone, 3));
    EXPECT_EQ(platform::ansiFromBstr(value.get()), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}

}  // namespace
