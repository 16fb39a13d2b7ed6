/*
 * Lays out, draws and drives a vertical scroll bar on behalf of its host control. Painting and
 * hit-testing both recompute the layout from the host's position, maximum and page, so the bar
 * stores no geometry of its own. A press on an arrow or the track steps once and then repeats on a
 * timer on the control's handle; a press on the thumb drags it; MouseUp ends either. Wheel deltas
 * and scrolling keys become line, page or absolute moves asked of the host.
 */
#include "gui/widgets/scroll_bar.h"

#include <algorithm>

#include "gui/graphics/canvas.h"
#include "gui/controls/custom_panel.h"
#include "gui/kernel/handles.h"
#include "gui/platform/platform.h"
#include "gui/kernel/screen.h"
#include "gui/controls/wincontrol.h"

namespace {

constexpr int kMinThumb = 8;
constexpr int kWheelLines = 3;  // lines per notch of the wheel
// Each whole notch of kWheelNotch delta units scrolls kWheelLines lines.
constexpr int kWheelNotch = 120;
// A held arrow or track waits, then repeats, as the desktop's scroll bars do.
constexpr unsigned kRepeatDelay = 400;
// Timer switches from kRepeatDelay to this shorter wait after the first repeat.
constexpr unsigned kRepeatRate = 50;

// --- drawing: stateless routines fed by the bar's state ---

void RaisedFace(TCanvas& c, TRect r) {
  // Face first, then two one-pixel frames in turn for a raised edge.
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(clBtnFace);
  c.FillRect(r);
  Frame3D(c, r, cl3DLight, cl3DDkShadow, Scaled(1));
  Frame3D(c, r, clBtnHighlight, clBtnShadow, Scaled(1));
}

// A filled triangle pointing up or down, its rows centred in r.
void ArrowGlyph(TCanvas& c, const TRect& r, bool up, TColor color) {
  // A quarter of the shorter side, at least 1: a 16 square button gets 4 rows, 1, 3, 5 and 7
  // pixels wide, widest at the base.
  int rows = std::max(1, std::min(r.Width(), r.Height()) / 4);
  int cx = r.Left + (r.Width() - 1) / 2;
  int top = r.Top + (r.Height() - rows) / 2;
  c.Pen().SetColor(color);
  for (int k = 0; k < rows; ++k) {
    int half = up ? k : rows - 1 - k;
    c.MoveTo(cx - half, top + k);
    c.LineTo(cx + half + 1, top + k);
  }
}

void ArrowButton(TCanvas& c, const TRect& r, bool up, bool pressed, bool enabled) {
  if (r.IsEmpty()) return;
  TRect glyph = r;
  // A held button is flat, and its glyph moves one pixel down and right.
  if (pressed) {
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clBtnFace);
    c.FillRect(r);
    TRect f = r;
    Frame3D(c, f, clBtnShadow, clBtnShadow, Scaled(1));
    glyph = r.Offset(Scaled(1), Scaled(1));
  } else {
    RaisedFace(c, r);
  }
  if (enabled) {
    ArrowGlyph(c, glyph, up, clBtnText);
  } else {
    // Disabled: a highlight copy under a shadow copy looks etched.
    ArrowGlyph(c, glyph.Offset(Scaled(1), Scaled(1)), up, clBtnHighlight);
    ArrowGlyph(c, glyph, up, clBtnShadow);
  }
}

// Pressed: which part is held down (0 none, 1 up arrow, 2 down arrow, 3 the
// track above the thumb, 4 the track below it).
void DrawVerticalScrollBar(TCanvas& c, const TScrollBarLayout& L, int pressed) {
  c.Pen().SetStyle(psSolid);
  c.Pen().SetWidth(1);
  c.Brush().SetStyle(bsSolid);
  c.Brush().SetColor(clScrollBar);
  c.FillRect(L.Track);
  // The held side of the track darkens, between the thumb and the track's end.
  if (!L.Thumb.IsEmpty() && (pressed == 3 || pressed == 4)) {
    c.Brush().SetColor(cl3DDkShadow);
    c.FillRect(pressed == 3 ? Rect(L.Track.Left, L.Track.Top, L.Track.Right, L.Thumb.Top)
                            : Rect(L.Track.Left, L.Thumb.Bottom, L.Track.Right, L.Track.Bottom));
  }
  ArrowButton(c, L.UpArrow, true, pressed == 1, L.Enabled);
  ArrowButton(c, L.DownArrow, false, pressed == 2, L.Enabled);
  if (!L.Thumb.IsEmpty()) RaisedFace(c, L.Thumb);
}

}  // namespace

