#pragma once
// The pure work behind a highlight circle: blending the elliptical ring into a
// snapshot of the photograph, and deriving the popup caption and the menu-item
// name from a highlight's title. Nothing here needs a window.

#include <span>
#include <string>

#include "gui/core/types.h"

class TBitmap;

// Blends an elliptical ring of the given colour (0x00BBGGRR) into image, in
// place. lastCol and lastRow are the last column and row index of the area the
// ellipse is inscribed in (width - 1, height - 1); they must lie inside the
// image. The inner disc gets a faint tint, the ring band a profile that peaks
// on its centre line; with whiteCore the middle of the band runs to white.
// An area narrower or lower than 2 pixels has no ellipse to draw and is left
// unchanged. Every intermediate value is a 32-bit float, each formula worked
// in double and rounded once, so the result is the same bits at every
// optimisation level.
void BlendRing(TBitmap& image, int lastCol, int lastRow, float strength, TColor colour, bool whiteCore);

// One image of BlendRings: its own strength and white core.
struct TRingPass {
  TBitmap* Image;
  float Strength;
  bool WhiteCore;
};
// BlendRing into several images of the same area and colour at once, each
// with its own strength and white core, bit for bit as BlendRing on each; the
// ring's geometry is worked out once per pixel for all of them.
void BlendRings(std::span<const TRingPass> passes, int lastCol, int lastRow, TColor colour);

// The text without any "&" (both of a doubled one go).
std::string StripAmpersands(std::string text);

// The text reduced to an identifier: leading bytes that are not an ASCII
// letter or "_" go, then every byte that is not an ASCII letter, digit or "_".
// Bytes 128..255 (the parts of non-ASCII characters) never stay. May be empty.
std::string MakeIdentifier(std::string text);
