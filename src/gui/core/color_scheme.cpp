#include "gui/core/color_scheme.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(int channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct THsl {
  double H = 0, S = 0, L = 0;  // hue in turns (0..1), saturation and lightness 0..1
};

THsl ToHsl(TColor c) {
  const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  THsl o;
  o.L = (hi + lo) / 2;
  const double d = hi - lo;
  if (d <= 0) return o;
  o.S = o.L > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
  if (hi == r) o.H = (g - b) / d + (g < b ? 6 : 0);
  else if (hi == g) o.H = (b - r) / d + 2;
  else o.H = (r - g) / d + 4;
  o.H /= 6;
  return o;
}

double HueChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

TColor FromHsl(const THsl& c) {
  auto byte = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  if (c.S <= 0) return RGBColor(byte(c.L), byte(c.L), byte(c.L));
  const double q = c.L < 0.5 ? c.L * (1 + c.S) : c.L + c.S - c.L * c.S;
  const double p = 2 * c.L - q;
  return RGBColor(byte(HueChannel(p, q, c.H + 1.0 / 3)), byte(HueChannel(p, q, c.H)),
                  byte(HueChannel(p, q, c.H - 1.0 / 3)));
}

// The lightness between From and To (either order) nearest From whose colour
// passes Ok; Ok holds at To and, lightness and luminance rising together,
// from some point on the way to it.
double NearestLightness(const THsl& c, double From, double To, bool (*Ok)(TColor, double), double Bound) {
  double fail = From, pass = To;
  for (int i = 0; i < 40; ++i) {
    const double mid = (fail + pass) / 2;
    THsl m = c;
    m.L = mid;
    (Ok(FromHsl(m), Bound) ? pass : fail) = mid;
  }
  return pass;
}

// A colour too near a grey (or black, or white) to have a hue worth keeping.
bool IsNeutral(TColor c) {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  return std::max({r, g, b}) - std::min({r, g, b}) < 0x20;
}

}  // namespace

double RelativeLuminance(TColor Color) {
  const TColor c = ColorToRGB(Color);
  return 0.2126 * Linear(GetRValue(c)) + 0.7152 * Linear(GetGValue(c)) + 0.0722 * Linear(GetBValue(c));
}

double ContrastRatio(TColor A, TColor B) {
  double a = RelativeLuminance(A), b = RelativeLuminance(B);
  if (a < b) std::swap(a, b);
  return (a + 0.05) / (b + 0.05);
}

TColor ReachContrast(TColor Color, TColor Background, double Ratio) {
  const TColor c = ColorToRGB(Color);
  if (ContrastRatio(c, Background) >= Ratio) return c;
  const double bg = RelativeLuminance(Background);
  // The luminance the colour needs above the background, or below it.
  const double above = Ratio * (bg + 0.05) - 0.05;
  const double below = (bg + 0.05) / Ratio - 0.05;
  const THsl h = ToHsl(c);
  const bool canRise = above <= 1.0, canFall = below >= 0.0;
  if (!canRise && !canFall) return ContrastRatio(clWhite, Background) >= ContrastRatio(clBlack, Background) ? clWhite : clBlack;
  auto lighter = [](TColor x, double bound) { return RelativeLuminance(x) >= bound; };
  auto darker = [](TColor x, double bound) { return RelativeLuminance(x) <= bound; };
  double up = 2, down = 2;  // how far each way the lightness moves
  THsl risen = h, fallen = h;
  if (canRise) {
    risen.L = NearestLightness(h, h.L, 1.0, lighter, above);
    up = risen.L - h.L;
  }
  if (canFall) {
    fallen.L = NearestLightness(h, h.L, 0.0, darker, below);
    down = h.L - fallen.L;
  }
  return FromHsl(up <= down ? risen : fallen);
}

double SchemeTextContrast(TColorScheme Scheme) {
  switch (Scheme) {
    case TColorScheme::Light: return 0;
    case TColorScheme::Dark: return 4.5;
    case TColorScheme::HighContrast:
    case TColorScheme::HighContrastDark: return 7;
  }
  return 0;
}

double SchemeEdgeContrast(TColorScheme Scheme) {
  switch (Scheme) {
    case TColorScheme::Light: return 0;
    case TColorScheme::Dark: return 3;
    case TColorScheme::HighContrast:
    case TColorScheme::HighContrastDark: return 4.5;
  }
  return 0;
}

TColor SchemeBackgroundColor(TColor Color) {
  if (ColorScheme() == TColorScheme::Light || Color < 0 || Color == clNone) return Color;
  return clWindow;
}

TColor SchemeTextColor(TColor Color, TColor Background) {
  const TColorScheme s = ColorScheme();
  if (s == TColorScheme::Light || Color < 0 || Color == clNone) return Color;
  // A tenth above what the scheme asks: the antialiased pixels of a thin
  // glyph never quite reach its colour, and they are what the eye reads.
  return ReachContrast(IsNeutral(Color) ? ColorToRGB(clWindowText) : Color, Background, SchemeTextContrast(s) * 1.1);
}
