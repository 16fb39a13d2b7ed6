/*
 * Holds a picture as a cairo image surface of 32-bit RGB pixels, whatever pixel format it reports,
 * and decodes Windows bitmap files into such surfaces. Sizes are checked before memory is taken,
 * and a new surface is filled at once, with white or with copied or decoded pixels. ReplaceSurface
 * is where a surface changes hands, rebinding the lazily made canvas before the old surface is
 * freed. Code that touches pixel memory directly flushes cairo's pending drawing before reading
 * and marks the surface dirty after writing.
 */
#include "gui/graphics/bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "gui/graphics/canvas.h"
#include "gui/platform/memory.h"

namespace {

// Larger sizes are refused before any memory is taken: cairo's own limit per
// side, and 256 MiB of pixels in all.
constexpr int kMaxSide = 32767;
// At 4 bytes a pixel: 8192 x 8192 is exactly the limit, and 8193 x 8192 is refused.
constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

[[noreturn]] void Fail(const std::string& why) { throw EInvalidGraphic("Invalid bitmap: " + why); }

// The product is taken in 64 bits, so even 32767 x 32767 cannot overflow before the comparison;
// zero sides pass, giving an empty bitmap.
void CheckSize(int w, int h) {
  if (w < 0 || h < 0) Fail("negative size");
  if (w > kMaxSide || h > kMaxSide ||
      static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxPixels)
    Fail("size " + std::to_string(w) + " x " + std::to_string(h) + " is too large");
}

cairo_surface_t* NewSurface(int w, int h) {
  // RGB24 keeps each pixel in a 32-bit word with the top byte unused, which is why rows in this
  // file are handled as uint32 words and copied at 4 bytes a pixel.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw EOutOfResources("Out of memory for a bitmap of " + std::to_string(w) + " x " +
                          std::to_string(h));
  }
  // Every caller writes all of it next (white, a copy, a decoded file).
  platform::PrepareForWriting(cairo_image_surface_get_data(s),
                              static_cast<std::size_t>(cairo_image_surface_get_stride(s)) * static_cast<std::size_t>(h));
  return s;
}

void FillWhite(cairo_surface_t* s) {
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const int h = cairo_image_surface_get_height(s);
  if (data != nullptr) std::memset(data, 0xFF, static_cast<std::size_t>(stride) * h);
}

// Little-endian readers over a checked span.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> d) : FData(d) {}
  std::size_t Size() const { return FData.size(); }
  // Written as a subtraction from the size so that a huge offset or count cannot wrap around. The
  // U16, U32 and At reads are unchecked: callers prove the bytes present with Has first.
  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= FData.size() && count <= FData.size() - offset;
  }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(FData[at] | (FData[at + 1] << 8));
  }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(FData[at]) | (static_cast<std::uint32_t>(FData[at + 1]) << 8) |
           (static_cast<std::uint32_t>(FData[at + 2]) << 16) |
           (static_cast<std::uint32_t>(FData[at + 3]) << 24);
  }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  const std::uint8_t* At(std::size_t at) const { return FData.data() + at; }

 private:
  std::span<const std::uint8_t> FData;
};

// One colour channel described by a BI_BITFIELDS mask.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  bool Valid() const { return mask != 0; }
  // Shifts the channel's bits down and rescales 0..max to 0..255 with rounding: for mask 0x7C00
  // (shift 10, max 31), a field of 16 gives (16 * 255 + 15) / 31 = 132, and 31 gives 255.
  std::uint8_t Extract(std::uint32_t v) const {
    // In 64 bits: a channel may be as wide as the whole pixel.
    const std::uint64_t x = (v & mask) >> shift;
    return static_cast<std::uint8_t>((x * 255 + max / 2) / max);
  }
};

// The shift counts the zero bits below the mask, and what remains must be one run of ones, which
// is exactly when bits & (bits + 1) is zero: 0x1F passes, while 0x5 gives 5 & 6 = 4 and is
// refused. A zero mask yields an invalid channel for the caller to reject.
Channel MakeChannel(std::uint32_t mask) {
  Channel c;
  if (mask == 0) return c;
  c.mask = mask;
  while (((mask >> c.shift) & 1u) == 0) ++c.shift;
  const std::uint32_t bits = mask >> c.shift;
  if ((bits & (bits + 1)) != 0) Fail("colour mask is not contiguous");
  c.max = bits;
  return c;
}