TScrollBarLayout LayOutVerticalScrollBar(const TRect& Bar, int Pos, int Max, int Page) {
  TScrollBarLayout L;
  L.Bar = Bar;
  // Arrows are square unless the bar is under two widths high: 16 wide by 100 high gives arrows of
  // 16 and a track of 68.
  int arrow = std::min(Bar.Width(), Bar.Height() / 2);
  L.UpArrow = Rect(Bar.Left, Bar.Top, Bar.Right, Bar.Top + arrow);
  L.DownArrow = Rect(Bar.Left, Bar.Bottom - arrow, Bar.Right, Bar.Bottom);
  L.Track = Rect(Bar.Left, Bar.Top + arrow, Bar.Right, Bar.Bottom - arrow);
  L.Enabled = Max > 0;
  int track = L.Track.Height();
  const int minThumb = Scaled(kMinThumb);
  if (!L.Enabled || track < minThumb) return L;
  Page = std::max(1, Page);
  Pos = std::clamp(Pos, 0, Max);
  // The thumb is to the track what the visible lines are to all lines.
  int len = std::clamp(static_cast<int>(static_cast<long long>(track) * Page / (static_cast<long long>(Max) + Page)),
                       minThumb, track);
  // Track 68, Page 10, Max 30: the thumb is 68*10/40 = 17 long, leaving room 51; the 64-bit
  // products avoid overflow.
  int room = track - len;
  // Rounded share of room, Max being above 0 here: Pos 15 gives (51*15+15)/30 = 26, and Pos equal
  // to Max sets the thumb on the track's bottom.
  int top = L.Track.Top + static_cast<int>((static_cast<long long>(room) * Pos + Max / 2) / Max);
  L.Thumb = Rect(Bar.Left, top, Bar.Right, top + len);
  return L;
}

TVerticalScrollBar::TVerticalScrollBar(TWinControl& Control, TScrollBarHost& Host)
    : FControl(Control), FHost(Host) {}

TVerticalScrollBar::~TVerticalScrollBar() { StopRepeat(); }

TScrollBarLayout TVerticalScrollBar::Layout() const {
  TRect bar = FHost.ScrollBarRect();
  if (bar.IsEmpty()) return {};
  return LayOutVerticalScrollBar(bar, FHost.ScrollPos(), FHost.ScrollMax(), std::max(1, FHost.ScrollPage()));
}

void TVerticalScrollBar::Paint(TCanvas& Canvas) const {
  if (FHost.ScrollBarRect().IsEmpty()) return;
  int pressed = 0;
  // The held part looks pressed only while the pointer is over it.
  if (FPressedInside) {
    switch (FPressedPart) {
      case bpUpArrow: pressed = 1; break;
      case bpDownArrow: pressed = 2; break;
      case bpPageUp: pressed = 3; break;
      case bpPageDown: pressed = 4; break;
      default: break;
    }
  }
  DrawVerticalScrollBar(Canvas, Layout(), pressed);
}

TVerticalScrollBar::TBarPart TVerticalScrollBar::PartAt(int X, int Y) const {
  TScrollBarLayout L = Layout();
  TPoint p{X, Y};
  // A disabled bar takes no presses, and without a thumb the track is no target.
  if (!L.Enabled || !L.Bar.Contains(p)) return bpNone;
  if (L.UpArrow.Contains(p)) return bpUpArrow;
  if (L.DownArrow.Contains(p)) return bpDownArrow;
  if (L.Thumb.IsEmpty()) return bpNone;
  if (L.Thumb.Contains(p)) return bpThumb;
  return Y < L.Thumb.Top ? bpPageUp : bpPageDown;
}

