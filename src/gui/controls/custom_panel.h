#pragma once
// TCustomPanel: a windowed container that paints a flat area in its colour,
// with optional raised or lowered bevels and a centred caption.

#include "gui/controls/wincontrol.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TPanelBorderStyle { pbsNone, pbsSingle };

class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  std::string_view ClassName() const override { return "TCustomPanel"; }

  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut v);
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut v);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int v);
  TPanelBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TPanelBorderStyle v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  bool FullRepaint = true;
  bool Locked = false;

  void SetName(const std::string& NewName) override;

 protected:
  void Paint() override;

 private:
  TBevelCut FBevelInner = bvNone;
  TBevelCut FBevelOuter = bvRaised;
  int FBevelWidth = 1;
  TPanelBorderStyle FBorderStyle = pbsNone;
  TAlignment FAlignment = taCenter;
};

// Draws a 3D frame of the given width inside r and shrinks r by it.
void Frame3D(TCanvas& Canvas, TRect& r, TColor TopColor, TColor BottomColor, int Width);
// The keyboard's focus mark: a dotted frame just inside r, its dots as thick
// as the screen's scale; over a solid frame in Under unless Under is clNone,
// so that it shows on any picture. Pen and brush are left as they were.
void DrawFocusMark(TCanvas& Canvas, const TRect& r, TColor Dots, TColor Under = clNone);

class TPanel : public TCustomPanel {
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
  std::string_view ClassName() const override { return "TPanel"; }
};
