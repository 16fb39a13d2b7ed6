#include "gui/core/types.h"

#include "gui/core/color_scheme.h"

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

// The dark palette: dark greys with light text, the highlight a blue light
// text reads on. The four edge colours (highlight, light, shadow, dark
// shadow) are all light greys, lighter at the top left: on a dark face a
// shadow darker than the face would not show, so each stands out from the
// faces, the window and the scroll bar's track by at least 3:1.
constexpr std::array<TColor, 25> kDarkColors = {
    0x262626,  // clScrollBar
    0x000000,  // clBackground
    0x6B4A2A,  // clActiveCaption
    0x3C3632,  // clInactiveCaption
    0x2D2D2D,  // clMenu
    0x1E1E1E,  // clWindow
    0xA0A0A0,  // clWindowFrame
    0xF0F0F0,  // clMenuText
    0xF0F0F0,  // clWindowText
    0xF0F0F0,  // clCaptionText
    0x5A5A5A,  // clActiveBorder
    0x3C3C3C,  // clInactiveBorder
    0x282828,  // clAppWorkSpace
    0xA65A1C,  // clHighlight
    0xFFFFFF,  // clHighlightText
    0x2D2D2D,  // clBtnFace
    0x848484,  // clBtnShadow
    0xA8A8A8,  // clGrayText
    0xF0F0F0,  // clBtnText
    0xC8C8C8,  // clInactiveCaptionText
    0x9A9A9A,  // clBtnHighlight
    0x7C7C7C,  // cl3DDkShadow
    0x8C8C8C,  // cl3DLight
    0xF0F0F0,  // clInfoText
    0x3A3020,  // clInfoBk
};

// High contrast: pure black on white. Every edge colour is black but the
// light one, which stays white: a button keeps one black line at its top
// left and two at its bottom right.
constexpr std::array<TColor, 25> kHighContrastColors = {
    0xFFFFFF,  // clScrollBar
    0xFFFFFF,  // clBackground
    0x000000,  // clActiveCaption
    0xFFFFFF,  // clInactiveCaption
    0xFFFFFF,  // clMenu
    0xFFFFFF,  // clWindow
    0x000000,  // clWindowFrame
    0x000000,  // clMenuText
    0x000000,  // clWindowText
    0xFFFFFF,  // clCaptionText
    0x000000,  // clActiveBorder
    0x000000,  // clInactiveBorder
    0xFFFFFF,  // clAppWorkSpace
    0x7F0037,  // clHighlight
    0xFFFFFF,  // clHighlightText
    0xFFFFFF,  // clBtnFace
    0x000000,  // clBtnShadow
    0x505050,  // clGrayText
    0x000000,  // clBtnText
    0x000000,  // clInactiveCaptionText
    0x000000,  // clBtnHighlight
    0x000000,  // cl3DDkShadow
    0xFFFFFF,  // cl3DLight
    0x000000,  // clInfoText
    0xFFFFFF,  // clInfoBk
};

// High contrast, dark: white on black, the highlight cyan with black text.
constexpr std::array<TColor, 25> kHighContrastDarkColors = {
    0x000000,  // clScrollBar
    0x000000,  // clBackground
    0xFFFFFF,  // clActiveCaption
    0x000000,  // clInactiveCaption
    0x000000,  // clMenu
    0x000000,  // clWindow
    0xFFFFFF,  // clWindowFrame
    0xFFFFFF,  // clMenuText
    0xFFFFFF,  // clWindowText
    0x000000,  // clCaptionText
    0xFFFFFF,  // clActiveBorder
    0xFFFFFF,  // clInactiveBorder
    0x000000,  // clAppWorkSpace
    0xFFFF1A,  // clHighlight
    0x000000,  // clHighlightText
    0x000000,  // clBtnFace
    0xFFFFFF,  // clBtnShadow
    0xA6A6A6,  // clGrayText
    0xFFFFFF,  // clBtnText
    0xFFFFFF,  // clInactiveCaptionText
    0xFFFFFF,  // clBtnHighlight
    0xFFFFFF,  // cl3DDkShadow
    0x000000,  // cl3DLight
    0xFFFFFF,  // clInfoText
    0x000000,  // clInfoBk
};

TColorScheme gScheme = TColorScheme::Light;

}  // namespace

TColorScheme ColorScheme() { return gScheme; }
void SetColorScheme(TColorScheme Scheme) { gScheme = Scheme; }

TColor SchemeSystemColor(TColorScheme Scheme, int Index) {
  // NOTE: an unknown system index resolves to black rather than to garbage.
  if (Index < 0 || static_cast<std::size_t>(Index) >= kSystemColors.size()) return clBlack;
  const auto i = static_cast<std::size_t>(Index);
  switch (Scheme) {
    case TColorScheme::Light:
      return kSystemColors[i];
    case TColorScheme::Dark:
      return kDarkColors[i];
    case TColorScheme::HighContrast:
      return kHighContrastColors[i];
    case TColorScheme::HighContrastDark:
      return kHighContrastDarkColors[i];
  }
  return kSystemColors[i];
}

TColor ColorToRGB(TColor c) {
  if (c < 0) return SchemeSystemColor(gScheme, c & 0xFF);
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
