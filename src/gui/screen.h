#pragma once
// TScreen: the desktop as the program sees it: its size, work area and
// resolution, and every top-level form, hidden ones included.

#include <vector>

#include "gui/component.h"

class TCustomForm;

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

  int FormCount() const { return static_cast<int>(FForms.size()); }
  TCustomForm* Forms(int Index) const { return FForms.at(static_cast<std::size_t>(Index)); }
  TCustomForm* ActiveForm() const;

  void AddForm(TCustomForm* F) { FForms.push_back(F); }
  void RemoveForm(TCustomForm* F);

 private:
  std::vector<TCustomForm*> FForms;
};

extern TScreen* Screen;
// The cursor position in screen coordinates.
TPoint GetCursorPos();
