#pragma once
// A JPEG picture, decoded once and kept as 32-bit pixels: when loaded, or for
// a picture built into the program, when first needed.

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
  // A picture built into the program: DATA lives as long as the program.
  // Only its header is read now (its size); bad data throws as LoadFromBytes.
  // The pixels are decoded when first drawn or asked for (Surface), so a
  // picture that is never shown takes no memory for them; afterwards the
  // pages of DATA are given back to the system, which reads them again if
  // they are ever needed. A built-in picture is checked when the program is
  // built: should its decoding still fail, the image draws nothing.
  void LoadFromBuiltIn(std::span<const std::uint8_t> data);
  void Draw(TCanvas& canvas, const TRect& dest) const override;
  std::unique_ptr<TGraphic> Clone() const override;

  // The decoded pixels (a cairo RGB24 image surface), or null when empty;
  // decodes a built-in picture not decoded yet.
  cairo_surface_t* Surface() const;
  // Whether the pixels are decoded (false for an empty image).
  bool Decoded() const { return FSurface != nullptr; }

 private:
  void DecodePending() const;

  mutable cairo_surface_t* FSurface = nullptr;
  // A built-in picture whose pixels are not decoded yet: its bytes and size.
  mutable std::span<const std::uint8_t> FPending;
  int FWidth = 0;
  int FHeight = 0;
};
