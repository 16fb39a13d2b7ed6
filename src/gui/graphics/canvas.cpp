/*
 * Implements TCanvas on a cairo context: Bind builds the context with the clip and the origin
 * translation as its base state, and each drawing call that finds the canvas bound wraps its work
 * in a StateGuard so that base state survives. Shapes then fire OnChange through Changed.
 * One-pixel pens go through PixelLine, which adds one unit square per pixel to the path; the
 * caller then fills the squares in the pen colour. Wider pens and curves are stroked along pixel
 * centres by StrokePath. Pixels and SetPixels read and write image-surface memory directly,
 * CopyRect routes into PaintSurface, and text is measured and painted by the font.
 */
#include "gui/graphics/canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui/graphics/graphic.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Saves the context's base state (origin, clip) on entry and restores it on
// exit, so no call leaks a clip, a transform or a source into the next.
class StateGuard {
 public:
  explicit StateGuard(cairo_t* cr) : FCr(cr) { cairo_save(FCr); }
  ~StateGuard() { cairo_restore(FCr); }
  // Copying is deleted so each cairo_save is matched by exactly one cairo_restore.
  StateGuard(const StateGuard&) = delete;
  StateGuard& operator=(const StateGuard&) = delete;

 private:
  cairo_t* FCr;
};

// Lets callers give the corners in any order: (10, 5, 2, 8) becomes {2, 5, 10, 8}.
TRect Normalized(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// On and off run lengths of the dashed pen styles, in pixels per pen width.
struct DashPattern {
  int on = 0;
  int off = 0;
};
// PixelLine uses these counts as pixels, and StrokePath multiplies them by the pen width; on == 0
// means solid to both.
DashPattern PatternOf(TPenStyle style) {
  switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    default: return {};
  }
}

// Appends an elliptical arc path with centre (cx, cy) and radii (rx, ry).
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry) {
  // The path is built on a unit circle under a translate and scale. Cairo stores path points in
  // device space, so restoring the matrix keeps the ellipse shape. The new sub-path keeps a line
  // from any earlier point from joining the arc.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_close_path(cr);
  cairo_restore(cr);
}

// There is no new sub-path here: cairo_arc draws a straight line from the current point to the
// arc's start, and that line forms the side between two corners.
void CornerArc(cairo_t* cr, double cx, double cy, double rx, double ry, double a1, double a2) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, a1, a2);
  cairo_restore(cr);
}

