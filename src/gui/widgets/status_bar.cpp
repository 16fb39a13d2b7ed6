/*
 * Draws a status bar either as one text across the bar or as a row of bevelled panels, with a
 * ridged size grip in the bottom-right corner while the parent form is sizeable and not maximised.
 * A panel setter ignores unchanged values; otherwise it calls the bar's PanelsChanged, which
 * repaints and reports a name change to accessibility. The panel list does the same on add, on
 * delete and on clearing a non-empty list. Paint and PanelRect both stop at ContentRight, so text
 * never runs under the grip. A left press inside the grip records where the drag began and the
 * form's size, and pointer moves resize the form until the left button is released.
 */
#include "gui/widgets/status_bar.h"

#include <algorithm>

#include "gui/graphics/canvas.h"
#include "gui/controls/form.h"
#include "gui/kernel/screen.h"

namespace {

constexpr int kDefaultHeight = 19;
constexpr int kPanelTop = 2;      // panels begin this far below the bar's top edge
constexpr int kPanelGap = 2;      // between neighbouring panels
constexpr int kTextMargin = 2;    // inside a panel's bevel, left and right
constexpr int kGripWidth = 16;    // the corner square the grip takes
constexpr int kGripLines = 12;    // how far the grip's ridges reach from the corner

void PanelBevel(TCanvas& c, TRect& r, TStatusPanelBevel bevel) {
  if (bevel == pbNone) return;
  bool raised = bevel == pbRaised;
  Frame3D(c, r, raised ? clBtnHighlight : clBtnShadow, raised ? clBtnShadow : clBtnHighlight, Scaled(1));
}

void PanelText(TCanvas& c, const TRect& r, const std::string& text, TAlignment alignment) {
  if (text.empty() || r.IsEmpty()) return;
  // The text is inset by the margin on both sides and drawn as one vertically centred line;
  // DT_NOPREFIX shows an ampersand as itself.
  TRect tr = Rect(r.Left + Scaled(kTextMargin), r.Top, r.Right - Scaled(kTextMargin), r.Bottom);
  unsigned flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  flags |= alignment == taCenter ? DT_CENTER : alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  // A clear brush draws only the glyphs, so the bar's face and the bevel stay visible behind the
  // text.
  c.Brush().SetStyle(bsClear);
  c.DrawText(tr, text, flags);
}

// Three ridges running diagonally across the bottom-right corner of r, lit
// from the top left.
// On a scaled screen each line of the pattern is as many lines thick.
void SizeGripLines(TCanvas& c, const TRect& r) {
  const int unit = Scaled(1);
  for (int d = 1; d <= kGripLines; ++d) {
    // Diagonals repeat in groups of four: a gap, two shadow lines, then one highlight. For
    // example, d = 1 to 4 gives gap, shadow, shadow, highlight, so twelve diagonals make three
    // ridges.
    int phase = d % 4;
    if (phase == 1) continue;
    c.Pen().SetColor(phase == 0 ? clBtnHighlight : clBtnShadow);
    for (int k = 0; k < unit; ++k) {
      // Each pattern line becomes `unit` adjacent diagonals. At unit 2, d = 2 draws dd 3 and 4,
      // and each diagonal runs from the bottom edge to the right edge.
      const int dd = (d - 1) * unit + k + 1;
      c.MoveTo(r.Right - dd, r.Bottom - 1);
      c.LineTo(r.Right, r.Bottom - 1 - dd);
    }
  }
}

}  // namespace

void TStatusPanel::Changed() {
  if (FBar) FBar->PanelsChanged();
}

void TStatusPanel::SetText(const std::string& v) {
  if (v == FText) return;
  FText = v;
  Changed();
}

void TStatusPanel::SetWidth(int v) {
  // A negative width is clamped to 0 before the comparison, so SetWidth(-5) on a zero-width panel
  // changes nothing.
  v = std::max(v, 0);
  if (v == FWidth) return;
  FWidth = v;
  Changed();
}

void TStatusPanel::SetBevel(TStatusPanelBevel v) {
  if (v == FBevel) return;
  FBevel = v;
  Changed();
}

void TStatusPanel::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Changed();
}

TStatusPanel* TStatusPanels::Add() {
  FItems.push_back(std::make_unique<TStatusPanel>(FBar));
  FBar->PanelsChanged();
  return FItems.back().get();
}

void TStatusPanels::Delete(int Index) {
  FItems.erase(FItems.begin() + Index);
  FBar->PanelsChanged();
}

void TStatusPanels::Clear() {
  // Clearing an empty list neither repaints nor notifies.
  if (FItems.empty()) return;
  FItems.clear();
  FBar->PanelsChanged();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 185, kDefaultHeight);
  SetColor(clBtnFace);
  SetAlign(alBottom);
}

