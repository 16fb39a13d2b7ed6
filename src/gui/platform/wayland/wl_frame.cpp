/*
 * Sizes, hit-tests and paints the frame the program draws itself around a Wayland window.
 * FrameExtentsOf gives the border and caption thickness for a style at a scale, and HitFrame,
 * ButtonRect and DrawFrame derive every region from those extents, so what the pointer hits
 * matches what is painted. DrawFrame wraps the caller's pixels in a cairo surface and clips it so
 * the client area stays untouched. It then paints the background, outline, buttons and the
 * shortened title. Colours follow the look's dark and active flags; the hot close button is red in
 * both themes.
 */
#include "gui/platform/wayland/wl_frame.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace platform::wayland {

namespace {

// Sizes at scale 1, in pixels.
constexpr int kWindowBorder = 4;
// The caption is added to the border for the top extent: a Window at scale 2 gets left, right and
// bottom 8 and top 60.
constexpr int kWindowCaption = 26;
constexpr int kToolBorder = 2;
constexpr int kToolCaption = 18;
// The band along the edges that sizes a window, inside its border and the
// caption's top.
constexpr int kGrip = 6;

struct Colours {
  double caption[3], text[3], border[3], hot[3], closeHot[3];
};

// From 8-bit values, so that each lands on the screen exactly.
constexpr double C(int v) { return v / 255.0; }

Colours ColoursOf(const FrameLook& look) {
  const double closeHot[3] = {C(196), C(43), C(28)};
  Colours c{};
  auto set = [](double* to, int r, int g, int b) {
    to[0] = C(r);
    to[1] = C(g);
    to[2] = C(b);
  };
  // Inactive windows get a flatter caption and dimmer text; the border and hot colours do not
  // depend on activity.
  if (look.dark) {
    set(c.caption, look.active ? 51 : 41, look.active ? 51 : 41, look.active ? 56 : 43);
    set(c.text, look.active ? 242 : 153, look.active ? 242 : 153, look.active ? 242 : 158);
    set(c.border, 36, 36, 38);
    set(c.hot, 82, 82, 89);
  } else {
    set(c.caption, look.active ? 217 : 238, look.active ? 219 : 238, look.active ? 224 : 240);
    set(c.text, look.active ? 26 : 115, look.active ? 26 : 115, look.active ? 31 : 120);
    set(c.border, 158, 161, 168);
    set(c.hot, 189, 191, 199);
  }
  for (int i = 0; i < 3; ++i) c.closeHot[i] = closeHot[i];
  return c;
}

// The buttons' squares in the caption, from the right: close, then maximise.
TRect ButtonRect(FrameStyle style, int scale, int w, int index) {
  const FrameExtents f = FrameExtentsOf(style, scale);
  // The top extent includes the top border, so subtracting the border width leaves the caption: 30
  // - 4 = 26 for a Window at scale 1.
  const int size = f.top - f.left;  // the caption's height
  // Index 0 is rightmost: for w 400 at scale 1, close spans x 370 to 396 and maximise 344 to 370,
  // both from y 4 to 30.
  const int right = w - f.right - index * size;
  return Rect(right - size, f.left, right, f.left + size);
}

}  // namespace

FrameExtents FrameExtentsOf(FrameStyle style, int scale) {
  switch (style) {
    case FrameStyle::Window:
      return {kWindowBorder * scale, (kWindowBorder + kWindowCaption) * scale, kWindowBorder * scale,
              kWindowBorder * scale};
    case FrameStyle::Tool:
      return {kToolBorder * scale, (kToolBorder + kToolCaption) * scale, kToolBorder * scale, kToolBorder * scale};
    case FrameStyle::None:
      break;
  }
  // None, or any value outside the enum, gets zero extents.
  return {};
}

FramePart HitFrame(FrameStyle style, const FrameLook& look, int w, int h, int x, int y) {
  if (style == FrameStyle::None) return FramePart::Client;
  const FrameExtents f = FrameExtentsOf(style, look.scale);
  // The client test comes first, so the grip bands below only ever act on the frame's pixels.
  if (x >= f.left && x < w - f.right && y >= f.top && y < h - f.bottom) return FramePart::Client;
  if (look.resizable && !look.maximized) {
    // The grip is at least the border's width: max(6, 4) = 6 for a Window at scale 1.
    const int g = std::max(kGrip * look.scale, f.left);
    // Top sizing uses only the border above the caption (y < f.left), so the caption itself stays
    // for dragging.
    const bool left = x < g, right = x >= w - g, top = y < f.left, bottom = y >= h - g;
    // Corners reach twice the grip along the top and bottom edges, a larger diagonal target than
    // the border alone.
    const bool nearLeft = x < 2 * g, nearRight = x >= w - 2 * g;
    if (top && nearLeft) return FramePart::TopLeft;
    if (top && nearRight) return FramePart::TopRight;
    if (bottom && nearLeft) return FramePart::BottomLeft;
    if (bottom && nearRight) return FramePart::BottomRight;
    if (top) return FramePart::Top;
    if (bottom) return FramePart::Bottom;
    // Side sizing starts only below the caption, so the caption's ends still drag.
    if (left && y >= f.top) return FramePart::Left;
    if (right && y >= f.top) return FramePart::Right;
  }
  if (y >= f.left && y < f.top) {
    if (ButtonRect(style, look.scale, w, 0).Contains({x, y})) return FramePart::Close;
    // Maximise is hit only where DrawFrame draws it: Window style and resizable, the same test as
    // its button count.
    if (style == FrameStyle::Window && look.resizable && ButtonRect(style, look.scale, w, 1).Contains({x, y}))
      return FramePart::Maximize;
    return FramePart::Caption;
  }
  return FramePart::Caption;  // the border of a window that does not size: it drags
}

