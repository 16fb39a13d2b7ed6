#pragma once
// What the message loop knows of the windows above it. The loop routes each
// platform event down once: to the object holding the pointer while a menu
// is open, else to the top-level window the event belongs to, which hands it
// on to its open menu or to the control under the pointer. The controls
// layer implements these; the kernel never sees a form or a control.

#include "gui/core/types.h"
#include "gui/platform/platform.h"

class TCustomForm;

// A top-level window: a form, as the loop stacks, activates, paints and
// feeds it.
class TTopLevel {
 public:
  // The form behind the window, for the callers of Application and Screen.
  virtual TCustomForm* Form() = 0;
  virtual platform::NativeWindow* NativeWindow() const = 0;
  virtual bool TopLevelShown() const = 0;
  virtual bool StaysOnTop() const = 0;
  // Pull-downs are shown without taking the activation.
  virtual bool TakesActivation() const = 0;
  // Outer bounds in screen coordinates.
  virtual TRect ScreenBounds() const = 0;

  virtual void Show() = 0;
  virtual bool NeedsPaint() const = 0;
  virtual void PaintNow() = 0;
  // Makes the window the active one and gives it the platform's focus.
  virtual void Activate() = 0;
  // The loop's activation changed (the window's handlers run inside).
  virtual void NativeActivated(bool Active) = 0;

  // Events of the window. KeyEvent returns true when the window's menu took
  // a key press (the text the same key types is then the menu's too).
  virtual void PointerEvent(const platform::Event& e) = 0;
  virtual bool KeyEvent(const platform::Event& e) = 0;
  virtual void TextEvent(const platform::Event& e) = 0;
  virtual void NativeCloseRequest() = 0;
  virtual void NativeMoved(int x, int y) = 0;
  virtual void NativeResized(int w, int h) = 0;
  virtual void NativeExposed() = 0;
  // Only the part Area of the client area needs showing again (empty: all of
  // it).
  virtual void NativeExposedArea(const TRect& Area) {
    (void)Area;
    NativeExposed();
  }
  virtual void NativeDestroyed() = 0;
  // The colour scheme changed: everything is painted again in it, and the
  // window manager learns whether the window is now dark.
  virtual void SchemeChanged() = 0;

 protected:
  ~TTopLevel() = default;
};

// The one object that holds the pointer while a menu is open: it gets every
// pointer event, wherever it happens, and the events of its own windows.
class TPointerGrab {
 public:
  virtual void GrabbedPointer(const platform::Event& e) = 0;
  // An event of a window that is no top-level one (an open pull-down);
  // false when the window is not the grab's.
  virtual bool GrabbedWindowEvent(const platform::Event& e) = 0;
  // A modal window takes all input: the grab ends.
  virtual void CancelGrab() = 0;

 protected:
  ~TPointerGrab() = default;
};

// Mouse enter and leave: each idle pass tells the tracker where the cursor
// is and which window lies under it (null for none).
class TPointerTracker {
 public:
  virtual void TrackPointer(TTopLevel* Under, TPoint Cursor) = 0;

 protected:
  ~TPointerTracker() = default;
};
