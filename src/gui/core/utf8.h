#pragma once
// UTF-8 for the library's texts: encoding a code point, reading the next one
// without trusting the bytes, and turning text that is not UTF-8 into UTF-8.
// Older texts of this program are Latin-1; rich-text documents spell their
// 8-bit characters in Windows-1252.

#include <cstddef>
#include <string>
#include <string_view>

// Whether c is a Unicode scalar value: at most U+10FFFF and no surrogate.
constexpr bool IsUnicodeScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The UTF-8 form of a code point; one that is no scalar value becomes U+FFFD.
std::string EncodeUtf8(char32_t c);

// How many bytes the sequence that Lead begins claims: 2 to 4 for a lead byte,
// 1 for anything else (an ASCII byte, a continuation byte, an invalid byte),
// so that stepping by it always moves on.
std::size_t Utf8LeadLength(unsigned char Lead);

// The length of the well-formed multi-byte sequence at s[i], or 0 (an ASCII
// byte, a cut-off or overlong sequence, a surrogate, more than U+10FFFF).
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i);

// Reads the code point at s[i] and moves i past it; i must be below s.size().
// A byte that begins no well-formed sequence reads as U+FFFD and is passed
// over alone, so that the bytes after it are read again from their start.
char32_t DecodeUtf8(std::string_view s, std::size_t& i);

// Whether s is well-formed UTF-8 throughout.
bool IsValidUtf8(std::string_view s);

// Where the last character of s begins (0 for an empty s): back over the
// continuation bytes that end it.
std::size_t Utf8LastCharStart(std::string_view s);

// s itself when it is UTF-8; otherwise every byte of it as a Latin-1
// character, so that text from before UTF-8 shows as it was meant.
std::string Utf8OrLatin1(std::string_view s);

// The UTF-8 form of a Windows-1252 byte (0x80..0x9F as that code page assigns
// them; its five unassigned bytes as U+FFFD).
std::string Cp1252ToUtf8(unsigned char Byte);
