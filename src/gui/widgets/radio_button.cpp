/*
 * Draws and drives an option button. Checking one clears any checked sibling option button under
 * the same parent, repaints, tells accessibility, and then runs OnClick only when checking. Click,
 * Space, the arrow keys and the accessible "click" action all end in SetChecked(true). The arrow
 * keys walk the visible, enabled sibling buttons in tab order and wrap around at both ends.
 * Alignment decides which side gets the circle glyph and which gets the caption.
 */
#include "gui/widgets/radio_button.h"

#include "gui/graphics/canvas.h"
#include "gui/controls/custom_panel.h"
#include "gui/controls/form.h"
#include "gui/platform/platform.h"
#include "gui/kernel/screen.h"

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 113, 17);
  SetParentColor(true);
}

void TRadioButton::SetChecked(bool v) {
  // Returning early means checking a button that is already checked does not fire OnClick again.
  if (v == FChecked) return;
  if (v && Parent()) {
    // Every child control is scanned here, hidden or disabled ones included, so each sibling
    // option button loses its check.
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i));
      if (r && r != this && r->FChecked) {
        r->FChecked = false;
        r->Invalidate();
        NotifyAccessible(r, TAccEvent::StateChanged);
      }
    }
  }
  FChecked = v;
  Invalidate();
  NotifyAccessible(this, TAccEvent::StateChanged);
  // A copy runs: the handler may replace OnClick, which would free it mid-call.
  if (TNotifyEvent handler = OnClick; v && handler) handler(this);
}

void TRadioButton::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Invalidate();
}

void TRadioButton::Click() { SetChecked(true); }

void TRadioButton::WndProc(TMessage& Message) {
  // The focus mark is drawn in PaintWindow, so gaining or losing focus must repaint.
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
  TWinControl::WndProc(Message);
}

void TRadioButton::KeyDown(int& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key == platform::kSpace) {
    SetChecked(true);
    Key = 0;
    return;
  }
  if (Key == platform::kUp || Key == platform::kDown || Key == platform::kLeft || Key == platform::kRight) {
    // Arrows move within the group of sibling option buttons and check the one reached.
    if (!Parent()) return;
    std::vector<TRadioButton*> group;
    for (TWinControl* w : Parent()->WinControls()) {
      auto* r = dynamic_cast<TRadioButton*>(w);
      if (r && r->Visible() && r->Enabled()) group.push_back(r);
    }
    // stable_sort keeps the parent's order among buttons that share a tab order.
    std::stable_sort(group.begin(), group.end(), [](TRadioButton* a, TRadioButton* b) { return a->TabOrder() < b->TabOrder(); });
    auto it = std::find(group.begin(), group.end(), this);
    // Nothing happens if this button is hidden or disabled (so not in the group) or has no other
    // buttons to move to.
    if (it == group.end() || group.size() < 2) return;
    std::size_t i = static_cast<std::size_t>(it - group.begin());
    bool fwd = Key == platform::kDown || Key == platform::kRight;
    // Size is added before subtracting so the unsigned index never goes below zero. With 3
    // buttons, going back from index 0 gives (0+3-1)%3 = 2, the last one.
    std::size_t j = fwd ? (i + 1) % group.size() : (i + group.size() - 1) % group.size();
    TRadioButton* next = group[j];
    Key = 0;
    next->SetFocus();
    next->SetChecked(true);
  }
}

void TRadioButton::PaintWindow(TCanvas& c) {
  TWinControl::PaintWindow(c);
  int h = Height();
  // The glyph: a 13-pixel circle at 96 dots per inch, its dot 4 pixels in.
  const int d = Scaled(13), dot = Scaled(4), line = Scaled(1);
  // The glyph is centred vertically; for example h=17 and d=13 give cy=2.
  int cy = (h - d) / 2;
  // taRightJustify puts the glyph at the left edge; any other value puts it at the right.
  int bx = FAlignment == taRightJustify ? 0 : Width() - d;
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  c.Pen().SetColor(Enabled() ? clBtnShadow : clGrayText);
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(Enabled() ? clWindow : clBtnFace);
  c.Ellipse(bx, cy, bx + d, cy + d);
  // When scaled, the outline is thickened by extra rings one pixel further in each. The clear
  // brush keeps them from covering the fill.
  if (line > 1) {
    c.Brush().SetStyle(bsClear);
    for (int k = 1; k < line; ++k) c.Ellipse(bx + k, cy + k, bx + d - k, cy + d - k);
  }
  if (FChecked) {
    c.Pen().SetColor(clWindowText);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(Enabled() ? clWindowText : clGrayText);
    c.Ellipse(bx + dot, cy + dot, bx + d - dot, cy + d - dot);
  }
  c.SetFont(Font());
  c.Font().SetColor(ShownFontColor());
  if (!Enabled()) c.Font().SetColor(clGrayText);
  c.Brush().SetStyle(bsClear);
  const int gap = Scaled(4);
  TRect tr = FAlignment == taRightJustify ? Rect(d + gap, 0, Width(), h) : Rect(0, 0, Width() - d - gap, h);
  TRect calc = tr;
  // DT_CALCRECT only measures the caption into calc. The focus mark uses that size.
  c.DrawText(calc, Caption(), DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  c.DrawText(tr, Caption(), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    int th = calc.Height();
    // The mark surrounds the measured text with a one-line margin and is centred the same way as
    // DT_VCENTER.
    TRect fr = Rect(tr.Left - line, (h - th) / 2 - line, tr.Left + calc.Width() + 2 * line, (h - th) / 2 + th + line);
    DrawFocusMark(c, fr, clWindowText);
  }
}

void TRadioButton::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TWinControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::RadioButton;
  Info.States |= acc::Checkable | acc::Focusable;
  if (FChecked) Info.States |= acc::Checked;
  Info.Actions = {"click"};
}

bool TRadioButton::DoAccessibleAction(int Index, int) {
  // Only action 0, "click", exists.
  if (Index != 0) return false;
  Click();
  return true;
}

int TRadioButton::CaptionWidth() {
  TCanvas c;
  c.SetFont(Font());
  TRect r = Rect(0, 0, 0, 0);
  c.DrawText(r, Caption(), DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  // The caption's width plus the glyph, the gap and 2 more pixels, all scaled.
  return r.Width() + Scaled(13) + Scaled(4) + Scaled(2);
}
