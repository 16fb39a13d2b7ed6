#pragma once
// A text control with a scroll bar on a form of its own, and the pointer
// moves the scrolling tests make on it: clicks, drags and the wheel at
// points of the control, and its pixels as the window shows them.

#include "gui_fixture.h"

class ScrollingControlTest : public GuiTest {
 protected:
  // The derived fixture creates its control on Form and sets Target to it.
  void MakeForm(int width, int height) {
    form = new TForm(App.get());
    App->RegisterCreatedForm(form);
    form->SetBounds(100, 100, width, height);
    form->SetColor(clBtnFace);
  }
  void ShowForm() {
    form->Show();
    Settle();
  }
  // A point of the control (client coordinates) on the screen.
  TPoint At(int x, int y) const { return ScreenOf(Target, x, y); }
  static TPoint Middle(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  void ClickIn(TPoint p) {
    TPoint s = At(p.X, p.Y);
    ClickAt(s.X, s.Y);
  }
  void Drag(TPoint from, TPoint to) {
    TPoint a = At(from.X, from.Y), b = At(to.X, to.Y);
    MoveTo(a.X, a.Y);
    Desk->PressButton();
    Settle();
    MoveTo(b.X, b.Y);
    Desk->ReleaseButton();
    Settle();
  }
  void Wheel(int delta) {
    TPoint c = At(50, 20);
    MoveTo(c.X, c.Y);
    Desk->Wheel(delta);
    Settle();
  }
  // The control's pixel at its client point, from the window.
  TColor Pixel(int x, int y) const { return WindowOf(form)->Pixel(Target->Left() + x, Target->Top() + y); }

  TForm* form = nullptr;
  TControl* Target = nullptr;
};