// The caller takes ownership of surface; palette is filled only for files of at most 8 bits per
// pixel.
struct DecodedDib {
  cairo_surface_t* surface = nullptr;
  TPixelFormat format = pf32bit;
  std::vector<TColor> palette;
};

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;

bool KnownInfoHeaderSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 64 || size == 108 || size == 124;
}

// Accepts either a file that starts with the two-byte signature and a 14-byte file header, or the
// info header alone, in which case the pixels follow the palette directly. Each failed check
// throws through Fail, and the surface is made only after all checks pass.
DecodedDib DecodeDib(std::span<const std::uint8_t> bytes) {
  const Reader in(bytes);
  std::size_t header = 0;
  std::uint64_t dataOffset = 0;
  bool hasFileHeader = false;
  if (in.Size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    if (!in.Has(0, 14)) Fail("file header is truncated");
    dataOffset = in.U32(10);
    header = 14;
    hasFileHeader = true;
  }
  if (!in.Has(header, 4)) Fail("header is truncated");
  const std::uint32_t headerSize = in.U32(header);
  if (!KnownInfoHeaderSize(headerSize)) Fail("unsupported header size " + std::to_string(headerSize));
  if (!in.Has(header, headerSize)) Fail("header is truncated");

  const std::int32_t width = in.I32(header + 4);
  const std::int32_t rawHeight = in.I32(header + 8);
  const std::uint16_t planes = in.U16(header + 12);
  const std::uint16_t bitCount = in.U16(header + 14);
  const std::uint32_t compression = in.U32(header + 16);
  const std::uint32_t colorsUsed = in.U32(header + 32);

  if (width <= 0) Fail("width " + std::to_string(width) + " is not positive");
  if (rawHeight == 0 || rawHeight == INT32_MIN) Fail("height " + std::to_string(rawHeight) + " is invalid");
  const bool topDown = rawHeight < 0;
  const int height = topDown ? -rawHeight : rawHeight;
  CheckSize(width, height);
  if (planes != 1) Fail("plane count " + std::to_string(planes) + " is not 1");
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
    Fail("unsupported bit count " + std::to_string(bitCount));
  // Bit fields are accepted only at 32 bits per pixel; every other compression is refused.
  if (compression != BI_RGB && !(compression == BI_BITFIELDS && bitCount == 32))
    Fail("compression " + std::to_string(compression) + " is not supported");

  // tableAt is where the palette would begin: right after the info header, or 12 bytes further
  // when a 40-byte header is followed by its three masks.
  std::uint64_t tableAt = header + headerSize;
  Channel red, green, blue;
  bool bitfields = false;
  if (compression == BI_BITFIELDS) {
    // Masks follow a 40-byte header; longer headers hold them inside.
    std::size_t masksAt = header + 40;
    if (headerSize == 40) {
      if (!in.Has(tableAt, 12)) Fail("colour masks are truncated");
      tableAt += 12;
    }
    red = MakeChannel(in.U32(masksAt));
    green = MakeChannel(in.U32(masksAt + 4));
    blue = MakeChannel(in.U32(masksAt + 8));
    if (!red.Valid() || !green.Valid() || !blue.Valid()) Fail("a colour mask is empty");
    // Masks of exactly 8 bits each in their usual places need no rescaling, so such pixels take
    // the plain copy below.
    bitfields = !(red.mask == 0xFF0000 && green.mask == 0xFF00 && blue.mask == 0xFF);
  }

  DecodedDib out;
  std::uint64_t tableEnd = tableAt;
  if (bitCount <= 8) {
    // A colour count of zero means the full table: 256 entries at 8 bits, 2 at 1 bit. Entries are
    // 4 bytes each, read as blue, green, red, with the fourth byte unused.
    const std::uint32_t maxColors = 1u << bitCount;
    if (colorsUsed > maxColors)
      Fail("palette of " + std::to_string(colorsUsed) + " colours for " + std::to_string(bitCount) +
           " bits per pixel");
    const std::uint32_t colors = colorsUsed != 0 ? colorsUsed : maxColors;
    if (!in.Has(tableAt, static_cast<std::uint64_t>(colors) * 4)) Fail("palette is truncated");
    out.palette.reserve(colors);
    for (std::uint32_t i = 0; i < colors; ++i) {
      const std::uint8_t* q = in.At(tableAt + i * 4);
      out.palette.push_back(RGBColor(q[2], q[1], q[0]));
    }
    tableEnd = tableAt + static_cast<std::uint64_t>(colors) * 4;
  }
  // With no file header there is no stored offset, so the pixels are taken to start right after
  // the palette.
  if (!hasFileHeader) {
    dataOffset = tableEnd;
  } else if (dataOffset < tableAt) {
    Fail("pixel data offset " + std::to_string(dataOffset) + " lies inside the header");
  }
  if (dataOffset > in.Size()) Fail("pixel data offset " + std::to_string(dataOffset) + " lies past the end");

  // Rows are padded to whole 4-byte words: 3 pixels at 24 bits take 9 bytes and a 12-byte stride,
  // so a height h needs 12 * (h - 1) + 9 bytes.
  const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
  const std::uint64_t lastRow = (static_cast<std::uint64_t>(width) * bitCount + 7) / 8;
  // The last row's padding may be missing; its pixels may not.
  if (!in.Has(dataOffset, stride * static_cast<std::uint64_t>(height - 1) + lastRow))
    Fail("pixel data is truncated");

  out.format = bitCount == 1 ? pf1bit : bitCount == 4 ? pf4bit : bitCount == 8 ? pf8bit
             : bitCount == 24 ? pf24bit : pf32bit;
  out.surface = NewSurface(width, height);
  unsigned char* dst = cairo_image_surface_get_data(out.surface);
  const int dstStride = cairo_image_surface_get_stride(out.surface);
  const auto paletteSize = out.palette.size();
  auto lookup = [&](unsigned index) -> std::uint32_t {
    // NOTE: an index past the palette draws black rather than reading past it.
    if (index >= paletteSize) return 0xFF000000u;
    const TColor c = out.palette[index];
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
  };
  // Surface rows run top to bottom, so in a bottom-up file row y of the picture is file row height
  // - 1 - y.
  for (int y = 0; y < height; ++y) {
    const int fileRow = topDown ? y : height - 1 - y;
    const std::uint8_t* src = in.At(dataOffset + stride * static_cast<std::uint64_t>(fileRow));
    auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride);
    switch (bitCount) {
      case 1:
        for (int x = 0; x < width; ++x) row[x] = lookup((src[x >> 3] >> (7 - (x & 7))) & 1u);
        break;
      case 4:
        for (int x = 0; x < width; ++x) row[x] = lookup((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu);
        break;
      case 8:
        for (int x = 0; x < width; ++x) row[x] = lookup(src[x]);
        break;
      // Bytes come blue, green, red and are packed into a 0xFFRRGGBB word.
      case 24:
        for (int x = 0; x < width; ++x) {
          const std::uint8_t* p = src + x * 3;
          row[x] = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) |
                   (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
        }
        break;
      case 32:
        for (int x = 0; x < width; ++x) {
          const std::uint8_t* p = src + x * 4;
          const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                  (static_cast<std::uint32_t>(p[2]) << 16) |
                                  (static_cast<std::uint32_t>(p[3]) << 24);
          if (bitfields) {
            row[x] = 0xFF000000u | (static_cast<std::uint32_t>(red.Extract(v)) << 16) |
                     (static_cast<std::uint32_t>(green.Extract(v)) << 8) | blue.Extract(v);
          } else {
            // The fourth byte is kept as the file has it.
            row[x] = v;
          }
        }
        break;
    }
  }
  cairo_surface_mark_dirty(out.surface);
  return out;
}

}  // namespace

