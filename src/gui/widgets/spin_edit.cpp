/*
 * Implements a numeric box with a column of up and down arrows at its right. Every change goes
 * through SetValue, which clamps to the range and, when the value really changes, repaints,
 * reports it and calls OnChange. Typed digits arrive as WM_CHAR and either start a new number or
 * extend the shown one, as FFreshTyping says; focus changes, steps and arrow clicks make the next
 * digit start afresh.
 */
#include "gui/widgets/spin_edit.h"

#include <algorithm>

#include "gui/controls/custom_panel.h"
#include "gui/graphics/canvas.h"
#include "gui/kernel/screen.h"
#include "gui/platform/platform.h"

TSpinEdit::TSpinEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 60, 21);
  TabStop = true;
  SetColor(clWindow);
}

int TSpinEdit::ArrowWidth() const { return Scaled(15); }

void TSpinEdit::SetValue(int v) {
  v = std::clamp(v, FMinValue, FMaxValue);
  if (v == FValue) return;
  FValue = v;
  Invalidate();
  NotifyAccessible(this, TAccEvent::ValueChanged);
  if (OnChange) OnChange(this);
}

void TSpinEdit::SetRange(int Min, int Max) {
  FMinValue = Min;
  // A Max below Min becomes Min, and the value is clamped into the new range.
  FMaxValue = std::max(Min, Max);
  SetValue(FValue);
}

void TSpinEdit::WndProc(TMessage& Message) {
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) {
    // Focus gained or lost: the next digit replaces the number, and the repaint shows or hides its
    // highlight.
    FFreshTyping = true;
    Invalidate();
  }
  if (Message.Msg == WM_CHAR) {
    const auto c = static_cast<std::uint32_t>(Message.WParam);
    if (c >= '0' && c <= '9') {
      const int digit = static_cast<int>(c - '0');
      // Range 0..100, value 12, typing under way: 3 makes 123, past 100, so the box shows 3. Range
      // 5..50: a fresh 0 shows 5 and the next digit is fresh again.
      long typed = FFreshTyping ? digit : static_cast<long>(FValue) * 10 + digit;
      // A number past the greatest starts again from the digit.
      if (typed > FMaxValue) typed = digit;
      // One still below the least is not begun yet (a leading 0): the box
      // shows the least, and the next digit starts afresh.
      FFreshTyping = typed < FMinValue;
      SetValue(static_cast<int>(std::max<long>(typed, FMinValue)));
      // Digits stop here; other characters reach the base class.
      Message.Result = 0;
      return;
    }
  }
  TWinControl::WndProc(Message);
}

void TSpinEdit::KeyDown(int& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  const bool back = Key == platform::kBack;
  int to = FValue;
  switch (Key) {
    case platform::kUp: to = FValue + 1; break;
    case platform::kDown: to = FValue - 1; break;
    case platform::kPageUp: to = FValue + 10; break;
    case platform::kPageDown: to = FValue - 10; break;
    case platform::kHome: to = FMinValue; break;
    case platform::kEnd: to = FMaxValue; break;
    // Drops the last digit: 123 becomes 12, -15 becomes -1.
    case platform::kBack: to = FValue / 10; break;
    // Other keys keep their code and change nothing.
    default: return;
  }
  Key = 0;
  // Backspace goes on with the number being typed, unless it took its
  // last digit; a step starts afresh.
  FFreshTyping = !back || to < FMinValue;
  SetValue(to);
}

void TSpinEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  // Any click focuses the box; a left click in the arrows' column steps by one, up in its upper
  // half and down below.
  if (CanFocus()) SetFocus();
  if (Button != mbLeft || X < Width() - ArrowWidth()) return;
  FFreshTyping = true;
  SetValue(Y < Height() / 2 ? FValue + 1 : FValue - 1);
}

void TSpinEdit::PaintWindow(TCanvas& c) {
  TRect r = ClientRect();
  const int line = Scaled(1);
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(Enabled() ? clWindow : clBtnFace);
  c.FillRect(r);
  Frame3D(c, r, clBtnShadow, clBtnHighlight, line);
  Frame3D(c, r, cl3DDkShadow, cl3DLight, line);
  // The arrows' column.
  const int aw = ArrowWidth();
  TRect arrows = Rect(r.Right - aw, r.Top, r.Right, r.Bottom);
  c.Brush().SetColor(clBtnFace);
  c.FillRect(arrows);
  const int mid = (arrows.Top + arrows.Bottom) / 2;
  TRect up = Rect(arrows.Left, arrows.Top, arrows.Right, mid);
  TRect down = Rect(arrows.Left, mid, arrows.Right, arrows.Bottom);
  Frame3D(c, up, clBtnHighlight, clBtnShadow, line);
  Frame3D(c, down, clBtnHighlight, clBtnShadow, line);
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  const TColor arrowColour = Enabled() ? clBtnText : clGrayText;
  c.Pen().SetColor(arrowColour);
  c.Brush().SetColor(arrowColour);
  const int cx = (arrows.Left + arrows.Right) / 2, s = Scaled(3);
  // Each triangle is 2*s wide and s high: the up one rests Scaled(3) above mid, the down one hangs
  // Scaled(2) below it.
  c.Polygon({{cx - s, mid - Scaled(3)}, {cx + s, mid - Scaled(3)}, {cx, mid - Scaled(3) - s}});
  c.Polygon({{cx - s, mid + Scaled(2)}, {cx + s, mid + Scaled(2)}, {cx, mid + Scaled(2) + s}});
  // The number, selected while the box has the focus (the next digit replaces it).
  c.SetFont(Font());
  const std::string text = std::to_string(FValue);
  TRect tr = Rect(r.Left + Scaled(2), r.Top, arrows.Left - Scaled(2), r.Bottom);
  const TPoint ext = c.TextExtent(text);
  if (Focused()) {
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clHighlight);
    // The highlight spans the text plus Scaled(2) and is centred vertically.
    c.FillRect(Rect(tr.Left, (tr.Top + tr.Bottom - ext.Y) / 2, tr.Left + ext.X + Scaled(2),
                    (tr.Top + tr.Bottom + ext.Y) / 2));
    c.Font().SetColor(clHighlightText);
  } else if (!Enabled()) {
    c.Font().SetColor(clGrayText);
  }
  c.Brush().SetStyle(bsClear);
  // The text starts one pixel into the highlight, which the clear brush leaves showing.
  tr.Left += Scaled(1);
  c.DrawText(tr, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TSpinEdit::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TWinControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::SpinButton;
  Info.HasValue = true;
  Info.Value = FValue;
  Info.Minimum = FMinValue;
  Info.Maximum = FMaxValue;
  Info.HasText = true;
  Info.Text = std::to_string(FValue);
}
