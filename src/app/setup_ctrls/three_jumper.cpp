#include "app/setup_ctrls/three_jumper.h"

#include <algorithm>
#include <cstring>

#include "gui/core/translation.h"
#include "gui/core/color_scheme.h"
#include "gui/graphics/canvas.h"
#include "gui/widgets/radio_button.h"

namespace {

// num / den rounded to the nearest integer, halves to the even neighbour (den > 0).
int RoundHalfEven(int num, int den) {
  int q = num / den, rem = num % den;
  if (rem < 0) {
    --q;
    rem += den;
  }
  if (2 * rem > den || (2 * rem == den && (q & 1) != 0)) ++q;
  return q;
}

}  // namespace

TJumperState NextJumperState(TJumperState Current, bool AllowOpen) {
  switch (Current) {
    case jsOpen: return jsLeft;
    case jsLeft: return jsRight;
    case jsRight: return AllowOpen ? jsOpen : jsLeft;
  }
  return jsLeft;
}

TJumperGeometry JumperGeometry(int w, int h) {
  TJumperGeometry g;
  g.q = RoundHalfEven(2 * (w - 2), 9);  // (w - 2) / 4.5
  g.xL = g.q + 1;
  g.xM = w / 2;
  g.xR = w - g.xL;
  g.yC = h / 2;
  g.r = std::min(g.q / 3, RoundHalfEven(h - 2, 4));
  g.s = (g.xM - g.xL + 2) / 2;
  return g;
}

TJumperLook SchemeJumperLook(TJumperLook Look) {
  const TColorScheme scheme = ColorScheme();
  if (scheme == TColorScheme::Light) return Look;
  Look.OutlineColor = clWindowFrame;
  if (IsHighContrastScheme(scheme)) {
    // Between black and white there is room for two steps of the scheme's
    // boundary contrast, no more: the base is the grey between them, the
    // shunt the text's colour and the pins the window's.
    Look.BaseColor = RGBColor(0x76, 0x76, 0x76);
    Look.JumperColor = clWindowText;
    Look.PinColor = clWindow;
    return Look;
  }
  const double edge = SchemeEdgeContrast(scheme);
  Look.BaseColor = ReachContrast(Look.BaseColor, ColorToRGB(Look.Background), edge);
  Look.JumperColor = ReachContrast(Look.JumperColor, Look.BaseColor, edge);
  Look.PinColor = ReachContrast(ReachContrast(Look.PinColor, Look.BaseColor, edge), Look.JumperColor, edge);
  return Look;
}

void DrawUprightJumper(TCanvas& Canvas, int w, int h, const TJumperLook& Look) {
  const TJumperGeometry g = JumperGeometry(w, h);
  TPen& pen = Canvas.Pen();
  TBrush& brush = Canvas.Brush();
  pen.SetStyle(psSolid);
  pen.SetWidth(1);

  pen.SetColor(Look.Background);
  brush.SetColor(Look.Background);
  Canvas.Rectangle(0, 0, w, h);

  pen.SetColor(Look.Outlined ? Look.OutlineColor : Look.BaseColor);
  brush.SetColor(Look.BaseColor);
  Canvas.RoundRect(1, 1, w - 1, h - 1, h / 2, h / 2);

  // The shunt spans the full height, over the base's outline, like the plastic
  // cap standing above the header.
  pen.SetColor(Look.OutlineColor);
  brush.SetColor(Look.JumperColor);
  if (Look.State == jsLeft) Canvas.Rectangle(0, 0, g.xM + g.s, h);
  if (Look.State == jsRight) Canvas.Rectangle(g.xM - g.s, 0, w, h);

  // Pins last, so they show through the shunt.
  pen.SetStyle(psClear);
  brush.SetColor(Look.PinColor);
  for (int x : {g.xL, g.xM, g.xR}) Canvas.Ellipse(x - g.r, g.yC - g.r, x + g.r, g.yC + g.r);
}

void TurnJumperBitmap(TBitmap& Upright, TBitmap& Oriented, TOrientationType Orientation) {
  const int w = Upright.Width(), h = Upright.Height();
  const bool quarter = IsVerticalOrientation(Orientation);
  Oriented.SetSize(quarter ? h : w, quarter ? w : h);
  if (w == 0 || h == 0) return;
  const std::uint8_t* src = Upright.ScanLine(0);
  const int srcStride = Upright.ScanLineStride();
  std::uint8_t* dst = Oriented.ScanLine(0);
  const int dstStride = Oriented.ScanLineStride();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(y) * srcStride;
    if (Orientation == otUp) {
      std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * dstStride, row, static_cast<std::size_t>(w) * 4);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      int dx = x, dy = y;
      switch (Orientation) {
        case otDown: dx = w - 1 - x, dy = h - 1 - y; break;
        case otLeft: dx = y, dy = w - 1 - x; break;
        case otRight: dx = h - 1 - y, dy = x; break;
        case otUp: break;
      }
      std::memcpy(dst + static_cast<std::ptrdiff_t>(dy) * dstStride + static_cast<std::ptrdiff_t>(dx) * 4,
                  row + static_cast<std::ptrdiff_t>(x) * 4, 4);
    }
  }
  Oriented.Modified();
}

