// Encodes an RGB picture as the progressive JPEG the board image control
// decodes: JFIF 1.1 at 72 dots per inch, full-resolution chroma, and an
// embedded colour profile.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

struct RgbImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3, top row first
};

std::vector<std::uint8_t> encode_progressive_jpeg(const RgbImage& image, int quality,
                                                  const std::vector<std::uint8_t>& iccProfile);

// Encodes at the quality (1..100) whose file size lies closest to targetBytes.
std::vector<std::uint8_t> encode_jpeg_near_size(const RgbImage& image, std::size_t targetBytes,
                                                const std::vector<std::uint8_t>& iccProfile,
                                                int* chosenQuality = nullptr);

}  // namespace assets
