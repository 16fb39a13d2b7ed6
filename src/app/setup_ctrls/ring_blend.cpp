#include "app/setup_ctrls/ring_blend.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gui/core/translation.h"
#include "gui/graphics/bitmap.h"

// NOTE: The ring must come out bit for bit the same in every build. Each value
// below is a 32-bit float rounded once from a double expression; fused
// multiply-add (-ffp-contract=off in the build) or fast-math would change
// low bits, and so would arithmetic carried in wider registers.
#ifdef __FAST_MATH__
#error "The ring blend needs IEEE arithmetic; build without -ffast-math"
#endif
static_assert(FLT_EVAL_METHOD == 0, "The ring blend needs float and double evaluated in their own precision");

namespace {

// Squared radius of the inner disc (0.77 squared), held in double on purpose:
// rounded to float it would move the disc's edge by a pixel here and there.
constexpr double kInnerDiscSquared = 0.5929;

inline float Single(double v) { return static_cast<float>(v); }

// g * m + c * l to the nearest byte, halves to the even neighbour.
inline std::uint8_t MixChannel(std::uint8_t g, float m, std::uint8_t c, float l) {
  const double v = static_cast<double>(g) * static_cast<double>(m) + static_cast<double>(c) * static_cast<double>(l);
  const double r = std::nearbyint(v);  // default rounding mode: ties to even
  return static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
}

inline bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsIdentStart(unsigned char c) { return IsLetter(c) || c == '_'; }
inline bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || IsDigit(c); }

}  // namespace

void BlendRings(std::span<const TRingPass> passes, int lastCol, int lastRow, TColor colour) {
  // Below 2 pixels either way the normalisation would divide by zero (or walk
  // nothing): such an area keeps the photograph as it is.
  if (lastCol < 1 || lastRow < 1) return;
  for (const TRingPass& p : passes) {
    if (lastCol >= p.Image->Width() || lastRow >= p.Image->Height())
      throw EInvalidGraphic("The ring's area does not fit the image");
  }

  // Pixel order is blue, green, red, fourth byte; the colour is 0x00BBGGRR.
  const auto colourBlue = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
  const auto colourGreen = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
  const auto colourRed = static_cast<std::uint8_t>(colour & 0xFF);

  const float sx = Single(2.0 / static_cast<double>(lastCol));
  const float sy = Single(2.0 / static_cast<double>(lastRow));
  const float innerTint = Single(0.16);

  // The geometry (where a pixel lies and the band's profile there) is worked
  // out once per pixel for every image.
  std::vector<std::uint8_t*> rows(passes.size());
  for (int row = 0; row <= lastRow; ++row) {
    for (std::size_t i = 0; i < passes.size(); ++i) rows[i] = passes[i].Image->ScanLine(row);
    const float y = Single(static_cast<double>(row) * static_cast<double>(sy) - 1.0);
    for (int col = 0; col <= lastCol; ++col) {
      const float x = Single(static_cast<double>(col) * static_cast<double>(sx) - 1.0);
      const float d = Single(static_cast<double>(x) * static_cast<double>(x) +
                             static_cast<double>(y) * static_cast<double>(y));
      if (d >= 1.0f) continue;  // outside the ellipse or on it

      const bool inner = static_cast<double>(d) < kInnerDiscSquared;
      float band = innerTint;
      if (!inner) {
        const float r = Single(std::sqrt(static_cast<double>(d)));
        band = Single(1.0 - std::fabs(static_cast<double>(r) - 0.875) * 8.0);
      }
      for (std::size_t i = 0; i < passes.size(); ++i) {
        std::uint8_t* px = rows[i] + static_cast<std::size_t>(col) * 4;
        std::uint8_t g[4] = {px[0], px[1], px[2], px[3]};
        float h = band;
        if (!inner && passes[i].WhiteCore) {
          h = Single(static_cast<double>(h) * 2.0);
          if (h > 1.0f) {
            g[0] = g[1] = g[2] = 255;
            g[3] = 0;
            h = Single(2.0 - static_cast<double>(h));
          }
        }
        const float l = Single(static_cast<double>(h) * static_cast<double>(passes[i].Strength));
        const float m = Single(1.0 - static_cast<double>(l));
        px[0] = MixChannel(g[0], m, colourBlue, l);
        px[1] = MixChannel(g[1], m, colourGreen, l);
        px[2] = MixChannel(g[2], m, colourRed, l);
        px[3] = g[3];
      }
    }
  }
  for (const TRingPass& p : passes) p.Image->Modified();
}

void BlendRing(TBitmap& image, int lastCol, int lastRow, float strength, TColor colour, bool whiteCore) {
  const TRingPass pass{&image, strength, whiteCore};
  BlendRings({&pass, 1}, lastCol, lastRow, colour);
}

std::string StripAmpersands(std::string text) {
  text = WithoutAccessKeyGroup(std::move(text));
  std::erase(text, '&');
  return text;
}

std::string MakeIdentifier(std::string text) {
  const auto isIdentifier = [](const std::string& s) {
    if (!IsIdentStart(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin() + 1, s.end(), [](char c) { return IsIdentChar(static_cast<unsigned char>(c)); });
  };
  if (text.empty() || isIdentifier(text)) return text;
  // Leading bytes up to the first letter or "_" go, digits included.
  const auto first = std::find_if(text.begin(), text.end(),
                                  [](char c) { return IsIdentStart(static_cast<unsigned char>(c)); });
  text.erase(text.begin(), first);
  if (text.empty()) return text;
  // From the second byte on, only letters, digits and "_" stay.
  text.erase(std::remove_if(text.begin() + 1, text.end(),
                            [](char c) { return !IsIdentChar(static_cast<unsigned char>(c)); }),
             text.end());
  return text;
}