TThreeJumper::TThreeJumper(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FUprightBitmap(std::make_unique<TBitmap>()),
      FOrientedBitmap(std::make_unique<TBitmap>()) {
  // Lets the library paint the control's image onto another canvas.
  SetControlStyle(ControlStyle() | csReplicatable);
  SetBounds(Left(), Top(), 43, 18);
  FJumperState = jsOpen;
  FBaseColor = clGray;
  FPinColor = clYellow;
  FJumperColor = clMaroon;
  FOrientation = otUp;
  FBorderStyle = bsSingle;
  FAllowOpen = true;
  FSwapPending = false;
  FPaintedOnce = false;
}

TThreeJumper::~TThreeJumper() = default;

void TThreeJumper::SetJumperState(TJumperState Value) {
  if (Value == FJumperState) return;
  if (Value == jsOpen && !FAllowOpen) return;
  FJumperState = Value;
  Invalidate();
  NotifyAccessible(this, TAccEvent::NameChanged);
}

void TThreeJumper::SetBaseColor(TColor Value) {
  if (Value == FBaseColor) return;
  FBaseColor = Value;
  Invalidate();
}

void TThreeJumper::SetPinColor(TColor Value) {
  if (Value == FPinColor) return;
  FPinColor = Value;
  Invalidate();
}

void TThreeJumper::SetJumperColor(TColor Value) {
  if (Value == FJumperColor) return;
  FJumperColor = Value;
  Invalidate();
}

void TThreeJumper::SetOrientation(TOrientationType Value) {
  if (Value == FOrientation) return;
  // NOTE: The flag is set, not toggled, by a change into the other pair. A
  // change that comes back to the pair the size was last laid out for
  // withdraws it again: otherwise otUp -> otLeft -> otUp between two paints
  // would exchange width and height of a jumper that is still horizontal.
  if (IsVerticalOrientation(Value) != IsVerticalOrientation(FOrientation))
    FSwapPending = IsVerticalOrientation(Value) != FLaidOutVertical;
  FOrientation = Value;
  Invalidate();
}

void TThreeJumper::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  Invalidate();
}

void TThreeJumper::SetAllowOpen(bool Value) {
  if (Value == FAllowOpen) return;
  FAllowOpen = Value;
  if (!FAllowOpen && FJumperState == jsOpen) SetJumperState(jsLeft);
  Invalidate();
}

void TThreeJumper::Click() {
  SetJumperState(NextJumperState(FJumperState, FAllowOpen));
  TGraphicControl::Click();
}

TColor TThreeJumper::BackgroundColor() const {
  // An exact class-name match: a panel derived from the option panel keeps
  // the button face, as any other parent does.
  if (Parent() != nullptr && Parent()->ClassName() == "TRadioPanel") return Parent()->ShownColor();
  return clBtnFace;
}

void TThreeJumper::Paint() {
  const bool vertical = IsVerticalOrientation(FOrientation);
  const int w = vertical ? Height() : Width();
  const int h = vertical ? Width() : Height();
  FUprightBitmap->SetSize(w, h);

  TCanvas& canvas = FUprightBitmap->Canvas();
  const TPen savedPen = canvas.Pen();
  const TBrush savedBrush = canvas.Brush();
  TJumperLook look;
  look.Background = BackgroundColor();
  look.BaseColor = FBaseColor;
  look.PinColor = FPinColor;
  look.JumperColor = FJumperColor;
  look.Outlined = FBorderStyle == bsSingle;
  look.State = FJumperState;
  DrawUprightJumper(canvas, w, h, SchemeJumperLook(look));
  canvas.SetPen(savedPen);
  canvas.SetBrush(savedBrush);

  TurnJumperBitmap(*FUprightBitmap, *FOrientedBitmap, FOrientation);

  // NOTE: The size given before the first paint (the layout's) is already the
  // turned one. A later change across the pairs exchanges width and height
  // here; this paint still shows the drawing of the old size, and the resize
  // brings the paint that shows it at the new one.
  if (FSwapPending) {
    FSwapPending = false;
    if (FPaintedOnce) {
      const int oldWidth = Width(), oldHeight = Height();
      SetWidth(oldHeight);
      SetHeight(oldWidth);
    }
  }
  FLaidOutVertical = vertical;

  const int cw = std::min(Width(), FOrientedBitmap->Width());
  const int ch = std::min(Height(), FOrientedBitmap->Height());
  if (TCanvas* target = Canvas(); target != nullptr && cw > 0 && ch > 0)
    target->CopyRect(Rect(0, 0, cw, ch), FOrientedBitmap->Canvas(), Rect(0, 0, cw, ch));
  FPaintedOnce = true;
}

void TThreeJumper::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TGraphicControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::PushButton;
  Info.Actions = {"click"};
  Info.Name.clear();
  if (TWinControl* p = Parent()) {
    for (int i = 0; i < p->ControlCount(); ++i) {
      auto* r = dynamic_cast<TRadioButton*>(p->Controls(i));
      if (r && r->Checked()) Info.Name = Accessible::StripAccelerator(r->Caption());
    }
  }
  // Without a checked option, the position itself.
  if (Info.Name.empty()) {
    Info.Name = Tr(FJumperState == jsOpen   ? N_("Jumper open")
                   : FJumperState == jsLeft ? N_("Jumper left")
                                            : N_("Jumper right"));
  }
  Info.Description = Tr("Jumper");
  // The drawing has no window: its option panel holds the keyboard for it.
  if (auto* holder = dynamic_cast<const TJumperKeyboardHolder*>(Parent()); holder && holder->HoldsKeyboardFor(this)) {
    if (Parent()->TabStop) Info.States |= acc::Focusable;
    if (Parent()->Focused()) Info.States |= acc::Focused;
  }
}

bool TThreeJumper::DoAccessibleAction(int Index, int) {
  if (Index != 0) return false;
  Click();
  return true;
}
