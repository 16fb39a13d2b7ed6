#pragma once
// A drawing surface with the semantics of a classic desktop canvas: integer
// pixel coordinates, Right and Bottom exclusive, a one-pixel pen drawn on the
// pixel grid, shapes without antialiasing, text through the library's text
// engine. A canvas draws on a cairo surface at an origin, inside a clip
// rectangle; a control's canvas is its parent's surface at the control's place,
// so the control can read what was painted beneath it.

#include <string>
#include <string_view>
#include <vector>

#include "gui/graphics/font.h"
#include "gui/graphics/pen_brush.h"
#include "gui/core/types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class TGraphic;

// DrawText flags; combine with |.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;

class TCanvas : public TObject {
 public:
  // A canvas on nothing: every drawing call does nothing until Bind.
  TCanvas();
  // Draws on surface with (0, 0) at origin (surface coordinates), clipped to
  // clip (surface coordinates) and to the surface.
  TCanvas(cairo_surface_t* surface, TPoint origin, TRect clip);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  std::string_view ClassName() const override { return "TCanvas"; }

  // Moves the canvas to another surface or place; pen, brush, font and pen
  // position stay.
  void Bind(cairo_surface_t* surface, TPoint origin, TRect clip);
  void Unbind();
  bool Bound() const { return FCairo != nullptr; }

  // The library's own access. The context's base state holds the origin
  // translation and the clip; every canvas call saves and restores around it.
  cairo_t* Handle() const { return FCairo; }
  cairo_surface_t* Surface() const { return FSurface; }
  TPoint Origin() const { return FOrigin; }
  // The clip rectangle in canvas coordinates.
  TRect ClipRect() const;

  TPen& Pen() { return FPen; }
  const TPen& Pen() const { return FPen; }
  void SetPen(const TPen& value) { FPen.Assign(value); }
  TBrush& Brush() { return FBrush; }
  const TBrush& Brush() const { return FBrush; }
  void SetBrush(const TBrush& value) { FBrush.Assign(value); }
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& value) { FFont.Assign(value); }

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint p) { FPenPos = p; }

  // Fills with the brush (nothing for a clear brush).
  void FillRect(const TRect& r);
  // A one-pixel border in the brush colour.
  void FrameRect(const TRect& r);
  // Outline with the pen, inside filled with the brush. With a one-pixel pen
  // the outline covers exactly the pixels Left..Right-1 and Top..Bottom-1.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  // Corners rounded by quarters of an ellipse rx wide and ry high.
  void RoundRect(int x1, int y1, int x2, int y2, int rx, int ry);
  // The ellipse inscribed in the rectangle, same pixel rules as Rectangle.
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void MoveTo(int x, int y) { FPenPos = {x, y}; }
  // A line from the pen position to (x, y), without the end pixel.
  void LineTo(int x, int y);
  void Polyline(const std::vector<TPoint>& points);
  // Closed and filled (alternate fill rule).
  void Polygon(const std::vector<TPoint>& points);

  // 0x00BBGGRR; -1 for a point outside the clip or an unbound canvas.
  TColor Pixels(int x, int y) const;
  void SetPixels(int x, int y, TColor color);

  // Copies srcRect of source (source canvas coordinates) into dest: a 1:1
  // block copy when both have the same size, filtered scaling otherwise.
  // Source and destination may be the same surface and may overlap.
  void CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect);
  void Draw(int x, int y, const TGraphic& graphic);
  void StretchDraw(const TRect& dest, const TGraphic& graphic);

  // Text in the font, its background filled with the brush unless clear. The
  // pen position moves to the text's right end.
  void TextOut(int x, int y, std::string_view text);
  // As TextOut, clipped to r, and r filled with the brush unless clear.
  void TextRect(const TRect& r, int x, int y, std::string_view text);
  int TextWidth(std::string_view text) const { return FFont.TextExtent(text).X; }
  int TextHeight(std::string_view text) const { return FFont.TextExtent(text).Y; }
  TPoint TextExtent(std::string_view text) const { return FFont.TextExtent(text); }
  // Formatted text in r (see the DT_ flags); "&" marks an underlined
  // character unless DT_NOPREFIX. With DT_CALCRECT nothing is drawn and r's
  // Right and Bottom are set to what the text needs. Returns the text height.
  int DrawText(TRect& r, std::string_view text, unsigned flags);

  // Library use: paints srcRect of a cairo image surface into dest (canvas
  // coordinates), exact at 1:1, filtered when scaled. With blend the source's
  // alpha is honoured (painted over); otherwise its pixels replace the
  // destination's.
  void PaintSurface(cairo_surface_t* source, const TRect& srcRect, const TRect& dest, bool blend);

  // Fired after every drawing call.
  TNotifyEvent OnChange;

 private:
  void Changed();
  void SetSourceColor(TColor c) const;
  // Pixel-exact one-pixel line from a to b without b, in the pen's dash pattern.
  void PixelLine(TPoint a, TPoint b, int& dashPhase);
  void StrokePath();
  bool ThinPen() const { return FPen.Width() <= 1; }

  cairo_surface_t* FSurface = nullptr;
  cairo_t* FCairo = nullptr;
  TPoint FOrigin;
  TRect FClip;  // surface coordinates
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TPoint FPenPos;
};
