#pragma once
// TButton: a push button. Enter presses the form's default button and Esc its
// cancel button; a button with a ModalResult closes its modal form.

#include "gui/controls/wincontrol.h"

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  std::string_view ClassName() const override { return "TButton"; }
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;
  bool DoAccessibleAction(int Index, int Part = 0) override;

  bool Default = false;
  bool Cancel = false;
  int ModalResult = 0;
  bool IsPushButton() const override { return true; }
  bool IsDefaultButton() const override { return Default; }
  bool IsCancelButton() const override { return Cancel; }

  void Click() override;
  void PaintWindow(TCanvas& Canvas) override;
  int CaptionWidth() override;
  void WndProc(TMessage& Message) override;
  bool Pressed() const { return FPressed; }

 protected:
  void KeyDown(int& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  bool FPressed = false;
  bool FTracking = false;
};
