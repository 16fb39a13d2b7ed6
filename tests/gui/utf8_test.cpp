// The library's one set of UTF-8 helpers: encoding, safe decoding of bytes
// that may be no UTF-8, and the Latin-1 reading of older texts.

#include "gui/core/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "gui/graphics/font.h"

namespace {

std::vector<char32_t> DecodeAll(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) out.push_back(DecodeUtf8(s, i));
  return out;
}

TEST(Utf8Test, EncodesScalarsAndReplacesTheRest) {
  struct Case {
    char32_t Code;
    std::string Utf8;
  };
  const Case cases[] = {
      {U'A', "A"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      // No surrogate and nothing past U+10FFFF may reach a text.
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeUtf8(c.Code), c.Utf8) << std::hex << static_cast<unsigned>(c.Code);
    if (IsUnicodeScalar(c.Code)) {
      EXPECT_EQ(DecodeAll(c.Utf8), std::vector<char32_t>{c.Code});
    }
  }
}

TEST(Utf8Test, DecodingNeverReadsPastTheTextAndResumesAfterABadByte) {
  struct Case {
    const char* What;
    std::string Bytes;
    std::vector<char32_t> Codes;
  };
  const Case cases[] = {
      {"ASCII and NUL", std::string("a\0b", 3), {U'a', 0, U'b'}},
      {"mixed lengths", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {U'a', 0xE9, 0x20AC, 0x1F600}},
      {"cut off at the end", "a\xE2\x82", {U'a', 0xFFFD, 0xFFFD}},
      {"lead before ASCII", "\xC3" "a", {0xFFFD, U'a'}},
      {"lone continuation", "\x80\xBF", {0xFFFD, 0xFFFD}},
      {"overlong", "\xC0\x80\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"no lead byte", "\xF8\xFF", {0xFFFD, 0xFFFD}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAll(c.Bytes), c.Codes) << c.What;
    bool valid = std::find(c.Codes.begin(), c.Codes.end(), char32_t{0xFFFD}) == c.Codes.end();
    EXPECT_EQ(IsValidUtf8(c.Bytes), valid) << c.What;
  }
}

TEST(Utf8Test, TextThatIsNoUtf8IsReadAsLatin1Throughout) {
  EXPECT_EQ(Utf8OrLatin1("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(Utf8OrLatin1("caf\xE9"), "caf\xC3\xA9");
  // One bad byte makes the whole text Latin-1: its UTF-8 look-alikes too.
  EXPECT_EQ(Utf8OrLatin1("\xC3\xA9\xE9"), "\xC3\x83\xC2\xA9\xC3\xA9");
  EXPECT_EQ(Utf8OrLatin1(""), "");
  EXPECT_TRUE(IsValidUtf8(Utf8OrLatin1("\x80\xFF\xED\xA0\x80")));
}

TEST(Utf8Test, TheLastCharacterStartsAfterItsContinuationBytes) {
  EXPECT_EQ(Utf8LastCharStart(""), 0u);
  EXPECT_EQ(Utf8LastCharStart("ab"), 1u);
  EXPECT_EQ(Utf8LastCharStart("a\xC3\xA9"), 1u);
  EXPECT_EQ(Utf8LastCharStart("a\xF0\x9F\x98\x80"), 1u);
  EXPECT_EQ(Utf8LastCharStart("\x80\x80"), 0u);
}

TEST(Utf8Test, AWindows1252ByteReadsAsItsCharacter) {
  EXPECT_EQ(Cp1252ToUtf8(0x41), "A");
  EXPECT_EQ(Cp1252ToUtf8(0x80), "\xE2\x82\xAC");
  EXPECT_EQ(Cp1252ToUtf8(0x81), "\xEF\xBF\xBD");
  EXPECT_EQ(Cp1252ToUtf8(0xE9), "\xC3\xA9");
}

// A Latin-1 caption is made UTF-8 before its "&" marks are read, and they are
// read once: "&&" stays one "&" and no character after it is underlined away.
TEST(Utf8Test, PrefixMarksInLatin1TextAreReadOnce) {
  TFont f;
  TTextFormat prefix;
  prefix.Prefix = true;
  EXPECT_EQ(f.TextExtent("A&&B\xE9", prefix).X, f.TextExtent("A&B\xC3\xA9").X);
  EXPECT_EQ(f.TextExtent("&Caf\xE9", prefix).X, f.TextExtent("Caf\xC3\xA9").X);
}

}  // namespace
