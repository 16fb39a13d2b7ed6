#pragma once
// TScreen: the desktop as the program sees it: its size, work area and
// resolution, and every top-level form, hidden ones included.

#include <vector>

#include "gui/kernel/component.h"

class TCustomForm;
class TTopLevel;

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* AOwner) : TComponent(AOwner) {}
  std::string_view ClassName() const override { return "TScreen"; }

  int Width() const;
  int Height() const;
  TRect WorkAreaRect() const;
  int WorkAreaLeft() const { return WorkAreaRect().Left; }
  int WorkAreaTop() const { return WorkAreaRect().Top; }
  int WorkAreaWidth() const { return WorkAreaRect().Width(); }
  int WorkAreaHeight() const { return WorkAreaRect().Height(); }
  int PixelsPerInch() const;
  TPoint CursorPos() const;

  // Every size that the library or the program fixes in pixels was chosen
  // for 96 dots per inch. On another screen it grows by one factor, the same
  // one the layouts' text-height rule applies: the text height of the default
  // font (8 point "MS Sans Serif") at this resolution over its 13 pixels at
  // 96. At 96 dots per inch the factor is exactly 1.
  int ScaleNumerator() const;
  static constexpr int ScaleDenominator() { return 13; }
  // Pixels times the factor, rounded as the layouts round (halves away from zero).
  int Scale(int Pixels) const;
  // A font height (or size in points) chosen for 96 dots per inch, at this
  // screen's resolution: fonts follow the resolution itself.
  int ScaleFont(int Height) const;

  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int Index) const;
  TCustomForm* ActiveForm() const;

  // Every form registers its window here while it exists, in creation order.
  void AddForm(TTopLevel* F) { FForms.push_back(F); }
  void RemoveForm(TTopLevel* F);
  const std::vector<TTopLevel*>& TopLevels() const { return FForms; }

 private:
  std::vector<TTopLevel*> FForms;
  mutable int FScalePPI = 0;
  mutable int FScaleNumerator = 13;
};

extern TScreen* Screen;
// Pixels chosen for 96 dots per inch on this screen (unchanged without one).
int Scaled(int Pixels);
// The cursor position in screen coordinates.
TPoint GetCursorPos();