// A rounded rectangle between (l, t) and (r, b) with corner radii (a, b2).
void RoundRectPath(cairo_t* cr, double l, double t, double r, double b, double a, double b2) {
  cairo_new_sub_path(cr);
  // A zero or negative radius falls back to a square-cornered rectangle. RoundRect passes (rx - 1)
  // / 2, which is 0 for rx = 1 and -0.5 for rx = 0.
  if (a <= 0 || b2 <= 0) {
    cairo_rectangle(cr, l, t, r - l, b - t);
    return;
  }
  // The corners go clockwise from the top right, each arc ending where the next side begins. For l
  // = 0, t = 0, r = 20, b = 10, a = 4, b2 = 2, the first centre is (16, 2).
  CornerArc(cr, r - a, t + b2, a, b2, -kPi / 2, 0);
  CornerArc(cr, r - a, b - b2, a, b2, 0, kPi / 2);
  CornerArc(cr, l + a, b - b2, a, b2, kPi / 2, kPi);
  CornerArc(cr, l + a, t + b2, a, b2, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

// Only these two formats hold one 32-bit word per pixel with red in bits 16 to 23, which is the
// layout Pixels and SetPixels index.
bool IsPixelSurface(cairo_surface_t* s) {
  if (s == nullptr || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t f = cairo_image_surface_get_format(s);
  return f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24;
}

}  // namespace

TCanvas::TCanvas() = default;

TCanvas::TCanvas(cairo_surface_t* surface, TPoint origin, TRect clip) { Bind(surface, origin, clip); }

TCanvas::~TCanvas() { Unbind(); }

void TCanvas::Bind(cairo_surface_t* surface, TPoint origin, TRect clip) {
  // Unbinding first releases any previous context and surface reference. A null surface leaves the
  // canvas unbound, so every drawing call returns early.
  Unbind();
  if (surface == nullptr) return;
  FSurface = cairo_surface_reference(surface);
  FOrigin = origin;
  FClip = clip;
  // For an image surface the clip is narrowed to its size; a clip of {-5, 0, 50, 50} on a 40x30
  // surface becomes {0, 0, 40, 30}. Pixels and SetPixels rely on this to stay inside the surface's
  // memory.
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
    FClip = FClip.Intersect(
        {0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)});
  }
  FCairo = cairo_create(surface);
  // The clip is set before the translate, so it is in surface coordinates, while later drawing is
  // in canvas coordinates.
  cairo_rectangle(FCairo, FClip.Left, FClip.Top, FClip.Width(), FClip.Height());
  cairo_clip(FCairo);
  cairo_translate(FCairo, origin.X, origin.Y);
  // Shapes are drawn on whole pixels, like the classic canvas, so edges are
  // exact and pixel checks are meaningful.
  cairo_set_antialias(FCairo, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_join(FCairo, CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(FCairo, CAIRO_LINE_CAP_BUTT);
}

void TCanvas::Unbind() {
  // The pointers are cleared so Bound turns false and a second Unbind, from Bind or the
  // destructor, does nothing.
  if (FCairo != nullptr) cairo_destroy(FCairo);
  if (FSurface != nullptr) cairo_surface_destroy(FSurface);
  FCairo = nullptr;
  FSurface = nullptr;
}

// With origin (10, 20) and FClip {10, 20, 110, 70}, the result is {0, 0, 100, 50}.
TRect TCanvas::ClipRect() const { return FClip.Offset(-FOrigin.X, -FOrigin.Y); }

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::SetSourceColor(TColor c) const {
  c = ColorToRGB(c);
  cairo_set_source_rgb(FCairo, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void TCanvas::FillRect(const TRect& r) {
  if (!Bound() || FBrush.Style() == bsClear || r.IsEmpty()) return;
  {
    StateGuard guard(FCairo);
    SetSourceColor(FBrush.Color());
    cairo_rectangle(FCairo, r.Left, r.Top, r.Width(), r.Height());
    cairo_fill(FCairo);
  }
  Changed();
}

// Four one-pixel strips along the inside of r are filled in one pass; under the default winding
// rule the overlapping corners still fill.
void TCanvas::FrameRect(const TRect& r) {
  if (!Bound() || FBrush.Style() == bsClear || r.IsEmpty()) return;
  {
    StateGuard guard(FCairo);
    SetSourceColor(FBrush.Color());
    cairo_rectangle(FCairo, r.Left, r.Top, r.Width(), 1);
    cairo_rectangle(FCairo, r.Left, r.Bottom - 1, r.Width(), 1);
    cairo_rectangle(FCairo, r.Left, r.Top, 1, r.Height());
    cairo_rectangle(FCairo, r.Right - 1, r.Top, 1, r.Height());
    cairo_fill(FCairo);
  }
  Changed();
}

void TCanvas::PixelLine(TPoint a, TPoint b, int& dashPhase) {
  // Bresenham without the end point, as every classic line is drawn; each
  // pixel is a unit square added to the current path.
  const DashPattern dash = PatternOf(FPen.Style());
  // dy is kept negative so that err = dx + dy drives the usual all-octant Bresenham loop.
  const int dx = std::abs(b.X - a.X), sx = a.X < b.X ? 1 : -1;
  const int dy = -std::abs(b.Y - a.Y), sy = a.Y < b.Y ? 1 : -1;
  if (dash.on == 0 && (dx == 0 || dy == 0)) {
    // Straight solid lines are one rectangle.
    if (a == b) return;
    if (dy == 0) {
      // A leftward line still excludes b: for a = (5, 3) and b = (2, 3), l is 3 and the strip
      // covers x = 3, 4 and 5.
      const int l = sx > 0 ? a.X : b.X + 1;
      cairo_rectangle(FCairo, l, a.Y, dx, 1);
    } else {
      const int t = sy > 0 ? a.Y : b.Y + 1;
      cairo_rectangle(FCairo, a.X, t, 1, -dy);
    }
    return;
  }
  int err = dx + dy;
  TPoint p = a;
  while (p != b) {
    // dashPhase counts pixels across calls that share it, so a pattern continues around corners.
    // For psDot the period is 6: phases 0 to 2 are on and 3 to 5 are off.
    const bool on = dash.on == 0 || dashPhase % (dash.on + dash.off) < dash.on;
    // A pixel is added before the point advances, and the loop stops on reaching b, so b itself is
    // never drawn.
    if (on) cairo_rectangle(FCairo, p.X, p.Y, 1, 1);
    ++dashPhase;
    const int e2 = 2 * err;
    // Both branches can run in one step, which gives a diagonal move.
    if (e2 >= dy) {
      err += dy;
      p.X += sx;
    }
    if (e2 <= dx) {
      err += dx;
      p.Y += sy;
    }
  }
}

// Strokes the current path (built on pixel centres) with a pen wider than one
// pixel or a curve.
void TCanvas::StrokePath() {
  // This changes the context's line and dash state, so callers hold a StateGuard. A width-3 psDash
  // pen dashes 54 on and 18 off.
  SetSourceColor(FPen.Color());
  const double w = FPen.Width();
  cairo_set_line_width(FCairo, w);
  const DashPattern dash = PatternOf(FPen.Style());
  if (dash.on > 0) {
    const double d[2] = {dash.on * w, dash.off * w};
    cairo_set_dash(FCairo, d, 2, 0);
  }
  if (w > 1) {
    cairo_set_line_join(FCairo, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(FCairo, CAIRO_LINE_CAP_ROUND);
  }
  cairo_stroke(FCairo);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (!Bound()) return;
  const TRect r = Normalized(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  {
    StateGuard guard(FCairo);
    // The brush fills the whole box first, so the outline is drawn over the fill's edge.
    if (FBrush.Style() != bsClear) {
      SetSourceColor(FBrush.Color());
      cairo_rectangle(FCairo, r.Left, r.Top, r.Width(), r.Height());
      cairo_fill(FCairo);
    }
    if (FPen.Style() != psClear) {
      if (ThinPen()) {
        SetSourceColor(FPen.Color());
        // Each segment leaves out its end, so every corner pixel is drawn once, by the segment
        // that starts there.
        const TPoint c[5] = {{r.Left, r.Top},
                             {r.Right - 1, r.Top},
                             {r.Right - 1, r.Bottom - 1},
                             {r.Left, r.Bottom - 1},
                             {r.Left, r.Top}};
        int phase = 0;
        for (int i = 0; i < 4; ++i) PixelLine(c[i], c[i + 1], phase);
        // A 1x1 box has four equal corners, so PixelLine draws nothing and the single pixel is
        // added here.
        if (r.Width() == 1 && r.Height() == 1) cairo_rectangle(FCairo, r.Left, r.Top, 1, 1);
        cairo_fill(FCairo);
      } else {
        // The path runs through the centres of the outer pixel ring. A wider pen spreads half its
        // width to each side of it, partly outside r.
        cairo_rectangle(FCairo, r.Left + 0.5, r.Top + 0.5, r.Width() - 1, r.Height() - 1);
        StrokePath();
      }
    }
  }
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int rx, int ry) {
  if (!Bound()) return;
  const TRect r = Normalized(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  // Radii are taken as absolute values and limited to the box; rx is a full ellipse width, so it
  // is halved below. For a 20x10 box, rx = 30 becomes 20, a corner radius of 10.
  rx = std::clamp(std::abs(rx), 0, r.Width());
  ry = std::clamp(std::abs(ry), 0, r.Height());
  {
    StateGuard guard(FCairo);
    const bool pen = FPen.Style() != psClear;
    if (FBrush.Style() != bsClear) {
      SetSourceColor(FBrush.Color());
      // With a pen, the fill follows the outline's centre path, so the stroke covers the fill's
      // edge. Without one, the fill spans the whole box.
      if (pen) {
        RoundRectPath(FCairo, r.Left + 0.5, r.Top + 0.5, r.Right - 0.5, r.Bottom - 0.5,
                      (rx - 1) / 2.0, (ry - 1) / 2.0);
      } else {
        RoundRectPath(FCairo, r.Left, r.Top, r.Right, r.Bottom, rx / 2.0, ry / 2.0);
      }
      cairo_fill(FCairo);
    }
    if (pen) {
      // This is stroked even for a one-pixel pen, because it is a curve; rx = 9 gives a radius of
      // 4.
      RoundRectPath(FCairo, r.Left + 0.5, r.Top + 0.5, r.Right - 0.5, r.Bottom - 0.5,
                    (rx - 1) / 2.0, (ry - 1) / 2.0);
      StrokePath();
    }
  }
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (!Bound()) return;
  const TRect r = Normalized(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  {
    StateGuard guard(FCairo);
    const bool pen = FPen.Style() != psClear;
    // A box of {0, 0, 10, 6} gives centre (5, 3).
    const double cx = (r.Left + r.Right) / 2.0, cy = (r.Top + r.Bottom) / 2.0;
    // Here the brush is not used at all.
    if (pen && (r.Width() <= 2 || r.Height() <= 2)) {
      // Too small for a curve: the outline is the whole box.
      SetSourceColor(FPen.Color());
      cairo_rectangle(FCairo, r.Left, r.Top, r.Width(), r.Height());
      cairo_fill(FCairo);
    } else {
      if (FBrush.Style() != bsClear) {
        SetSourceColor(FBrush.Color());
        if (pen)
          EllipsePath(FCairo, cx, cy, (r.Width() - 1) / 2.0, (r.Height() - 1) / 2.0);
        else
          EllipsePath(FCairo, cx, cy, r.Width() / 2.0, r.Height() / 2.0);
        cairo_fill(FCairo);
      }
      if (pen) {
        // Radii shrink by half a pixel so the path runs through the centres of the outer pixel
        // ring. A width of 10 gives rx 4.5, spanning 0.5 to 9.5.
        EllipsePath(FCairo, cx, cy, (r.Width() - 1) / 2.0, (r.Height() - 1) / 2.0);
        StrokePath();
      }
    }
  }
  Changed();
}

void TCanvas::LineTo(int x, int y) {
  // The pen position moves before the checks, so it advances even when nothing is drawn. The dash
  // phase restarts with each LineTo.
  const TPoint from = FPenPos;
  FPenPos = {x, y};
  if (!Bound() || FPen.Style() == psClear) return;
  {
    StateGuard guard(FCairo);
    if (ThinPen()) {
      SetSourceColor(FPen.Color());
      int phase = 0;
      PixelLine(from, {x, y}, phase);
      cairo_fill(FCairo);
    } else {
      cairo_move_to(FCairo, from.X + 0.5, from.Y + 0.5);
      cairo_line_to(FCairo, x + 0.5, y + 0.5);
      StrokePath();
    }
  }
  Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  // An empty list leaves the pen position unchanged. A single point moves it but draws nothing.
  if (points.empty()) return;
  FPenPos = points.back();
  if (!Bound() || FPen.Style() == psClear || points.size() < 2) return;
  {
    StateGuard guard(FCairo);
    if (ThinPen()) {
      SetSourceColor(FPen.Color());
      int phase = 0;
      for (std::size_t i = 0; i + 1 < points.size(); ++i) PixelLine(points[i], points[i + 1], phase);
      cairo_fill(FCairo);
    } else {
      cairo_move_to(FCairo, points[0].X + 0.5, points[0].Y + 0.5);
      for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(FCairo, points[i].X + 0.5, points[i].Y + 0.5);
      StrokePath();
    }
  }
  Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  // The fill needs three points. Two points give only a pen line there and back.
  if (!Bound() || points.size() < 2) return;
  {
    StateGuard guard(FCairo);
    if (FBrush.Style() != bsClear && points.size() >= 3) {
      SetSourceColor(FBrush.Color());
      // Even-odd makes self-crossing regions alternate between filled and empty.
      cairo_set_fill_rule(FCairo, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_move_to(FCairo, points[0].X + 0.5, points[0].Y + 0.5);
      for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(FCairo, points[i].X + 0.5, points[i].Y + 0.5);
      cairo_close_path(FCairo);
      cairo_fill(FCairo);
    }
    if (FPen.Style() != psClear) {
      if (ThinPen()) {
        SetSourceColor(FPen.Color());
        int phase = 0;
        for (std::size_t i = 0; i < points.size(); ++i)
          PixelLine(points[i], points[(i + 1) % points.size()], phase);
        // The winding rule is restored for the outline's unit squares; under even-odd, a pixel
        // covered twice where edges cross would cancel out.
        cairo_set_fill_rule(FCairo, CAIRO_FILL_RULE_WINDING);
        cairo_fill(FCairo);
      } else {
        cairo_move_to(FCairo, points[0].X + 0.5, points[0].Y + 0.5);
        for (std::size_t i = 1; i < points.size(); ++i)
          cairo_line_to(FCairo, points[i].X + 0.5, points[i].Y + 0.5);
        cairo_close_path(FCairo);
        StrokePath();
      }
    }
  }
  Changed();
}

TColor TCanvas::Pixels(int x, int y) const {
  if (!Bound()) return -1;
  const TPoint p{x + FOrigin.X, y + FOrigin.Y};
  if (!FClip.Contains(p) || !IsPixelSurface(FSurface)) return -1;
  // The flush makes pending cairo drawing visible in memory before the read.
  cairo_surface_flush(FSurface);
  const unsigned char* data = cairo_image_surface_get_data(FSurface);
  const int stride = cairo_image_surface_get_stride(FSurface);
  const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(data + p.Y * stride)[p.X];
  int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
  if (cairo_image_surface_get_format(FSurface) == CAIRO_FORMAT_ARGB32) {
    const int a = (v >> 24) & 0xFF;
    // A fully transparent ARGB32 pixel reads as black. RGB24 ignores the top byte.
    if (a == 0) return clBlack;
    if (a < 255) {
      // Premultiplied storage: give back the colour itself.
      r = std::min(255, (r * 255 + a / 2) / a);
      g = std::min(255, (g * 255 + a / 2) / a);
      b = std::min(255, (b * 255 + a / 2) / a);
    }
  }
  return RGBColor(r, g, b);
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  if (!Bound()) return;
  const TPoint p{x + FOrigin.X, y + FOrigin.Y};
  if (!FClip.Contains(p)) return;
  const TColor c = ColorToRGB(color);
  if (IsPixelSurface(FSurface)) {
    cairo_surface_flush(FSurface);
    unsigned char* data = cairo_image_surface_get_data(FSurface);
    const int stride = cairo_image_surface_get_stride(FSurface);
    // The pixel is written opaque. mark_dirty then tells cairo the memory changed behind its back.
    reinterpret_cast<std::uint32_t*>(data + p.Y * stride)[p.X] =
        0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
        (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    cairo_surface_mark_dirty_rectangle(FSurface, p.X, p.Y, 1, 1);
  } else {
    StateGuard guard(FCairo);
    SetSourceColor(c);
    // This is in canvas coordinates because the context is translated, unlike p, which is in
    // surface coordinates.
    cairo_rectangle(FCairo, x, y, 1, 1);
    cairo_fill(FCairo);
  }
  Changed();
}

void TCanvas::PaintSurface(cairo_surface_t* source, const TRect& srcRect, const TRect& dest,
                           bool blend) {
  if (!Bound() || source == nullptr || srcRect.IsEmpty() || dest.IsEmpty()) return;
  {
    StateGuard guard(FCairo);
    cairo_rectangle(FCairo, dest.Left, dest.Top, dest.Width(), dest.Height());
    // The clip keeps padded or scaled sampling from painting outside dest.
    cairo_clip(FCairo);
    // SOURCE replaces the destination's pixels, alpha included; OVER blends them using the
    // source's alpha.
    cairo_set_operator(FCairo, blend ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    if (srcRect.Width() == dest.Width() && srcRect.Height() == dest.Height()) {
      // The surface is offset so srcRect's corner lands on dest's: src {5, 5, 15, 15} into dest
      // {0, 0, 10, 10} puts the surface at (-5, -5).
      cairo_set_source_surface(FCairo, source, dest.Left - srcRect.Left, dest.Top - srcRect.Top);
      cairo_pattern_set_filter(cairo_get_source(FCairo), CAIRO_FILTER_NEAREST);
      cairo_paint(FCairo);
    } else {
      // Scaled: sample only srcRect, its edge pixels repeated outward, so the
      // border of the result is not darkened by what lies outside.
      cairo_surface_t* sub = source;
      TRect s = srcRect;
      bool whole = false;
      if (cairo_surface_get_type(source) == CAIRO_SURFACE_TYPE_IMAGE) {
        const TRect full{0, 0, cairo_image_surface_get_width(source),
                         cairo_image_surface_get_height(source)};
        whole = srcRect == full;
        // When srcRect lies inside the image but is not all of it, a sub-surface view with local
        // coordinates lets PAD repeat srcRect's own edges. Otherwise it would repeat the
        // neighbours. A source not handled here uses EXTEND_NONE.
        if (!whole && full.Intersect(srcRect) == srcRect) {
          sub = cairo_surface_create_for_rectangle(source, srcRect.Left, srcRect.Top,
                                                   srcRect.Width(), srcRect.Height());
          s = {0, 0, srcRect.Width(), srcRect.Height()};
          whole = true;
        }
      }
      cairo_pattern_t* pattern = cairo_pattern_create_for_surface(sub);
      cairo_matrix_t m;
      // The matrix maps destination points to source points. For s {0, 0, 10, 10} and dest {20,
      // 20, 40, 40}, the scale is 0.5 and (30, 30) samples (5, 5).
      cairo_matrix_init_translate(&m, s.Left, s.Top);
      cairo_matrix_scale(&m, static_cast<double>(s.Width()) / dest.Width(),
                         static_cast<double>(s.Height()) / dest.Height());
      cairo_matrix_translate(&m, -dest.Left, -dest.Top);
      cairo_pattern_set_matrix(pattern, &m);
      cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
      cairo_pattern_set_extend(pattern, whole ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
      cairo_set_source(FCairo, pattern);
      cairo_paint(FCairo);
      cairo_pattern_destroy(pattern);
      if (sub != source) cairo_surface_destroy(sub);
    }
  }
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect) {
  if (!Bound() || !source.Bound() || dest.IsEmpty() || srcRect.IsEmpty()) return;
  // Only srcRect is converted to the source's surface coordinates; dest stays in this canvas's
  // coordinates for PaintSurface.
  const TRect s = srcRect.Offset(source.FOrigin.X, source.FOrigin.Y);
  if (source.FSurface != FSurface) {
    PaintSurface(source.FSurface, s, dest, false);
    return;
  }
  // Same surface: take the source block out first, so an overlapping
  // destination cannot feed on pixels it has just written.
  cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.Width(), s.Height());
  cairo_t* t = cairo_create(tmp);
  cairo_set_operator(t, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(t, FSurface, -s.Left, -s.Top);
  cairo_paint(t);
  cairo_destroy(t);
  PaintSurface(tmp, {0, 0, s.Width(), s.Height()}, dest, false);
  cairo_surface_destroy(tmp);
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  // The graphic paints itself at its natural size at (x, y). Empty graphics are skipped.
  graphic.Draw(*this, Bounds(x, y, graphic.Width(), graphic.Height()));
}

void TCanvas::StretchDraw(const TRect& dest, const TGraphic& graphic) {
  if (graphic.Empty()) return;
  graphic.Draw(*this, dest);
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  // The text is measured before the Bound check, so the pen position moves even on an unbound
  // canvas.
  const TPoint ext = FFont.TextExtent(text);
  FPenPos = {x + ext.X, y};
  if (!Bound()) return;
  {
    StateGuard guard(FCairo);
    if (FBrush.Style() != bsClear) {
      SetSourceColor(FBrush.Color());
      cairo_rectangle(FCairo, x, y, ext.X, ext.Y);
      cairo_fill(FCairo);
    }
    FFont.PaintText(FCairo, x, y, text);
  }
  Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  if (!Bound() || r.IsEmpty()) return;
  {
    StateGuard guard(FCairo);
    cairo_rectangle(FCairo, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(FCairo);
    if (FBrush.Style() != bsClear) {
      SetSourceColor(FBrush.Color());
      // The paint fills the whole clip, so the brush covers all of r rather than just the text's
      // extent.
      cairo_paint(FCairo);
    }
    FFont.PaintText(FCairo, x, y, text);
  }
  Changed();
}

int TCanvas::DrawText(TRect& r, std::string_view text, unsigned flags) {
  TTextFormat format;
  // Wrapping needs DT_WORDBREAK without DT_SINGLELINE. DT_CENTER wins when DT_RIGHT is also set.
  format.Prefix = (flags & DT_NOPREFIX) == 0;
  format.SingleLine = (flags & DT_SINGLELINE) != 0;
  const bool wrap = (flags & DT_WORDBREAK) != 0 && !format.SingleLine;
  if (wrap) format.WrapWidth = std::max(0, r.Width());
  if (flags & DT_CENTER)
    format.Align = TTextFormat::AlignCenter;
  else if (flags & DT_RIGHT)
    format.Align = TTextFormat::AlignRight;

  const TPoint ext = FFont.TextExtent(text, format);
  // The rectangle is computed even when the canvas is unbound.
  if (flags & DT_CALCRECT) {
    r.Right = r.Left + ext.X;
    r.Bottom = r.Top + ext.Y;
    return ext.Y;
  }
  if (!Bound()) return ext.Y;

  // A wrapped layout is as wide as r and aligns its own lines; otherwise the
  // block is placed in r by the alignment.
  int x = r.Left;
  int boxWidth = ext.X;
  if (wrap) {
    boxWidth = r.Width();
  } else if (format.Align == TTextFormat::AlignCenter) {
    // r 100 wide and text 40 wide give x = r.Left + 30. DT_VCENTER below works the same way and
    // wins over DT_BOTTOM.
    x = r.Left + (r.Width() - ext.X) / 2;
  } else if (format.Align == TTextFormat::AlignRight) {
    x = r.Right - ext.X;
  }
  int y = r.Top;
  if (flags & DT_VCENTER)
    y = r.Top + (r.Height() - ext.Y) / 2;
  else if (flags & DT_BOTTOM)
    y = r.Bottom - ext.Y;

  {
    StateGuard guard(FCairo);
    if ((flags & DT_NOCLIP) == 0) {
      cairo_rectangle(FCairo, r.Left, r.Top, r.Width(), r.Height());
      cairo_clip(FCairo);
    }
    if (FBrush.Style() != bsClear) {
      SetSourceColor(FBrush.Color());
      // A wrapped layout's background spans r's full width from r.Left. Otherwise it covers only
      // the text block.
      cairo_rectangle(FCairo, wrap ? r.Left : x, y, boxWidth, ext.Y);
      cairo_fill(FCairo);
    }
    FFont.PaintText(FCairo, x, y, text, format);
  }
  Changed();
  return ext.Y;
}
