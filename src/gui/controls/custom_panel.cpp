/*
 * Sets up the panel control and draws it. The constructor gives it container style, a default size
 * and colour. Each bevel, border or alignment setter does nothing when the value is unchanged, and
 * otherwise stores it and repaints. Paint draws the outer bevel, the border, the inner bevel, the
 * fill and the caption, in that order; each Frame3D call shrinks the shared rectangle, so the next
 * layer lands inside the last. DrawFocusMark saves the canvas pen and brush and puts them back
 * afterwards.
 */
#include "gui/controls/custom_panel.h"

#include "gui/graphics/canvas.h"
#include "gui/kernel/screen.h"

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() | csAcceptsControls | csSetCaption | csOpaque);
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::SetName(const std::string& NewName) {
  // The name is read before the base setter replaces it, so the caption can still be compared with
  // the name it used to mirror.
  std::string old = Name();
  TCustomControl::SetName(NewName);
  // A panel named at run time shows its name until it gets a caption of its own.
  if ((ControlStyle() & csSetCaption) && !IsLoading() && Caption() == old) SetCaption(NewName);
}

void TCustomPanel::SetBevelInner(TBevelCut v) {
  if (v == FBevelInner) return;
  FBevelInner = v;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut v) {
  if (v == FBevelOuter) return;
  FBevelOuter = v;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(int v) {
  if (v == FBevelWidth) return;
  // The width is kept unscaled; Paint passes it through Scaled each time it draws.
  FBevelWidth = v;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TPanelBorderStyle v) {
  if (v == FBorderStyle) return;
  FBorderStyle = v;
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Invalidate();
}

void Frame3D(TCanvas& Canvas, TRect& r, TColor TopColor, TColor BottomColor, int Width) {
  // Each pass draws one ring, with the top and left edges in TopColor and the right and bottom
  // edges in BottomColor, then moves r in by one pixel on every side. For example, r =
  // (0,0,185,41) with Width 2 ends as (2,2,183,39).
  for (int i = 0; i < Width; ++i) {
    Canvas.Pen().SetColor(TopColor);
    Canvas.MoveTo(r.Left, r.Bottom - 1);
    Canvas.LineTo(r.Left, r.Top);
    Canvas.LineTo(r.Right - 1, r.Top);
    Canvas.Pen().SetColor(BottomColor);
    Canvas.LineTo(r.Right - 1, r.Bottom - 1);
    Canvas.LineTo(r.Left - 1, r.Bottom - 1);
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
}

void DrawFocusMark(TCanvas& Canvas, const TRect& r, TColor Dots, TColor Under) {
  if (r.IsEmpty()) return;
  // These copies are restored at the end, so callers find the pen and brush unchanged.
  const TPen pen = Canvas.Pen();
  const TBrush brush = Canvas.Brush();
  const int u = Scaled(1);
  Canvas.Pen().SetWidth(1);
  Canvas.Brush().SetStyle(bsClear);
  // At a scale of one, a dotted pen gives the mark; at larger scales the dots are drawn as filled
  // squares instead.
  if (u <= 1) {
    if (Under != clNone) {
      Canvas.Pen().SetStyle(psSolid);
      Canvas.Pen().SetColor(Under);
      Canvas.Rectangle(r);
    }
    Canvas.Pen().SetStyle(psDot);
    Canvas.Pen().SetColor(Dots);
    Canvas.Rectangle(r);
  } else {
    // Square dots u wide, u apart, round the frame's four edges.
    Canvas.Brush().SetStyle(bsSolid);
    const TRect edges[4] = {Rect(r.Left, r.Top, r.Right, r.Top + u), Rect(r.Right - u, r.Top, r.Right, r.Bottom),
                            Rect(r.Left, r.Bottom - u, r.Right, r.Bottom), Rect(r.Left, r.Top, r.Left + u, r.Bottom)};
    if (Under != clNone) {
      Canvas.Brush().SetColor(Under);
      for (const TRect& e : edges) Canvas.FillRect(e.Intersect(r));
    }
    Canvas.Brush().SetColor(Dots);
    // The step is 2u. With u = 2, squares start at Left, Left+4, Left+8 and so on, each 2 wide;
    // Intersect trims the last one to r.
    for (int x = r.Left; x < r.Right; x += 2 * u) {
      Canvas.FillRect(Rect(x, r.Top, x + u, r.Top + u).Intersect(r));
      Canvas.FillRect(Rect(x, r.Bottom - u, x + u, r.Bottom).Intersect(r));
    }
    for (int y = r.Top; y < r.Bottom; y += 2 * u) {
      Canvas.FillRect(Rect(r.Left, y, r.Left + u, y + u).Intersect(r));
      Canvas.FillRect(Rect(r.Right - u, y, r.Right, y + u).Intersect(r));
    }
  }
  Canvas.SetPen(pen);
  Canvas.SetBrush(brush);
}

void TCustomPanel::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  if (FBevelOuter != bvNone) {
    bool raised = FBevelOuter == bvRaised;
    Frame3D(c, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, Scaled(FBevelWidth));
  }
  if (BorderWidth() > 0) {
    // The border uses the panel's own colour, so it shows as plain space between the two bevels.
    Frame3D(c, r, ShownColor(), ShownColor(), BorderWidth());
  }
  if (FBevelInner != bvNone) {
    bool raised = FBevelInner == bvRaised;
    Frame3D(c, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, Scaled(FBevelWidth));
  }
  c.Brush().SetColor(ShownColor());
  c.Brush().SetStyle(bsSolid);
  // The fill covers only what the frames left of r.
  c.FillRect(r);
  if (!Caption().empty()) {
    c.Brush().SetStyle(bsClear);
    c.SetFont(Font());
    c.Font().SetColor(ShownFontColor());
    unsigned align = FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    c.DrawText(r, Caption(), align | DT_VCENTER | DT_SINGLELINE);
  }
}
