#pragma once
// TWinControl: a control with a window handle that can hold children, take the
// focus and receive keys. Windowed children always lie above drawn ones.

#include <vector>

#include "gui/controls/control.h"
#include "gui/kernel/handles.h"

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;
  std::string_view ClassName() const override { return "TWinControl"; }
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;
  bool IsWindowed() const override { return true; }

  // Children in z-order: the drawn ones first (bottom to top), then the windowed ones.
  int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
  TControl* Controls(int Index) const;
  // Drawn and windowed children kept apart, as they are painted.
  const std::vector<TControl*>& DrawnControls() const { return FControls; }
  const std::vector<TWinControl*>& WinControls() const { return FWinControls; }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(const TControl* Control) const;
  // The visible, enabled child (drawn or windowed, deepest first when Deep)
  // under a point in client coordinates.
  TControl* ControlAtPos(TPoint Pos, bool AllowDisabled = false, bool Deep = false) const;

  HWND Handle();
  bool HandleAllocated() const { return FHandle != 0; }

  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int v);
  bool TabStop = false;
  bool CanFocus() const;
  // How a form's Enter and Esc find a push button: whether this control is
  // one, and whether it is the form's default or cancel button.
  virtual bool IsPushButton() const { return false; }
  virtual bool IsDefaultButton() const { return false; }
  virtual bool IsCancelButton() const { return false; }
  virtual void SetFocus();
  bool Focused() const;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;

  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int v);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void ChangeScale(int M, int D) override;
  // Places the children by their Align and Anchors after a size change.
  void Realign();

  // Called by the painter: the control's own drawing (background included).
  virtual void PaintWindow(TCanvas& Canvas);
  void WndProc(TMessage& Message) override;

 protected:
  virtual void KeyDown(int& Key, TShiftState Shift);
  virtual void KeyUp(int& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void DoEnter();
  virtual void DoExit();
  virtual void AlignControls(TRect& ClientArea);
  // The area children are aligned in, within the client area.
  virtual TRect AlignArea() const;
  void Loaded() override;

 private:
  friend class TControl;
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FWinControls;
  HWND FHandle = 0;
  int FTabOrder = -1;
  int FBorderWidth = 0;
  int FAlignedWidth = -1, FAlignedHeight = -1;
};

// TCustomControl: a windowed control that draws itself on a canvas in Paint.
class TCanvas;
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  std::string_view ClassName() const override { return "TCustomControl"; }
  // Valid only while the control paints.
  TCanvas* Canvas() const { return FCanvas; }
  void PaintWindow(TCanvas& Canvas) override;

 protected:
  virtual void Paint() {}

 private:
  TCanvas* FCanvas = nullptr;
};

// TGraphicControl: a drawn (windowless) control. Its canvas is the parent's
// surface at the control's place, so it can read what was painted beneath it.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  std::string_view ClassName() const override { return "TGraphicControl"; }
  TCanvas* Canvas() const { return FCanvas; }
  void PaintControl(TCanvas& Canvas) override;

 protected:
  virtual void Paint() {}

 private:
  TCanvas* FCanvas = nullptr;
};
