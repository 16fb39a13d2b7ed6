/*
 * Draws a push button by hand. A left press sets FPressed in MouseDown, MouseMove keeps it in step
 * with the pointer, and MouseUp clears it. PaintWindow shows a pressed button sunken, with its
 * caption shifted by one scaled line. Space, Return and accessible action 0 all go through Click,
 * which first hands ModalResult to the parent form.
 */
#include "gui/widgets/button.h"

#include "gui/graphics/canvas.h"
#include "gui/controls/custom_panel.h"
#include "gui/controls/form.h"
#include "gui/kernel/screen.h"

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  TabStop = true;
  SetColor(clBtnFace);
}

void TButton::Click() {
  TWeakRef<TButton> self(this);
  // The form's ModalResult is set before the inherited Click runs, and a ModalResult of 0 leaves
  // the form's value as it was.
  if (TCustomForm* f = GetParentForm(); f && ModalResult != 0) f->ModalResult = ModalResult;
  TWinControl::Click();
  (void)self;
}

void TButton::WndProc(TMessage& Message) {
  // Focus changes the dark outer frame and the focus mark, so the button repaints.
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
  TWinControl::WndProc(Message);
}

void TButton::KeyDown(int& Key, TShiftState Shift) {
  // The inherited handler runs first, and if it zeroes Key the button does not click. Zeroing Key
  // here stops the key from going further.
  TWinControl::KeyDown(Key, Shift);
  if (Key == platform::kSpace || Key == platform::kReturn) {
    Key = 0;
    Click();
  }
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    FTracking = true;
    FPressed = true;
    Invalidate();
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseMove(TShiftState Shift, int X, int Y) {
  if (FTracking) {
    // Dragging out of the client area while held raises the button and dragging back sinks it,
    // repainting only when the state flips.
    bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
    if (inside != FPressed) {
      FPressed = inside;
      Invalidate();
    }
  }
  TWinControl::MouseMove(Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    FTracking = false;
    FPressed = false;
    Invalidate();
  }
  TWinControl::MouseUp(Button, Shift, X, Y);
}

void TButton::PaintWindow(TCanvas& c) {
  TRect r = ClientRect();
  c.Brush().SetColor(clBtnFace);
  c.Brush().SetStyle(bsSolid);
  c.FillRect(r);
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  // A default or focused button gets a dark frame one scaled line thick, drawn as nested one-pixel
  // rectangles (two when Scaled(1) is 2). The bevel is then drawn inside that frame.
  bool isDefault = Default || Focused();
  const int line = Scaled(1);
  if (isDefault) {
    c.Pen().SetColor(clWindowFrame);
    c.Brush().SetStyle(bsClear);
    for (int k = 0; k < line; ++k) c.Rectangle(Rect(r.Left + k, r.Top + k, r.Right - k, r.Bottom - k));
    r = Rect(r.Left + line, r.Top + line, r.Right - line, r.Bottom - line);
  }
  if (FPressed) {
    Frame3D(c, r, clBtnShadow, clBtnShadow, line);
  } else {
    Frame3D(c, r, clBtnHighlight, cl3DDkShadow, line);
    Frame3D(c, r, cl3DLight, clBtnShadow, line);
  }
  c.SetFont(Font());
  c.Font().SetColor(ShownFontColor());
  if (!Enabled()) c.Font().SetColor(clGrayText);
  c.Brush().SetStyle(bsClear);
  TRect tr = ClientRect();
  if (FPressed) tr = tr.Offset(line, line);
  c.DrawText(tr, Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    const int inset = Scaled(4);
    DrawFocusMark(c, Rect(inset, inset, Width() - inset, Height() - inset), clWindowText);
  }
}

void TButton::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TWinControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::PushButton;
  Info.Actions = {"click"};
}

bool TButton::DoAccessibleAction(int Index, int) {
  if (Index != 0) return false;
  Click();
  return true;
}

int TButton::CaptionWidth() {
  TCanvas c;
  c.SetFont(Font());
  TRect r = Rect(0, 0, 0, 0);
  c.DrawText(r, Caption(), DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  // Adds a margin of Scaled(12) to the caption's width, so 50 pixels of text at unscaled size
  // gives 62.
  return r.Width() + Scaled(12);
}