TBitmap::TBitmap() : TBitmap(0, 0) {}

TBitmap::TBitmap(int width, int height) {
  CheckSize(width, height);
  FSurface = NewSurface(width, height);
  FillWhite(FSurface);
  cairo_surface_mark_dirty(FSurface);
}

TBitmap::~TBitmap() {
  FCanvas.reset();
  cairo_surface_destroy(FSurface);
}

// Wraps the caller's pixels without copying them, so the memory must stay valid while the bitmap
// uses it. The stride must be one cairo accepts for RGB24 at this width; otherwise Fail throws.
std::unique_ptr<TBitmap> TBitmap::OverMemory(std::uint8_t* pixels, int width, int height, int stride) {
  CheckSize(width, height);
  cairo_surface_t* s = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, stride);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    Fail("memory of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is not usable");
  }
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->ReplaceSurface(s);
  return bitmap;
}

const std::uint8_t* TBitmap::Memory() const { return cairo_image_surface_get_data(FSurface); }

int TBitmap::Width() const { return cairo_image_surface_get_width(FSurface); }
int TBitmap::Height() const { return cairo_image_surface_get_height(FSurface); }
int TBitmap::ScanLineStride() const { return cairo_image_surface_get_stride(FSurface); }

// Takes ownership of surface. An existing canvas is rebound to it before the old surface is
// destroyed, so the canvas never holds a freed surface; Changed is left to the caller.
void TBitmap::ReplaceSurface(cairo_surface_t* surface) {
  cairo_surface_t* old = FSurface;
  FSurface = surface;
  if (FCanvas) {
    FCanvas->Bind(FSurface, {0, 0}, {0, 0, Width(), Height()});
  }
  cairo_surface_destroy(old);
}

