#pragma once
// A JPEG picture, decoded once when loaded and kept as 32-bit pixels.

#include <memory>

#include "gui/graphics/graphic.h"

typedef struct _cairo_surface cairo_surface_t;

class TJPEGImage : public TGraphic {
 public:
  TJPEGImage();
  ~TJPEGImage() override;

  std::string_view ClassName() const override { return "TJPEGImage"; }

  int Width() const override;
  int Height() const override;

  // Decodes a JPEG file (baseline or progressive; colour, grey or CMYK).
  // Corrupt or truncated data throws EInvalidGraphic and leaves the image as
  // it was.
  void LoadFromBytes(std::span<const std::uint8_t> data) override;
  void Draw(TCanvas& canvas, const TRect& dest) const override;
  std::unique_ptr<TGraphic> Clone() const override;

  // The decoded pixels (a cairo RGB24 image surface), or null when empty.
  cairo_surface_t* Surface() const { return FSurface; }

 private:
  cairo_surface_t* FSurface = nullptr;
};
