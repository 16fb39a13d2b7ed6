/*
 * Decodes the first image of an .ico file into straight-alpha pixels and a premultiplied cairo
 * surface, and draws or clones it. LoadFromBytes checks the directory and image header, reads the
 * palette, the colour rows and the mask, and replaces FPixels, FSurface and the size only after
 * every check and the surface creation succeed, so a failed load leaves the icon as it was. Clone
 * shares the surface by reference count, and the destructor drops this icon's reference.
 */
#include "gui/graphics/icon.h"

#include <cairo.h>

#include <cstring>
#include <string>

#include "gui/graphics/canvas.h"

namespace {

// Every parse failure ends here, so each message names the icon format before the reason.
[[noreturn]] void Fail(const std::string& why) { throw EInvalidGraphic("Invalid icon: " + why); }

// Icons larger than this are not icons.
constexpr int kMaxSide = 1024;

// Little-endian reads; callers first prove with has that the bytes lie inside the data.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Converts straight alpha to the premultiplied form cairo's ARGB32 needs, rounding to nearest:
// colour 200 at alpha 128 gives (200*128+127)/255 = 100. Rows are written at cairo's stride, which
// may be wider than w*4.
cairo_surface_t* PremultipliedSurface(const std::vector<std::uint32_t>& pixels, int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw EOutOfResources("Out of memory for an icon");
  }
  // Flush before writing the data directly and mark it dirty afterwards, so cairo sees the new
  // pixels.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = pixels[static_cast<std::size_t>(y) * w + x];
      const std::uint32_t a = v >> 24;
      auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (mul((v >> 16) & 0xFF) << 16) | (mul((v >> 8) & 0xFF) << 8) | mul(v & 0xFF);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

TIcon::TIcon() = default;

TIcon::~TIcon() {
  if (FSurface != nullptr) cairo_surface_destroy(FSurface);
}

void TIcon::LoadFromBytes(std::span<const std::uint8_t> data) {
  const std::size_t n = data.size();
  // Tests that count bytes starting at at fit in the data, written as count <= n - at so the sum
  // cannot overflow.
  auto has = [n](std::uint64_t at, std::uint64_t count) { return at <= n && count <= n - at; };
  if (!has(0, 6)) Fail("directory is truncated");
  const std::uint8_t* d = data.data();
  // A directory starts with a reserved 0 and type 1, then the image count.
  if (U16(d) != 0 || U16(d + 2) != 1) Fail("not an icon file");
  if (U16(d + 4) == 0) Fail("the file holds no image");
  // Only the first 16-byte entry is read; its bytes 8 and 12 hold the image's size and offset in
  // the file.
  if (!has(6, 16)) Fail("directory entry is truncated");
  const std::uint32_t size = U32(d + 6 + 8);
  const std::uint32_t offset = U32(d + 6 + 12);
  if (!has(offset, size)) Fail("image lies outside the file");
  const std::uint8_t* img = d + offset;
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(img, kPng, 8) == 0) Fail("PNG-compressed images are not supported");
  if (size < 40) Fail("image header is truncated");
  const std::uint32_t headerSize = U32(img);
  // The palette starts right after the header, so its size must lie within the image.
  if (headerSize < 40 || headerSize > size) Fail("image header size " + std::to_string(headerSize) + " is invalid");
  const auto width = static_cast<std::int32_t>(U32(img + 4));
  const auto doubleHeight = static_cast<std::int32_t>(U32(img + 8));
  const std::uint16_t bitCount = U16(img + 14);
  const std::uint32_t compression = U32(img + 16);
  const std::uint32_t colorsUsed = U32(img + 32);
  // The height covers the colour image and the mask below it.
  if (width <= 0 || width > kMaxSide || doubleHeight <= 0 || doubleHeight > 2 * kMaxSide || doubleHeight % 2)
    Fail("image size " + std::to_string(width) + " x " + std::to_string(doubleHeight) + " is invalid");
  // A 32x32 icon stores 64 here, giving 32 rows.
  const int height = doubleHeight / 2;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    Fail("unsupported bit count " + std::to_string(bitCount));
  if (compression != 0) Fail("compressed images are not supported");

