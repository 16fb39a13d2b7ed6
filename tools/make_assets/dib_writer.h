// Device-independent bitmap containers: an 8-bit grey .bmp file and a
// single-image 16-colour .ico file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace assets {

// grey: width * height levels, top row first. Written bottom-up with a
// 256-entry palette whose entry i is the grey i, i, i.
std::vector<std::uint8_t> encode_grey_bmp(int width, int height, const std::vector<std::uint8_t>& grey);

// The sixteen colours of the standard 4-bit palette, as red, green, blue.
extern const std::array<std::array<std::uint8_t, 3>, 16> kStandardPalette16;

// indices: 0..15 into kStandardPalette16, top row first; transparent: 1 where
// the icon shows what lies behind it (the AND mask). Width and height at most
// 255 and width a multiple of 8.
std::vector<std::uint8_t> encode_ico_4bit(int width, int height, const std::vector<std::uint8_t>& indices,
                                          const std::vector<std::uint8_t>& transparent);

}  // namespace assets
