#pragma once
// The classic vertical scroll bar that text boxes draw inside their own client
// area: its geometry, its drawing, and its behaviour (arrows and track that
// repeat while held, a thumb that drags, the wheel and the scrolling keys).
// The bar is not a control of its own; the control that scrolls owns one and
// forwards its mouse, timer, wheel and key input to it.

#include <cstdint>

#include "gui/core/types.h"

class TCanvas;
class TWinControl;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The vertical scroll bar's parts, in client coordinates of its control.
struct TScrollBarLayout {
  TRect Bar, UpArrow, DownArrow, Track;
  // Empty when the bar is disabled (everything fits) or too short for a thumb.
  TRect Thumb;
  bool Enabled = false;
};

// The width of the bar a text box reserves at its right edge.
constexpr int ScrollBarWidth = 16;

// Where the parts of a vertical scroll bar lie in Bar for a position Pos in
// 0..Max, Page positions being visible at once.
TScrollBarLayout LayOutVerticalScrollBar(const TRect& Bar, int Pos, int Max, int Page);

// What a bar asks of the control it scrolls. Positions are the control's own
// scrolling unit (lines for the text boxes).
class TScrollBarHost {
 public:
  virtual ~TScrollBarHost() = default;
  // The bar's place in the control's client area; empty: no bar.
  virtual TRect ScrollBarRect() const = 0;
  virtual int ScrollPos() = 0;
  // The largest position; 0 when everything fits.
  virtual int ScrollMax() = 0;
  // Positions visible at once (at least 1).
  virtual int ScrollPage() = 0;
  // By lines (arrows, wheel, arrow keys) and by pages (track, page keys).
  virtual void ScrollLines(int Delta) = 0;
  virtual void ScrollPages(int Delta) = 0;
  // To a position (thumb, Home, End); the host clamps it.
  virtual void ScrollTo(int Pos) = 0;
};

class TVerticalScrollBar {
 public:
  // Control paints the bar and owns the repeat timer; Host moves the text.
  // Both are usually the same object and must outlive the bar.
  TVerticalScrollBar(TWinControl& Control, TScrollBarHost& Host);
  ~TVerticalScrollBar();
  TVerticalScrollBar(const TVerticalScrollBar&) = delete;
  TVerticalScrollBar& operator=(const TVerticalScrollBar&) = delete;

  TScrollBarLayout Layout() const;
  void Paint(TCanvas& Canvas) const;

  // Input in the control's client coordinates; each returns true when the bar
  // took it (a press on the bar, a move or release while the bar is held).
  bool MouseDown(int X, int Y);
  bool MouseMove(int X, int Y);
  bool MouseUp();
  // The bar's repeat timer; true when the message was the bar's.
  bool Timer(std::uintptr_t IDEvent);
  // A wheel delta in 120ths of a notch; partial notches add up.
  void Wheel(int Delta);
  // Up, Down, PageUp, PageDown, Home and End scroll; true when Key was one.
  bool KeyDown(int Key);

  // The timer identifier the bar uses on its control's handle.
  static constexpr std::uintptr_t RepeatTimer = 1;

 private:
  enum TBarPart { bpNone, bpUpArrow, bpDownArrow, bpPageUp, bpPageDown, bpThumb };

  TBarPart PartAt(int X, int Y) const;
  // One step of the pressed part; false when the part has nothing left to do.
  bool StepPressedPart();
  void StopRepeat();

  TWinControl& FControl;
  TScrollBarHost& FHost;
  TBarPart FPressedPart = bpNone;
  bool FPressedInside = false;
  int FDragOffset = 0;
  TPoint FLastMouse;
  bool FRepeating = false;
  int FWheelRest = 0;
};
