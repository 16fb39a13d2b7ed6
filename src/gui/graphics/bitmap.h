#pragma once
// A bitmap of 32-bit pixels: each pixel is four bytes in the order blue, green,
// red, fourth byte, rows top-down. It reads device-independent bitmap files.

#include <memory>
#include <string>
#include <vector>

#include "gui/graphics/graphic.h"

typedef struct _cairo_surface cairo_surface_t;

// The bit depth a bitmap was made with or loaded from. It is recorded only:
// the memory is always 32 bits per pixel.
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf24bit, pf32bit };

class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;

  std::string_view ClassName() const override { return "TBitmap"; }

  int Width() const override;
  int Height() const override;
  // Resizing keeps the pixels of the old size at the top left; new pixels are
  // white. Throws EInvalidGraphic for negative or unreasonably large sizes.
  void SetSize(int width, int height);
  void SetWidth(int value) { SetSize(value, Height()); }
  void SetHeight(int value) { SetSize(Width(), value); }

  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Recorded only; a format above 8 bits drops the palette.
  void SetPixelFormat(TPixelFormat value);

  // Row y: Width() pixels of blue, green, red, fourth byte. Rows are stride
  // apart (ScanLineStride), not necessarily Width() * 4. Throws
  // EInvalidGraphic when y is outside the bitmap.
  std::uint8_t* ScanLine(int y);
  int ScanLineStride() const;
  // Call after writing pixels through ScanLine: tells the drawing layer and
  // fires OnChange.
  void Modified();

  // A canvas drawing on the bitmap. It stays the same object across resizes
  // and keeps its pen, brush and font.
  TCanvas& Canvas();

  // The colour drawn transparently when Transparent is set: the bottom-left pixel.
  TColor TransparentColor() const;

  // Device-independent bitmap, with or without its file header.
  void LoadFromBytes(std::span<const std::uint8_t> data) override;
  // Writes a PNG file (test artefacts); throws Exception on failure.
  void SaveToPNG(const std::string& path) const;

  // The palette of an indexed file, 0x00BBGGRR entries; empty otherwise.
  const std::vector<TColor>& Palette() const { return FPalette; }
  bool HasPalette() const override { return !FPalette.empty(); }

  void Assign(const TBitmap& source);
  void Draw(TCanvas& canvas, const TRect& dest) const override;
  std::unique_ptr<TGraphic> Clone() const override;

  // The library's access to the pixels (a cairo RGB24 image surface).
  cairo_surface_t* Surface() const { return FSurface; }
  // A bitmap over memory it neither owns nor fills (a window's own pixels):
  // width x height pixels, rows stride bytes apart. The memory must outlive
  // the bitmap, and the bitmap is not resized.
  static std::unique_ptr<TBitmap> OverMemory(std::uint8_t* pixels, int width, int height, int stride);
  // The first pixel's address.
  const std::uint8_t* Memory() const;

 private:
  void ReplaceSurface(cairo_surface_t* surface);

  cairo_surface_t* FSurface = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
  TPixelFormat FPixelFormat = pfDevice;
  std::vector<TColor> FPalette;
};