// The top-left block that both sizes share is kept and the rest is white. Going from 100 x 50 to
// 80 x 70 keeps 80 pixels of rows 0 to 49 and whitens rows 50 to 69 whole.
void TBitmap::SetSize(int width, int height) {
  if (width == Width() && height == Height()) return;
  CheckSize(width, height);
  cairo_surface_t* s = NewSurface(width, height);
  const int keepW = std::min(width, Width()), keepH = std::min(height, Height());
  cairo_surface_flush(FSurface);
  const unsigned char* src = cairo_image_surface_get_data(FSurface);
  unsigned char* dst = cairo_image_surface_get_data(s);
  const int srcStride = ScanLineStride(), dstStride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < keepH; ++y)
    std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * dstStride,
                src + static_cast<std::ptrdiff_t>(y) * srcStride, static_cast<std::size_t>(keepW) * 4);
  // White right of the kept block in kept rows, and all of the rows below.
  if (width > 0 && height > 0) {
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride);
      std::fill(row + (y < keepH ? keepW : 0), row + width, 0xFFFFFFFFu);
    }
  }
  cairo_surface_mark_dirty(s);
  ReplaceSurface(s);
  Changed();
}

// Only the recorded format changes: the pixels stay 32-bit, and formats without a palette drop the
// stored one.
void TBitmap::SetPixelFormat(TPixelFormat value) {
  if (value == FPixelFormat) return;
  FPixelFormat = value;
  if (value == pf24bit || value == pf32bit || value == pfDevice) FPalette.clear();
  Changed();
}

// The row holds Width() 32-bit pixels whatever the pixel format says, with rows ScanLineStride()
// bytes apart; no Changed is sent here, whereas Modified sends it.
std::uint8_t* TBitmap::ScanLine(int y) {
  if (y < 0 || y >= Height()) throw EInvalidGraphic("Scan line index out of range");
  // Finish cairo's own drawing before the caller reads, and drop anything
  // cairo may hold derived from the old pixels before the caller writes.
  cairo_surface_flush(FSurface);
  cairo_surface_mark_dirty(FSurface);
  return cairo_image_surface_get_data(FSurface) + static_cast<std::ptrdiff_t>(y) * ScanLineStride();
}

void TBitmap::Modified() {
  cairo_surface_mark_dirty(FSurface);
  Changed();
}

