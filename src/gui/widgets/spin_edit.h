#pragma once
// TSpinEdit: a whole number between a least and a greatest value, in a sunken
// box with an up and a down arrow at its right. Up and Down (and the arrows'
// clicks) step it by one, Page Up and Page Down by ten, Home and End go to
// the ends; typed digits replace the number, Backspace takes its last digit.

#include "gui/controls/wincontrol.h"

class TSpinEdit : public TWinControl {
 public:
  explicit TSpinEdit(TComponent* AOwner);
  std::string_view ClassName() const override { return "TSpinEdit"; }
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;

  int Value() const { return FValue; }
  // Kept between MinValue and MaxValue.
  void SetValue(int v);
  int MinValue() const { return FMinValue; }
  int MaxValue() const { return FMaxValue; }
  void SetRange(int Min, int Max);
  TNotifyEvent OnChange;

  void PaintWindow(TCanvas& Canvas) override;
  void WndProc(TMessage& Message) override;

 protected:
  void KeyDown(int& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  int ArrowWidth() const;
  int FValue = 1;
  int FMinValue = 1;
  int FMaxValue = 99;
  // The next digit typed starts a new number (after the focus came, or a step).
  bool FFreshTyping = true;
};
