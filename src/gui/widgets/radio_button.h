#pragma once
// TRadioButton: an option button. Checking one, by code or by click, unchecks
// its siblings first and then fires its OnClick; checking a checked one does
// nothing, and unchecking fires nothing.

#include "gui/controls/custom_panel.h"

class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  std::string_view ClassName() const override { return "TRadioButton"; }
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;
  bool DoAccessibleAction(int Index, int Part = 0) override;

  bool Checked() const { return FChecked; }
  void SetChecked(bool v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);

  void PaintWindow(TCanvas& Canvas) override;
  int CaptionWidth() override;
  void WndProc(TMessage& Message) override;
  // A click checks the button (see SetChecked).
  void Click() override;

 protected:
  void KeyDown(int& Key, TShiftState Shift) override;

 private:
  bool FChecked = false;
  TAlignment FAlignment = taRightJustify;
};
