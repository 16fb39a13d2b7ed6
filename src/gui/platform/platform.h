#pragma once
// The floor under the GUI library: native top-level windows, an event source,
// the pointer, the screen and a clock. Three back-ends implement it: wayland
// (real windows on a Wayland compositor), x11 (real windows on an X server,
// through XCB) and headless (a deterministic desktop in memory for tests).
// Nothing above src/gui/platform sees which one is in use.

#include <poll.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/core/types.h"

namespace platform {

using WindowId = std::uint32_t;

enum class WindowKind {
  Normal,    // sizeable frame with caption, system menu, minimise and maximise
  Tool,      // small caption with a close box only
  Dialog,    // fixed frame with caption and close box (message boxes)
  PullDown,  // no frame at all, never takes the focus (menus)
};

struct WindowParams {
  WindowKind kind = WindowKind::Normal;
  bool stayOnTop = false;
  bool resizable = true;
  std::string title;
  bool darkTheme = false;  // see NativeWindow::SetDarkTheme
  // The client area in screen coordinates.
  int x = 0, y = 0, w = 100, h = 100;
};

// The frame's thickness on each side of the client area: border, caption bar.
struct FrameExtents {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// Virtual key codes, numbered like the usual desktop key codes so that letters
// and digits are their upper-case ASCII values.
enum Key : int {
  kNone = 0, kBack = 8, kTab = 9, kReturn = 13, kShift = 16, kControl = 17, kAlt = 18,
  kEscape = 27, kSpace = 32, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36,
  kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kDelete = 46,
  kF1 = 112, kF10 = 121,
};

enum Modifier : unsigned { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

enum class EventType {
  None,
  PointerMove,   // x, y: screen coordinates
  ButtonDown,    // x, y, button (1 left, 2 middle, 3 right)
  ButtonUp,
  Wheel,         // x, y, delta (positive: away from the user)
  KeyDown,       // key, mods
  KeyUp,
  Text,          // text: UTF-8 typed text
  CloseRequest,  // the user asked the window to close (close box, Alt+F4)
  FocusIn,
  FocusOut,
  Moved,         // x, y: new client position in screen coordinates
  Resized,       // w, h: new client size
  Exposed,       // the window's pixels must be presented again: x, y, w, h
                 // in client coordinates (w 0: all of them)
  Quit,          // the desktop is going away
  Destroyed,     // another client destroyed the window: it is gone for good,
                 // and the library drops it as though the user had closed it
  AppearanceChanged,  // the desktop's appearance preference changed: ask
                      // DesktopAppearance (no window)
};

// What the desktop prefers the programs' windows to look like.
struct Appearance {
  enum class Scheme { NoPreference, PreferDark, PreferLight };
  Scheme ColorScheme = Scheme::NoPreference;
  bool HighContrast = false;
  friend bool operator==(const Appearance&, const Appearance&) = default;
};

struct Event {
  EventType type = EventType::None;
  WindowId window = 0;
  int x = 0, y = 0;
  int w = 0, h = 0;
  int button = 0;
  int delta = 0;
  int key = 0;
  unsigned mods = 0;
  std::string text;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  virtual WindowId Id() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // Moves and sizes the client area (screen coordinates).
  virtual void SetClientBounds(int x, int y, int w, int h) = 0;
  virtual TRect ClientBounds() const = 0;
  // The frame around the client area as the desktop draws it for this window.
  virtual FrameExtents Frame() const = 0;
  virtual void SetMinClientSize(int w, int h) = 0;
  // 32-bit pixels, 0xAARRGGBB in native order (cairo's ARGB32).
  virtual void SetIcon(const std::uint32_t* pixels, int w, int h) = 0;
  virtual void SetStayOnTop(bool on) = 0;
  // The window this one belongs to, or null for a window of its own (the
  // main window). A window that belongs to another is a secondary one (a
  // Normal window then counts as a sizeable dialog): stacking window
  // managers keep it above its owner and out of the task bar, and tiling
  // ones float it at its own size instead of giving it a tile. Tell it
  // before Show: a window manager decides how to manage a window when it
  // maps.
  virtual void SetOwner(const NativeWindow* owner) = 0;
  // A modal window blocks its owner until it closes (message boxes); like
  // the owner, told before Show.
  virtual void SetModal(bool on) = 0;
  // Tells the window manager that the window's content is dark, for it to
  // draw the window's frame to match. Also in WindowParams, for the first map.
  virtual void SetDarkTheme(bool on) { (void)on; }
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsShown() const = 0;
  virtual void Raise() = 0;
  virtual void Focus() = 0;
  virtual void Maximize() = 0;
  virtual bool IsMaximized() const = 0;
  // Copies a rectangle of the window's back buffer to the screen. pixels points
  // at the buffer's first row; stride is in bytes; dirty is in client coordinates.
  virtual void Present(const std::uint32_t* pixels, int stride, int w, int h, const TRect& dirty) = 0;
  // Memory that holds the window's w x h client pixels on their way to the
  // screen (32 bits, blue, green, red, fourth byte; rows stride bytes apart),
  // for the library to paint into instead of a back buffer of its own;
  // Present of these pixels then copies nothing. Null pixels when the back-end
  // keeps no such memory, or not at that size. The memory may move (after a
  // resize): ask before each paint, and paint everything when it moved
  // unless it says it holds the last frame.
  struct PaintMemory {
    std::uint32_t* pixels = nullptr;
    int stride = 0;
    // The memory moved, but holds the frame last presented, as it stood:
    // nothing of it needs painting again (a back-end that lends one buffer
    // while the screen shows another brings it up to date first).
    bool holdsLastFrame = false;
  };
  virtual PaintMemory PaintTarget(int w, int h) {
    (void)w;
    (void)h;
    return {};
  }
  // A back-end that keeps no memory of a window's pixels between paints
  // (what is on the screen is the display server's) lends memory for one
  // band of rows at a time: BandRows says how many rows of a band this wide
  // (0: the back-end does not paint in bands, and PaintTarget and Present
  // hold), PaintBand lends memory for the rectangle `band` of the client
  // area, its pixel (x, y) at pixels + (y - band.Top) * stride +
  // (x - band.Left) * 4, and PresentBand puts the band, once painted, on the
  // screen. The memory is the back-end's again after PresentBand. Such a
  // window shows nothing of its own when shown again or exposed: it is
  // painted again.
  virtual int BandRows(int width) const {
    (void)width;
    return 0;
  }
  virtual PaintMemory PaintBand(const TRect& band) {
    (void)band;
    return {};
  }
  virtual void PresentBand(const TRect& band) { (void)band; }
  // The window is on its way to the screen and says Exposed once it is
  // there: a band painted before that would not show (a whole frame is
  // presented again when it is exposed).
  virtual bool AwaitsExposure() const { return false; }
  // How the desktop's portal names this window as the parent of its dialogs
  // ("x11:1c00007"), or empty when it has no such name.
  virtual std::string PortalHandle() const { return {}; }
};

// Work the loop waits on besides the windows (the accessibility bus, say):
// its descriptors and its next deadline join the loop's one wait, so that an
// idle program still sleeps until something happens.
class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // Before the wait: adds descriptors to watch, and may shorten the timeout
  // (milliseconds; -1 waits without one).
  virtual void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) = 0;
  // After it, with what the wait found in the same descriptors.
  virtual void Dispatch(const std::vector<pollfd>& Fds) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  virtual std::unique_ptr<NativeWindow> CreateWindow(const WindowParams& params) = 0;
  // Takes the next event, if any, without waiting.
  virtual bool PollEvent(Event& ev) = 0;
  // Blocks until an event is ready or the clock reaches deadlineMs (no deadline:
  // until an event). Returns at once when an event is already queued.
  virtual void WaitEvent(std::optional<std::uint64_t> deadlineMs) = 0;
  virtual TPoint CursorPos() = 0;
  virtual TPoint ScreenSize() = 0;  // X: width, Y: height
  virtual TRect WorkArea() = 0;
  virtual int PixelsPerInch() = 0;
  // Frame extents a window of this kind will get, for placing it before it maps.
  virtual FrameExtents ExpectedFrame(WindowKind kind) = 0;
  // Monotonic milliseconds.
  virtual std::uint64_t NowMs() = 0;
  // A window timer holds one of these while it lives. A desktop may run out of
  // them, and the library must then refuse the timer instead of pretending.
  virtual bool AcquireTimer() { return true; }
  virtual void ReleaseTimer() {}
  // The desktop's attention sound (message boxes).
  virtual void Beep() {}
  // Joins Source's descriptors to the loop's wait until it is removed.
  // Back-ends without a wait of their own ignore them.
  virtual void AddWaitSource(WaitSource* Source) { (void)Source; }
  virtual void RemoveWaitSource(WaitSource* Source) { (void)Source; }
  // The desktop's appearance preference as known now: what the desktop
  // portal answered, else what the session says otherwise, else none. Never
  // waits: an answer that comes later arrives as AppearanceChanged.
  virtual Appearance DesktopAppearance() { return {}; }
  // Whether the desktop may have an accessibility bus: one is named in the
  // environment or announced on the screen, or a session bus could know of
  // one. Cheap; the adaptor asks the buses themselves.
  virtual bool MayHaveAccessibilityBus() { return false; }
  // The name the desktop knows the program by (its desktop entry's, without
  // ".desktop"), for a desktop that finds the program's icon and name by it.
  // Told before the first window.
  virtual void SetApplicationId(const std::string& Id) { (void)Id; }
};

// The back-ends for real windows; each throws Exception, with what to do
// about it, when its display cannot be used.
std::unique_ptr<Platform> CreateX11Platform();      // platform/x11
std::unique_ptr<Platform> CreateWaylandPlatform();  // platform/wayland

// Which of them: Auto takes Wayland where WAYLAND_DISPLAY (or WAYLAND_SOCKET)
// names a compositor that answers, else X11; the others insist.
enum class BackEnd { Auto, Wayland, X11 };
// "auto", "wayland" or "x11"; nothing for anything else.
std::optional<BackEnd> ParseBackEnd(std::string_view Name);
std::unique_ptr<Platform> CreateDesktopPlatform(BackEnd Which);

}  // namespace platform