bool TVerticalScrollBar::StepPressedPart() {
  // A held track pages only until the thumb reaches the pointer.
  FPressedInside = PartAt(FLastMouse.X, FLastMouse.Y) == FPressedPart;
  if (!FPressedInside) return false;
  int before = FHost.ScrollPos();
  switch (FPressedPart) {
    case bpUpArrow: FHost.ScrollLines(-1); break;
    case bpDownArrow: FHost.ScrollLines(1); break;
    case bpPageUp: FHost.ScrollPages(-1); break;
    case bpPageDown: FHost.ScrollPages(1); break;
    default: break;
  }
  // The thumb has moved, so the test is redone: once it reaches the pointer the part there is the
  // thumb, and further timer steps do nothing.
  FPressedInside = PartAt(FLastMouse.X, FLastMouse.Y) == FPressedPart;
  return FHost.ScrollPos() != before;
}

void TVerticalScrollBar::StopRepeat() {
  if (FRepeating) KillTimer(FControl.Handle(), RepeatTimer);
  FRepeating = false;
}

bool TVerticalScrollBar::MouseDown(int X, int Y) {
  FLastMouse = {X, Y};
  TBarPart part = PartAt(X, Y);
  if (part == bpNone) return false;
  FPressedPart = part;
  if (part == bpThumb) {
    // Offset of the pointer into the thumb, so dragging does not make the thumb jump.
    FDragOffset = Y - Layout().Thumb.Top;
  } else {
    // One step at once; Timer later shortens the wait to kRepeatRate.
    StepPressedPart();
    // Without a timer the bar still steps once a click.
    FRepeating = SetTimer(FControl.Handle(), RepeatTimer, kRepeatDelay);
    FControl.Invalidate();
  }
  return true;
}

bool TVerticalScrollBar::MouseMove(int X, int Y) {
  FLastMouse = {X, Y};
  if (FPressedPart == bpThumb) {
    TScrollBarLayout L = Layout();
    int room = L.Track.Height() - L.Thumb.Height();
    int max = FHost.ScrollMax();
    if (room > 0 && max > 0) {
      // Maps the thumb's top back to a rounded position: room 51, max 30 and offset 26 give
      // (780+25)/51 = 15.
      int offset = std::clamp(Y - FDragOffset - L.Track.Top, 0, room);
      FHost.ScrollTo(static_cast<int>((static_cast<long long>(offset) * max + room / 2) / room));
    }
    return true;
  }
  if (FPressedPart != bpNone) {
    bool inside = PartAt(X, Y) == FPressedPart;
    if (inside != FPressedInside) {
      FPressedInside = inside;
      FControl.Invalidate();
    }
    return true;
  }
  return false;
}

bool TVerticalScrollBar::MouseUp() {
  if (FPressedPart == bpNone) return false;
  FPressedPart = bpNone;
  FPressedInside = false;
  StopRepeat();
  FControl.Invalidate();
  return true;
}

bool TVerticalScrollBar::Timer(std::uintptr_t IDEvent) {
  if (IDEvent != RepeatTimer) return false;
  // A tick with nothing held, or with the thumb held, stops the timer.
  if (FPressedPart == bpNone || FPressedPart == bpThumb) {
    StopRepeat();
  } else {
    bool wasInside = FPressedInside;
    StepPressedPart();
    if (wasInside != FPressedInside) FControl.Invalidate();
    SetTimer(FControl.Handle(), RepeatTimer, kRepeatRate);
  }
  return true;
}

void TVerticalScrollBar::Wheel(int Delta) {
  // Integer division keeps a signed remainder: two deltas of 60 scroll 3 lines up, and -200
  // scrolls 3 down keeping -80.
  FWheelRest += Delta;
  int notches = FWheelRest / kWheelNotch;
  FWheelRest -= notches * kWheelNotch;
  if (notches != 0) FHost.ScrollLines(-notches * kWheelLines);
}

bool TVerticalScrollBar::KeyDown(int Key) {
  switch (Key) {
    case platform::kUp: FHost.ScrollLines(-1); return true;
    case platform::kDown: FHost.ScrollLines(1); return true;
    case platform::kPageUp: FHost.ScrollPages(-1); return true;
    case platform::kPageDown: FHost.ScrollPages(1); return true;
    // NOTE: the text boxes have no caret, so Home and End go to the ends of
    // the text with or without Ctrl.
    case platform::kHome: FHost.ScrollTo(0); return true;
    case platform::kEnd: FHost.ScrollTo(FHost.ScrollMax()); return true;
    default: return false;
  }
}