void DrawFrame(FrameStyle style, const FrameLook& look, const std::string& title, std::uint32_t* pixels, int stride,
               int w, int h) {
  if (style == FrameStyle::None || !pixels || w <= 0 || h <= 0) return;
  const FrameExtents f = FrameExtentsOf(style, look.scale);
  const Colours c = ColoursOf(look);
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, w, h, stride);
  cairo_t* cr = cairo_create(s);
  // Only the frame: the client area is the library's.
  cairo_rectangle(cr, 0, 0, w, h);
  // With the even-odd rule, the whole rectangle and the client rectangle together clip to the ring
  // between them.
  cairo_rectangle(cr, f.left, f.top, w - f.left - f.right, h - f.top - f.bottom);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, c.caption[0], c.caption[1], c.caption[2]);
  cairo_paint(cr);
  // A one-pixel outline around the whole.
  const double line = look.scale;
  cairo_set_source_rgb(cr, c.border[0], c.border[1], c.border[2]);
  cairo_set_line_width(cr, line);
  // Inset by half the line width, the stroke covers exactly the outermost scale pixels instead of
  // straddling the edge.
  cairo_rectangle(cr, line / 2, line / 2, w - line, h - line);
  cairo_stroke(cr);

  // The buttons: close (a cross), maximise (a square, or two when maximised).
  const int buttons = style == FrameStyle::Window && look.resizable ? 2 : 1;
  for (int i = 0; i < buttons; ++i) {
    const FramePart part = i == 0 ? FramePart::Close : FramePart::Maximize;
    const TRect r = ButtonRect(style, look.scale, w, i);
    if (look.hot == part || look.pressed == part) {
      const double* bg = part == FramePart::Close ? c.closeHot : c.hot;
      cairo_set_source_rgb(cr, bg[0], bg[1], bg[2]);
      cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
      cairo_fill(cr);
    }
    const bool white = part == FramePart::Close && (look.hot == part || look.pressed == part);
    if (white) cairo_set_source_rgb(cr, 1, 1, 1);
    else cairo_set_source_rgb(cr, c.text[0], c.text[1], c.text[2]);
    // The glyph is 34% of the button's height: about 8.8 pixels in a 26-pixel caption.
    const double glyph = r.Height() * 0.34, cx = r.Left + r.Width() / 2.0, cy = r.Top + r.Height() / 2.0;
    cairo_set_line_width(cr, look.scale);
    if (part == FramePart::Close) {
      cairo_move_to(cr, cx - glyph / 2, cy - glyph / 2);
      cairo_line_to(cr, cx + glyph / 2, cy + glyph / 2);
      cairo_move_to(cr, cx + glyph / 2, cy - glyph / 2);
      cairo_line_to(cr, cx - glyph / 2, cy + glyph / 2);
    } else if (look.maximized) {
      const double g = glyph * 0.8, o = glyph * 0.25;
      cairo_rectangle(cr, cx - g / 2 + o, cy - g / 2 - o, g, g);
      // The half-pixel shift puts one-pixel lines on pixel centres at scale 1, so they stay sharp.
      cairo_rectangle(cr, cx - g / 2 - o + 0.5, cy - g / 2 + o + 0.5, g, g);
    } else {
      cairo_rectangle(cr, cx - glyph / 2 + 0.5, cy - glyph / 2 + 0.5, glyph, glyph);
    }
    cairo_stroke(cr);
  }

  // The title, at the left of the caption, cut short before the buttons.
  if (!title.empty()) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    pango_font_description_set_weight(font, style == FrameStyle::Window ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    const int px = style == FrameStyle::Window ? 12 : 11;
    // Absolute size in Pango units: 12 pixels at scale 2 becomes 24 * PANGO_SCALE.
    pango_font_description_set_absolute_size(font, px * look.scale * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, title.c_str(), static_cast<int>(title.size()));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    const int left = f.left + 6 * look.scale;
    // For a resizable Window 400 wide at scale 1: left 10, room = 400 - 4 - 2 * 26 - 10 - 4 = 330.
    const int room = w - f.right - buttons * (f.top - f.left) - left - 4 * look.scale;
    if (room > 0) {
      pango_layout_set_width(layout, room * PANGO_SCALE);
      int tw = 0, th = 0;
      pango_layout_get_pixel_size(layout, &tw, &th);
      cairo_set_source_rgb(cr, c.text[0], c.text[1], c.text[2]);
      // Centres the text vertically in the caption: a 15-pixel line in a 26-pixel caption starts
      // at y = 4 + 5.5.
      cairo_move_to(cr, left, f.left + (f.top - f.left - th) / 2.0);
      pango_cairo_show_layout(cr, layout);
    }
    g_object_unref(layout);
  }
  cairo_destroy(cr);
  // Flushing after the cairo context is gone makes sure every drawing operation has reached the
  // caller's pixels before they are used.
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
}

}  // namespace platform::wayland
