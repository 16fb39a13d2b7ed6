#pragma once
// An icon: the first image of an .ico file, with its transparency.

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/graphics/graphic.h"

typedef struct _cairo_surface cairo_surface_t;

class TIcon : public TGraphic {
 public:
  TIcon();
  ~TIcon() override;

  std::string_view ClassName() const override { return "TIcon"; }

  int Width() const override { return FWidth; }
  int Height() const override { return FHeight; }

  // Reads the first image of an .ico file: 1, 4 or 8 bits with a palette and
  // a transparency mask, 24 bits with a mask, or 32 bits with alpha. Entries
  // stored as PNG are refused with EInvalidGraphic.
  void LoadFromBytes(std::span<const std::uint8_t> data) override;
  void Draw(TCanvas& canvas, const TRect& dest) const override;
  std::unique_ptr<TGraphic> Clone() const override;

  // Width() * Height() pixels, rows top-down, each 0xAARRGGBB with straight
  // (not premultiplied) alpha: what a window icon takes.
  const std::uint32_t* Pixels() const { return FPixels.empty() ? nullptr : FPixels.data(); }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FPixels;
  cairo_surface_t* FSurface = nullptr;  // premultiplied copy for drawing
};
