#pragma once
// TStatusBar: a strip along the bottom of a window that shows text panels side
// by side, or one simple text across the whole bar, with the diagonal size grip
// in its bottom-right corner while its form can be sized.
//
// Panels lie left to right, each as wide as its Width with a 2-pixel gap after
// it; the last panel runs to the bar's right end (to the grip when the grip
// shows), whatever its own Width. Panels that start beyond the end are cut off.

#include <memory>
#include <string>
#include <vector>

#include "gui/controls/custom_panel.h"

class TStatusBar;

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel : public TObject {
 public:
  explicit TStatusPanel(TStatusBar* Bar) : FBar(Bar) {}
  std::string_view ClassName() const override { return "TStatusPanel"; }

  const std::string& Text() const { return FText; }
  void SetText(const std::string& v);
  int Width() const { return FWidth; }
  void SetWidth(int v);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);

 private:
  void Changed();
  TStatusBar* FBar;
  std::string FText;
  int FWidth = 50;
  TStatusPanelBevel FBevel = pbLowered;
  TAlignment FAlignment = taLeftJustify;
};

// The bar's panels; the bar owns them and repaints when they change.
class TStatusPanels {
 public:
  explicit TStatusPanels(TStatusBar* Bar) : FBar(Bar) {}
  int Count() const { return static_cast<int>(FItems.size()); }
  TStatusPanel* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }
  TStatusPanel* operator[](int Index) const { return Items(Index); }
  // Appends a new panel (width 50, lowered, no text) and returns it.
  TStatusPanel* Add();
  void Delete(int Index);
  void Clear();

 private:
  TStatusBar* FBar;
  std::vector<std::unique_ptr<TStatusPanel>> FItems;
};

class TStatusBar : public TCustomControl {
 public:
  explicit TStatusBar(TComponent* AOwner);
  std::string_view ClassName() const override { return "TStatusBar"; }
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;

  TStatusPanels& Panels() { return FPanels; }
  const TStatusPanels& Panels() const { return FPanels; }
  // One text across the whole bar instead of the panels.
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool v);
  const std::string& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& v);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool v);
  // Whether the grip is there now: SizeGrip set and the form sizeable and not
  // maximised.
  bool ShowsSizeGrip() const;
  // Where a panel is painted, in client coordinates (empty when cut off or in
  // simple mode); GripRect the grip's square (empty when it does not show).
  TRect PanelRect(int Index) const;
  TRect GripRect() const;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  friend class TStatusPanel;
  friend class TStatusPanels;
  void PanelsChanged() {
    Invalidate();
    NotifyAccessible(this, TAccEvent::NameChanged);
  }
  int ContentRight() const;

  TStatusPanels FPanels{this};
  bool FSimplePanel = false;
  std::string FSimpleText;
  bool FSizeGrip = true;
  // Dragging the grip sizes the form: where the drag began (screen) and the
  // form's size then.
  bool FSizing = false;
  TPoint FSizeFrom;
  int FSizeWidth = 0, FSizeHeight = 0;
};
