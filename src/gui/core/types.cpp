#include "gui/core/types.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The desktop palette behind the system colours: a classic light-grey scheme,
// fixed so that every machine paints the program the same way.
constexpr std::array<TColor, 25> kSystemColors = {
    0xC8C8C8,  // clScrollBar
    0x000000,  // clBackground
    0xD1B499,  // clActiveCaption
    0xDBCDBF,  // clInactiveCaption
    0xF0F0F0,  // clMenu
    0xFFFFFF,  // clWindow
    0x646464,  // clWindowFrame
    0x000000,  // clMenuText
    0x000000,  // clWindowText
    0x000000,  // clCaptionText
    0xB4B4B4,  // clActiveBorder
    0xFCF7F4,  // clInactiveBorder
    0xABABAB,  // clAppWorkSpace
    0xD77800,  // clHighlight
    0xFFFFFF,  // clHighlightText
    0xF0F0F0,  // clBtnFace
    0xA0A0A0,  // clBtnShadow
    0x6D6D6D,  // clGrayText
    0x000000,  // clBtnText
    0x544E43,  // clInactiveCaptionText
    0xFFFFFF,  // clBtnHighlight
    0x696969,  // cl3DDkShadow
    0xE3E3E3,  // cl3DLight
    0x000000,  // clInfoText
    0xE1FFFF,  // clInfoBk
};

}  // namespace

TColor ColorToRGB(TColor c) {
  if (c < 0) {
    const auto index = static_cast<std::size_t>(c & 0xFF);
    // NOTE: an unknown system index resolves to black rather than to garbage.
    return index < kSystemColors.size() ? kSystemColors[index] : clBlack;
  }
  return c;
}

TRect TRect::Intersect(const TRect& o) const {
  TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
          std::min(Bottom, o.Bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

TRect TRect::Union(const TRect& o) const {
  if (IsEmpty()) return o;
  if (o.IsEmpty()) return *this;
  return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right),
          std::max(Bottom, o.Bottom)};
}

int RoundHalfEven(double v) {
  // Explicit rather than relying on the current rounding mode: floor, then look
  // at the exact remainder (v - floor(v) is exact for doubles in int range).
  const double f = std::floor(v);
  const double diff = v - f;
  double r;
  if (diff > 0.5) {
    r = f + 1.0;
  } else if (diff < 0.5) {
    r = f;
  } else {
    r = std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
  }
  return static_cast<int>(r);
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t num = static_cast<std::int64_t>(a) * b;
  std::int64_t q = num / c;
  const std::int64_t rem = num % c;
  // Halves go away from zero: compare twice the remainder with the divisor.
  if (std::llabs(rem) * 2 >= std::llabs(static_cast<std::int64_t>(c))) {
    q += ((num < 0) != (c < 0)) ? -1 : 1;
  }
  return static_cast<int>(q);
}