  std::uint64_t at = headerSize;
  std::vector<std::uint32_t> palette;
  if (bitCount <= 8) {
    // Zero colours used means the full table: 4 bits give 16 entries, each 4 bytes in blue, green,
    // red order.
    const std::uint32_t maxColors = 1u << bitCount;
    if (colorsUsed > maxColors) Fail("palette is too large");
    const std::uint32_t colors = colorsUsed ? colorsUsed : maxColors;
    if (!has(offset + at, colors * 4ull) || at + colors * 4ull > size) Fail("palette is truncated");
    for (std::uint32_t i = 0; i < colors; ++i) {
      const std::uint8_t* q = img + at + i * 4;
      palette.push_back((static_cast<std::uint32_t>(q[2]) << 16) | (static_cast<std::uint32_t>(q[1]) << 8) | q[0]);
    }
    at += colors * 4ull;
  }
  // Rows are padded to 4 bytes: a 20-pixel 4-bit row takes 80 bits, rounded up to 96, so 12 bytes;
  // its 1-bit mask row takes 4.
  const std::uint64_t xorStride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
  const std::uint64_t andStride = ((static_cast<std::uint64_t>(width) + 31) / 32) * 4;
  const std::uint64_t xorAt = at;
  const std::uint64_t andAt = xorAt + xorStride * height;
  // The colour rows must lie wholly inside the image.
  if (andAt > size) Fail("image data is truncated");
  // A 32-bit image may come without its mask; every other kind needs it.
  const bool hasMask = andAt + andStride * height <= size;
  if (!hasMask && bitCount != 32) Fail("transparency mask is truncated");

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom-up, so output row y reads stored row height-1-y.
    const std::uint8_t* src = img + xorAt + xorStride * static_cast<std::uint64_t>(height - 1 - y);
    std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = 0;
      unsigned index = 0;
      switch (bitCount) {
        // The leftmost pixel is in the high bit for 1 bit per pixel and in the high nibble for 4.
        case 1: index = (src[x >> 3] >> (7 - (x & 7))) & 1u; break;
        case 4: index = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu; break;
        case 8: index = src[x]; break;
        case 24:
          v = 0xFF000000u | (static_cast<std::uint32_t>(src[x * 3 + 2]) << 16) |
              (static_cast<std::uint32_t>(src[x * 3 + 1]) << 8) | src[x * 3];
          break;
        case 32:
          v = U32(src + x * 4);
          // Any nonzero alpha means the image carries its own transparency and its mask is
          // ignored.
          if (v >> 24) anyAlpha = true;
          break;
      }
      // An index past the palette's end gives black; all palette colours start opaque until the
      // mask is applied.
      if (bitCount <= 8) v = 0xFF000000u | (index < palette.size() ? palette[index] : 0u);
      out[x] = v;
    }
  }
  // Old 32-bit icons leave alpha at zero and use the mask like the others.
  const bool useMask = bitCount != 32 || (!anyAlpha && hasMask);
  // Without alpha and without a mask there is nothing to mark transparent, so every pixel is made
  // opaque.
  if (bitCount == 32 && !anyAlpha && !hasMask) {
    for (auto& v : pixels) v |= 0xFF000000u;
  }
  if (useMask) {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* mask = img + andAt + andStride * static_cast<std::uint64_t>(height - 1 - y);
      std::uint32_t* out = pixels.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        // A set mask bit clears alpha but keeps the colour; a clear bit makes the pixel opaque.
        const bool transparent = (mask[x >> 3] >> (7 - (x & 7))) & 1u;
        out[x] = transparent ? (out[x] & 0x00FFFFFFu) : (out[x] | 0xFF000000u);
      }
    }
  }

  // Built before any member changes, so a failure here also leaves the icon as it was.
  cairo_surface_t* surface = PremultipliedSurface(pixels, width, height);
  if (FSurface != nullptr) cairo_surface_destroy(FSurface);
  FSurface = surface;
  FPixels = std::move(pixels);
  FWidth = width;
  FHeight = height;
  Changed();
}

void TIcon::Draw(TCanvas& canvas, const TRect& dest) const {
  // Draws nothing until an image has been loaded.
  if (FSurface == nullptr) return;
  canvas.PaintSurface(FSurface, {0, 0, FWidth, FHeight}, dest, true);
}

std::unique_ptr<TGraphic> TIcon::Clone() const {
  auto copy = std::make_unique<TIcon>();
  copy->FWidth = FWidth;
  copy->FHeight = FHeight;
  copy->FPixels = FPixels;
  // The copy shares this surface by reference count, and each icon's destructor drops only its own
  // reference.
  if (FSurface != nullptr) copy->FSurface = cairo_surface_reference(FSurface);
  copy->CopyBaseFrom(*this);
  return copy;
}