void TStatusBar::SetSimplePanel(bool v) {
  if (v == FSimplePanel) return;
  FSimplePanel = v;
  Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& v) {
  if (v == FSimpleText) return;
  FSimpleText = v;
  if (FSimplePanel) Invalidate();
  // Accessibility hears of the change even in panel mode, where nothing needs repainting.
  NotifyAccessible(this, TAccEvent::NameChanged);
}

void TStatusBar::SetSizeGrip(bool v) {
  if (v == FSizeGrip) return;
  FSizeGrip = v;
  Invalidate();
}

bool TStatusBar::ShowsSizeGrip() const {
  if (!FSizeGrip) return false;
  TCustomForm* f = GetParentForm();
  if (!f || f->WindowState() == wsMaximized) return false;
  return f->BorderStyle() == bsSizeable || f->BorderStyle() == bsSizeToolWin;
}

TRect TStatusBar::GripRect() const {
  if (!ShowsSizeGrip()) return {};
  const int grip = Scaled(kGripWidth);
  // Both coordinates are clamped at 0. For example, a bar 10 wide with a 16-pixel grip gets a grip
  // square starting at x = 0.
  return Rect(std::max(0, Width() - grip), std::max(0, Height() - grip), Width(), Height());
}

int TStatusBar::ContentRight() const { return ShowsSizeGrip() ? std::max(0, Width() - Scaled(kGripWidth)) : Width(); }

TRect TStatusBar::PanelRect(int Index) const {
  if (FSimplePanel || Index < 0 || Index >= FPanels.Count()) return {};
  int left = 0;
  // A panel's left edge is the sum of the earlier widths and gaps. With widths 50 and 80 at scale
  // 1, the third panel starts at 50+2+80+2 = 134.
  for (int i = 0; i < Index; ++i) left += FPanels[i]->Width() + Scaled(kPanelGap);
  // The last panel stretches to ContentRight whatever its Width. Earlier panels are clipped there,
  // and one that starts past it becomes an empty rect, which Paint skips.
  int right = Index == FPanels.Count() - 1 ? ContentRight() : left + FPanels[Index]->Width();
  right = std::min(right, ContentRight());
  TRect r = Rect(left, Scaled(kPanelTop), right, Height());
  return r.IsEmpty() ? TRect{} : r;
}

void TStatusBar::Paint() {
  TCanvas& c = *Canvas();
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  c.SetFont(Font());
  c.Font().SetColor(ShownFontColor());
  if (FSimplePanel) {
    PanelText(c, Rect(0, Scaled(kPanelTop), ContentRight(), Height()), FSimpleText, taLeftJustify);
  } else {
    for (int i = 0; i < FPanels.Count(); ++i) {
      TRect r = PanelRect(i);
      if (r.IsEmpty()) continue;
      PanelBevel(c, r, FPanels[i]->Bevel());
      PanelText(c, r, FPanels[i]->Text(), FPanels[i]->Alignment());
    }
  }
  // The grip is drawn last, over whatever panel reaches the corner.
  if (ShowsSizeGrip()) SizeGripLines(c, ClientRect());
}

void TStatusBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomForm* f = GetParentForm();
  // Sizing starts only when there is a parent form to resize.
  if (Button == mbLeft && f && GripRect().Contains({X, Y})) {
    FSizing = true;
    FSizeFrom = ClientToScreen({X, Y});
    FSizeWidth = f->Width();
    FSizeHeight = f->Height();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TStatusBar::MouseMove(TShiftState Shift, int X, int Y) {
  if (FSizing) {
    if (TCustomForm* f = GetParentForm()) {
      TPoint p = ClientToScreen({X, Y});
      // The form keeps its position, and its size grows by the pointer's offset since the press.
      // For example, a form 400 wide dragged 30 pixels right becomes 430.
      f->SetBounds(f->Left(), f->Top(), FSizeWidth + p.X - FSizeFrom.X, FSizeHeight + p.Y - FSizeFrom.Y);
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TStatusBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Any left release stops sizing, wherever the pointer is.
  if (Button == mbLeft) FSizing = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TStatusBar::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TCustomControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::StatusBar;
  Info.States &= ~acc::Focusable;
  // What it says: the simple text, or its panels' texts one after another.
  if (FSimplePanel) {
    Info.Name = FSimpleText;
  } else {
    Info.Name.clear();
    for (int i = 0; i < FPanels.Count(); ++i) {
      if (FPanels[i]->Text().empty()) continue;
      // Empty panel texts are skipped, so a separator appears only between texts that have words.
      // For example, "Ready", "" and "Ln 3" give "Ready Ln 3".
      if (!Info.Name.empty()) Info.Name += " ";
      Info.Name += FPanels[i]->Text();
    }
  }
}
