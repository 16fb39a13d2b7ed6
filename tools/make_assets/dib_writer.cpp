/*
 * Builds Windows bitmap containers in memory as little-endian byte vectors. encode_grey_bmp writes
 * a file header, a 40-byte info header, a 256-entry grey palette and bottom-up 8-bit rows.
 * encode_ico_4bit writes a one-image icon directory followed by a 4-bit XOR bitmap and a 1-bit AND
 * mask. Both encoders first check the pixel count against width times height and throw
 * std::invalid_argument on a mismatch, then share info_header and row_bytes.
 */
#include "dib_writer.h"

#include <stdexcept>

namespace assets {
namespace {

// Writes the low byte first; le32 writes the low half first through le16, so 0x12345678 comes out
// as 78 56 34 12.
void le16(std::vector<std::uint8_t>& o, std::uint32_t v) {
    o.push_back(std::uint8_t(v));
    o.push_back(std::uint8_t(v >> 8));
}
void le32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    le16(o, v & 0xFFFF);
    le16(o, v >> 16);
}

// BITMAPINFOHEADER (40 bytes), uncompressed.
void info_header(std::vector<std::uint8_t>& o, int width, int height, int bitCount, std::uint32_t imageSize,
                 std::uint32_t colours) {
    le32(o, 40);
    le32(o, std::uint32_t(width));
    le32(o, std::uint32_t(height));
    le16(o, 1);  // planes
    le16(o, std::uint32_t(bitCount));
    le32(o, 0);  // BI_RGB
    le32(o, imageSize);
    le32(o, 0);  // horizontal resolution: unspecified
    le32(o, 0);  // vertical resolution
    le32(o, colours);
    le32(o, 0);  // all colours important
}

// Rows are padded to whole 32-bit words: width 10 at 4 bits is 40 bits, and (40 + 31) / 32 * 4
// gives 8 bytes.
std::size_t row_bytes(int width, int bitCount) { return std::size_t((width * bitCount + 31) / 32 * 4); }

}  // namespace

const std::array<std::array<std::uint8_t, 3>, 16> kStandardPalette16 = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

std::vector<std::uint8_t> encode_grey_bmp(int width, int height, const std::vector<std::uint8_t>& grey) {
    if (width <= 0 || height <= 0 || grey.size() != std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("grey bitmap: size does not match the pixels");
    const std::size_t stride = row_bytes(width, 8);
    const std::uint32_t imageSize = std::uint32_t(stride * std::size_t(height));
    // Pixels start after the 14-byte file header, the 40-byte info header and 256 four-byte
    // palette entries, at byte 1078.
    const std::uint32_t offBits = 14 + 40 + 256 * 4;
    std::vector<std::uint8_t> o;
    o.reserve(offBits + imageSize);
    // BITMAPFILEHEADER
    o.push_back('B');
    o.push_back('M');
    le32(o, offBits + imageSize);
    le32(o, 0);
    le32(o, offBits);
    info_header(o, width, height, 8, imageSize, 256);
    for (int i = 0; i < 256; ++i) {
        o.push_back(std::uint8_t(i));  // blue
        o.push_back(std::uint8_t(i));  // green
        o.push_back(std::uint8_t(i));  // red
        o.push_back(0);
    }
    // Rows are stored bottom-up, so the last input row is written first, and each row is
    // zero-padded out to the stride.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = grey.data() + std::size_t(y) * std::size_t(width);
        o.insert(o.end(), row, row + width);
        o.insert(o.end(), stride - std::size_t(width), 0);
    }
    return o;
}

std::vector<std::uint8_t> encode_ico_4bit(int width, int height, const std::vector<std::uint8_t>& indices,
                                          const std::vector<std::uint8_t>& transparent) {
    const std::size_t n = std::size_t(width) * std::size_t(height);
    // One byte in the directory entry holds each dimension, hence the limit of 255.
    if (width <= 0 || height <= 0 || width > 255 || height > 255 || width % 8 != 0 || indices.size() != n ||
        transparent.size() != n)
        throw std::invalid_argument("icon: unsupported size or pixel count");
    const std::size_t xorStride = row_bytes(width, 4);
    const std::size_t andStride = row_bytes(width, 1);
    const std::uint32_t imageSize = std::uint32_t((xorStride + andStride) * std::size_t(height));
    // For 32 x 32 the XOR stride is 16 and the AND stride 4, so imageSize is 640 and resourceSize
    // is 40 + 64 + 640 = 744.
    const std::uint32_t resourceSize = 40 + 16 * 4 + imageSize;

    std::vector<std::uint8_t> o;
    // ICONDIR
    le16(o, 0);
    le16(o, 1);  // icon
    le16(o, 1);  // one image
    // ICONDIRENTRY
    o.push_back(std::uint8_t(width));
    o.push_back(std::uint8_t(height));
    o.push_back(16);  // colours
    o.push_back(0);
    le16(o, 1);  // planes
    le16(o, 4);  // bits per pixel
    le32(o, resourceSize);
    // The image data begins right after the 6-byte ICONDIR and the single 16-byte entry.
    le32(o, 6 + 16);
    // The image: its header states twice the height, XOR bitmap plus AND mask.
    info_header(o, width, height * 2, 4, imageSize, 0);
    // Palette entries are stored as blue, green, red and a zero byte, so c[2] goes first.
    for (const auto& c : kStandardPalette16) {
        o.push_back(c[2]);
        o.push_back(c[1]);
        o.push_back(c[0]);
        o.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(xorStride, 0);
        for (int x = 0; x < width; ++x) {
            std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            // A transparent pixel is black in the XOR bitmap so it leaves the screen unchanged.
            std::uint8_t idx = transparent[i] ? 0 : std::uint8_t(indices[i] & 15);
            // Two pixels share a byte with even x in the high nibble: indices 5 at x 0 and 3 at x
            // 1 give 0x53.
            row[std::size_t(x / 2)] |= std::uint8_t((x % 2 == 0) ? idx << 4 : idx);
        }
        o.insert(o.end(), row.begin(), row.end());
    }
    // A set mask bit marks a transparent pixel, with the leftmost pixel of each group of eight in
    // the top bit.
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(andStride, 0);
        for (int x = 0; x < width; ++x)
            if (transparent[std::size_t(y) * std::size_t(width) + std::size_t(x)])
                row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        o.insert(o.end(), row.begin(), row.end());
    }
    return o;
}

}  // namespace assets
