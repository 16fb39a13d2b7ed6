#pragma once
// Contrast measured on what a window shows, for the colour scheme tests: the
// text of a region against its ground, a boundary crossed pixel by pixel, a
// dotted mark; and a table of what was measured that checks each row against
// what the scheme asks and prints the lowest ratio of each kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gui/core/color_scheme.h"
#include "gui/platform/headless/headless_platform.h"

namespace scheme_contrast {

inline const char* SchemeName(TColorScheme s) {
  switch (s) {
    case TColorScheme::Light: return "Light";
    case TColorScheme::Dark: return "Dark";
    case TColorScheme::HighContrast: return "HighContrast";
    case TColorScheme::HighContrastDark: return "HighContrastDark";
  }
  return "?";
}

// The colours of r (window client coordinates) by how many pixels show each,
// commonest first.
inline std::vector<std::pair<TColor, int>> Histogram(const platform::HeadlessWindow& w, const TRect& r) {
  std::map<TColor, int> n;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) ++n[w.Pixel(x, y)];
  std::vector<std::pair<TColor, int>> v(n.begin(), n.end());
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return v;
}

// Text in r: its ink (the pixel that stands out most from the ground: the
// glyphs' solid core) against its ground (the commonest colour). 1 when r
// shows one colour only.
inline double TextContrast(const platform::HeadlessWindow& w, const TRect& r) {
  const auto h = Histogram(w, r);
  if (h.empty()) return 0;
  double best = 1;
  for (const auto& [c, n] : h) best = std::max(best, ContrastRatio(c, h.front().first));
  return best;
}

// A boundary crossed along a row or a column from a point outside to a point
// inside (both included): the inside against the outside, or a line pixel
// between them that stands out from both sides (by the smaller of its two
// ratios), whichever stands out more.
inline double EdgeContrast(const platform::HeadlessWindow& w, TPoint From, TPoint To) {
  const TColor out = w.Pixel(From.X, From.Y), in = w.Pixel(To.X, To.Y);
  const int dx = (To.X > From.X) - (To.X < From.X), dy = (To.Y > From.Y) - (To.Y < From.Y);
  double best = ContrastRatio(out, in);
  for (TPoint p{From.X + dx, From.Y + dy}; !(p == To); p = {p.X + dx, p.Y + dy}) {
    const TColor c = w.Pixel(p.X, p.Y);
    best = std::max(best, std::min(ContrastRatio(c, out), ContrastRatio(c, in)));
  }
  return best;
}

// A dotted mark along a row or a column of r: its two commonest colours, the
// dots and the ground between them.
inline double DotsContrast(const platform::HeadlessWindow& w, const TRect& r) {
  const auto h = Histogram(w, r);
  if (h.size() < 2) return 1;
  return ContrastRatio(h[0].first, h[1].first);
}

enum class TNeed { Text, Edge };

// What was measured in one scheme, each row against what the scheme asks.
class TContrastTable {
 public:
  explicit TContrastTable(TColorScheme Scheme) : FScheme(Scheme) {}
  // Kind: the control kind; Pair: what against what.
  void Add(const std::string& Kind, const std::string& Pair, TNeed Need, double Ratio) {
    FRows.push_back({Kind, Pair, Need, Ratio});
  }
  // Checks every row and prints the table's lowest ratio of each kind.
  void Check() const {
    const double text = SchemeTextContrast(FScheme), edge = SchemeEdgeContrast(FScheme);
    std::map<std::string, std::pair<double, std::string>> lowest;
    for (const auto& r : FRows) {
      const double need = r.Need == TNeed::Text ? text : edge;
      EXPECT_GE(r.Ratio, need) << SchemeName(FScheme) << ": " << r.Kind << ", " << r.Pair;
      const std::string kind = r.Need == TNeed::Text ? "text" : r.Pair.find("focus mark") != std::string::npos ? "focus" : "edge";
      auto it = lowest.find(kind);
      if (it == lowest.end() || r.Ratio < it->second.first) lowest[kind] = {r.Ratio, r.Kind + ", " + r.Pair};
    }
    for (const auto& [kind, low] : lowest)
      std::printf("[contrast] %-16s %-5s lowest %5.2f  (%s)\n", SchemeName(FScheme), kind.c_str(), low.first,
                  low.second.c_str());
  }
  std::size_t Size() const { return FRows.size(); }

 private:
  struct TRow {
    std::string Kind, Pair;
    TNeed Need;
    double Ratio;
  };
  TColorScheme FScheme;
  std::vector<TRow> FRows;
};

}  // namespace scheme_contrast
