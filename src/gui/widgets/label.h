/*
 * Declares TLabel, a windowless text label whose setters repaint it and, for wrapping and
 * accelerator display, resize it when AutoSize is on.
 */
#pragma once
// TLabel: a drawn text label with auto-size and alignment.

#include "gui/controls/custom_panel.h"

// Where Paint places the caption vertically when it is shorter than the label.
enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  std::string_view ClassName() const override { return "TLabel"; }
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool v);
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;

 protected:
  void Paint() override;
  void TextChanged() override;
  void FontChanged() override;
  void Loaded() override;

 private:
  unsigned DrawFlags() const;
  void AdjustBounds();
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FTransparent = false;
  // When false, & is drawn literally and the accessible name is the caption.
  bool FShowAccelChar = true;
};