// Made on first use over the whole surface, with its changes forwarded to the bitmap's Changed.
// The captured this cannot outlive the bitmap, which owns the canvas.
TCanvas& TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = std::make_unique<TCanvas>(FSurface, TPoint{0, 0}, TRect{0, 0, Width(), Height()});
    FCanvas->OnChange = [this](TObject*) { Changed(); };
  }
  return *FCanvas;
}

// Taken from the bottom-left pixel, whose first three bytes in memory are read as blue, green and
// red.
TColor TBitmap::TransparentColor() const {
  if (Empty()) return clNone;
  cairo_surface_flush(FSurface);
  const unsigned char* row = cairo_image_surface_get_data(FSurface) +
                             static_cast<std::ptrdiff_t>(Height() - 1) * ScanLineStride();
  return RGBColor(row[2], row[1], row[0]);
}

// DecodeDib throws before anything is replaced, so bytes that fail to decode leave the bitmap as
// it was.
void TBitmap::LoadFromBytes(std::span<const std::uint8_t> data) {
  DecodedDib dib = DecodeDib(data);
  ReplaceSurface(dib.surface);
  FPixelFormat = dib.format;
  FPalette = std::move(dib.palette);
  SetPaletteModified(HasPalette());
  Changed();
}

void TBitmap::SaveToPNG(const std::string& path) const {
  cairo_surface_flush(FSurface);
  if (cairo_surface_write_to_png(FSurface, path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw Exception("Cannot write " + path);
}

// Copied row by row at Width() * 4 bytes, since the two strides may differ. The result owns its
// memory even when the source wraps outside pixels.
void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  cairo_surface_t* s = NewSurface(source.Width(), source.Height());
  cairo_surface_flush(source.FSurface);
  const int h = source.Height();
  for (int y = 0; y < h; ++y)
    std::memcpy(cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s),
                cairo_image_surface_get_data(source.FSurface) +
                    static_cast<std::ptrdiff_t>(y) * source.ScanLineStride(),
                static_cast<std::size_t>(source.Width()) * 4);
  cairo_surface_mark_dirty(s);
  ReplaceSurface(s);
  FPixelFormat = source.FPixelFormat;
  FPalette = source.FPalette;
  CopyBaseFrom(source);
  Changed();
}

// With transparency, each call builds a temporary ARGB32 copy of width x height x 4 bytes.
void TBitmap::Draw(TCanvas& canvas, const TRect& dest) const {
  if (Empty()) return;
  const TRect src{0, 0, Width(), Height()};
  if (!Transparent()) {
    canvas.PaintSurface(FSurface, src, dest, false);
    return;
  }
  // The transparent colour becomes fully transparent in a copy with alpha.
  const TColor key = TransparentColor();
  const std::uint32_t keyPixel = (static_cast<std::uint32_t>(GetRValue(key)) << 16) |
                                 (static_cast<std::uint32_t>(GetGValue(key)) << 8) | GetBValue(key);
  cairo_surface_t* masked = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width(), Height());
  if (cairo_surface_status(masked) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(masked);
    throw EOutOfResources("Out of memory drawing a bitmap");
  }
  cairo_surface_flush(FSurface);
  for (int y = 0; y < Height(); ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(FSurface) +
                                                            static_cast<std::ptrdiff_t>(y) * ScanLineStride());
    auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(masked) +
                                                 static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(masked));
    for (int x = 0; x < Width(); ++x) {
      // The top byte is masked off because RGB24 leaves it undefined and a 32-bit file keeps
      // whatever it held there. Keyed pixels become 0 in all channels, as cairo's ARGB32 holds
      // premultiplied colour.
      const std::uint32_t rgb = in[x] & 0xFFFFFFu;
      out[x] = rgb == keyPixel ? 0u : (0xFF000000u | rgb);
    }
  }
  cairo_surface_mark_dirty(masked);
  canvas.PaintSurface(masked, src, dest, true);
  cairo_surface_destroy(masked);
}

std::unique_ptr<TGraphic> TBitmap::Clone() const {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(*this);
  return copy;
}
