/*
 * Draws Caption in a control with no window of its own. Setters that change the text's extent
 * (WordWrap, ShowAccelChar, the caption and the font) go through AdjustBounds, which measures with
 * CanAutoSize. That is skipped while loading and re-run by Loaded.
 */
#include "gui/widgets/label.h"

#include "gui/graphics/canvas.h"

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() | csReplicatable);
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
  SetAutoSize(true);
}

void TLabel::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Invalidate();
}
void TLabel::SetLayout(TTextLayout v) {
  if (v == FLayout) return;
  FLayout = v;
  Invalidate();
}
void TLabel::SetWordWrap(bool v) {
  if (v == FWordWrap) return;
  FWordWrap = v;
  AdjustBounds();
  Invalidate();
}
void TLabel::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  Invalidate();
}
void TLabel::SetShowAccelChar(bool v) {
  if (v == FShowAccelChar) return;
  FShowAccelChar = v;
  AdjustBounds();
  Invalidate();
}

unsigned TLabel::DrawFlags() const {
  // Without DT_NOPREFIX, an & marks the accelerator and is not drawn.
  unsigned f = FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  if (FWordWrap) f |= DT_WORDBREAK;
  if (!FShowAccelChar) f |= DT_NOPREFIX;
  return f;
}

bool TLabel::CanAutoSize(int& NewWidth, int& NewHeight) {
  TCanvas measure;
  measure.SetFont(Font());
  // A wrapping label measures at its current width and only its height follows the text.
  TRect r = Rect(0, 0, FWordWrap ? Width() : 0, 0);
  // An empty unwrapped caption is measured as a space so the label keeps one line's height.
  std::string text = Caption().empty() && !FWordWrap ? std::string(" ") : Caption();
  measure.DrawText(r, text, DrawFlags() | DT_CALCRECT);
  NewWidth = FWordWrap ? Width() : r.Width();
  NewHeight = r.Height();
  return true;
}

void TLabel::AdjustBounds() {
  if (!AutoSize() || IsLoading()) return;
  int w = Width(), h = Height();
  CanAutoSize(w, h);
  int l = Left();
  // A right-aligned label keeps its right edge.
  if (FAlignment == taRightJustify && !FWordWrap) l = Left() + Width() - w;
  SetBounds(l, Top(), w, h);
}

void TLabel::TextChanged() {
  AdjustBounds();
  Invalidate();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TLabel::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  if (!FTransparent) {
    c.Brush().SetColor(ShownColor());
    c.Brush().SetStyle(bsSolid);
    c.FillRect(r);
  }
  c.Brush().SetStyle(bsClear);
  c.SetFont(Font());
  c.Font().SetColor(ShownFontColor());
  if (!Enabled()) c.Font().SetColor(clGrayText);
  unsigned flags = DrawFlags();
  // Measures the text to shift it down. For example, a height of 40 and text 16 high give 12 for
  // tlCenter and 24 for tlBottom.
  if (FLayout != tlTop) {
    TRect calc = r;
    c.DrawText(calc, Caption(), flags | DT_CALCRECT);
    int dy = FLayout == tlCenter ? (r.Height() - calc.Height()) / 2 : r.Height() - calc.Height();
    r.Top += dy;
  }
  c.DrawText(r, Caption(), flags);
}

void TLabel::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TGraphicControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::Label;
  // With the accelerator shown, the name is left to the inherited description.
  if (!FShowAccelChar) Info.Name = Caption();
}
