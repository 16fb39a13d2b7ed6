/*
 * Converts between code points and UTF-8 bytes. EncodeUtf8 writes one code point, and
 * Utf8SequenceAt checks one multi-byte sequence. DecodeUtf8 and IsValidUtf8 step through text
 * using that check, and handle ASCII bytes themselves because the check answers 0 for them.
 * Utf8OrLatin1 and Cp1252ToUtf8 bring 8-bit text into UTF-8 through the same encoder.
 */
#include "gui/core/utf8.h"

#include <array>

std::string EncodeUtf8(char32_t c) {
  if (!IsUnicodeScalar(c)) c = 0xFFFD;
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Two bytes carry 11 bits: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

std::size_t Utf8LeadLength(unsigned char Lead) {
  // Looser than Utf8SequenceAt: 0xC0, 0xC1 and 0xF5..0xF7 count as leads here by their bit pattern
  // alone.
  if ((Lead & 0xE0) == 0xC0) return 2;
  if ((Lead & 0xF0) == 0xE0) return 3;
  if ((Lead & 0xF8) == 0xF0) return 4;
  return 1;
}

std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = b(i);
  std::size_t n;
  char32_t c;
  // 0xC0 and 0xC1 are left out because every 2-byte sequence they begin is overlong, so only the
  // 3- and 4-byte forms need the overlong check after the loop.
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    c = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of s counts as ill-formed instead of being read past the end.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  // No overlong forms, no surrogates, nothing above U+10FFFF.
  if ((n == 3 && c < 0x800) || (n == 4 && c < 0x10000) || !IsUnicodeScalar(c)) return 0;
  return n;
}

char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  auto lead = static_cast<unsigned char>(s[i]);
  // ASCII is taken here because Utf8SequenceAt answers 0 for it, which would otherwise read as
  // U+FFFD.
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t n = Utf8SequenceAt(s, i);
  if (n == 0) {
    ++i;
    return 0xFFFD;
  }
  // The sequence is already checked, so the lead's payload bits are masked by its length: 0x7F >>
  // 2 = 0x1F, >> 3 = 0x0F, >> 4 = 0x07.
  char32_t c = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return c;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = Utf8SequenceAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t Utf8LastCharStart(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  // For "aé" (61 C3 A9) the walk stops at C3 and gives 1; a string made only of continuation bytes
  // gives 0.
  return i;
}

std::string Utf8OrLatin1(std::string_view s) {
  if (IsValidUtf8(s)) return std::string(s);
  std::string out;
  // Each byte becomes at most two: 0xE9 turns into C3 A9.
  out.reserve(s.size() * 2);
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string Cp1252ToUtf8(unsigned char Byte) {
  // 0x80..0x9F; 0 marks the bytes the code page leaves unassigned.
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (Byte >= 0x80 && Byte <= 0x9F) {
    char16_t c = kHigh[Byte - 0x80];
    return EncodeUtf8(c == 0 ? 0xFFFD : c);
  }
  // Below 0x80 and from 0xA0 up, the code page matches Latin-1, so the byte is its own code point.
  return EncodeUtf8(Byte);
}
