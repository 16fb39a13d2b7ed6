/*
 * A push button that takes focus, clicks on Space or Return, and tracks a left-button press so
 * that it looks pressed only while the mouse stays over it. A click first gives a nonzero
 * ModalResult to the parent form, then runs the inherited click. PaintWindow draws the face, a
 * dark outer frame when the button is default or focused, a raised or sunken frame, the caption
 * one pixel down and right while pressed, and a dotted focus rectangle.
 */
#include "gui/button.h"

#include "gui/canvas.h"
#include "gui/custom_panel.h"
#include "gui/form.h"

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  TabStop = true;
  SetColor(clBtnFace);
}

void TButton::Click() {
  TWeakRef<TButton> self(this);
  if (TCustomForm* f = GetParentForm(); f && ModalResult != 0) f->ModalResult = ModalResult;
  TWinControl::Click();
  (void)self;
}

void TButton::WndProc(TMessage& Message) {
  // Focus decides the outer frame and the focus rectangle, so a focus change repaints.
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
  TWinControl::WndProc(Message);
}

void TButton::KeyDown(int& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  // Key is cleared before Click runs, so the caller sees the key as used.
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
    // Client coordinates: on a 75-wide button, X = 75 is already outside, so the face springs back
    // while the press is still tracked.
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
  bool isDefault = Default || Focused();
  if (isDefault) {
    c.Pen().SetColor(clWindowFrame);
    c.Brush().SetStyle(bsClear);
    c.Rectangle(r);
    r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  if (FPressed) {
    Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
  } else {
    Frame3D(c, r, clBtnHighlight, cl3DDkShadow, 1);
    Frame3D(c, r, cl3DLight, clBtnShadow, 1);
  }
  c.SetFont(Font());
  if (!Enabled()) c.Font().SetColor(clGrayText);
  c.Brush().SetStyle(bsClear);
  TRect tr = ClientRect();
  if (FPressed) tr = tr.Offset(1, 1);
  c.DrawText(tr, Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    TRect fr = Rect(4, 4, Width() - 4, Height() - 4);
    c.Pen().SetStyle(psDot);
    c.Pen().SetColor(clWindowText);
    c.Rectangle(fr);
  }
}
