#pragma once
// What SDL2 does not tell about the X desktop, asked of the X server and the
// window manager directly: the pointer, frame extents, the Xft resolution.
// Private to the sdl back-end; no Xlib type leaks out of this header.

#include <array>
#include <chrono>
#include <memory>
#include <optional>

#include "gui/platform/platform.h"

struct SDL_Window;

namespace platform::sdl {

class X11Desktop {
 public:
  // A connection of our own to the display SDL uses; nullptr when SDL's video
  // driver is not x11 or the display cannot be opened.
  static std::unique_ptr<X11Desktop> Open();
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // The pointer's position on the root window, straight from the server.
  std::optional<TPoint> PointerOnRoot();

  // _NET_FRAME_EXTENTS of a window the window manager has framed, if set.
  std::optional<FrameExtents> FrameOf(SDL_Window* window);

  // Asks the window manager what frame a window of this kind would get
  // (_NET_REQUEST_FRAME_EXTENTS). Empty without an EWMH window manager that
  // answers within a short time.
  std::optional<FrameExtents> RequestFrame(WindowKind kind);
  // Sends that question without waiting; RequestFrame collects the answer,
  // which has usually arrived by then.
  void AskFrame(WindowKind kind);

  // Moves a window that is not mapped so that its top-left corner is at
  // (x, y) on the root window; a window manager places the frame there when
  // it maps the window. The position in its size hints moves along: some
  // window managers (tiling ones among them) read it from there.
  void MoveUnmapped(SDL_Window* window, int x, int y);
  // The window a window belongs to (WM_TRANSIENT_FOR; 0 for none).
  void SetOwner(SDL_Window* window, unsigned long owner);
  // What the window manager reads of a window as it maps it, beside what SDL
  // set: its type (the name of a _NET_WM_WINDOW_TYPE atom, or null to keep
  // SDL's), and whether it blocks its owner (_NET_WM_STATE_MODAL, added to or
  // taken from the states SDL put there). Only for a window that is not
  // mapped: the window manager owns the states of a mapped one.
  void SetTypeAndModal(SDL_Window* window, const char* type, bool modal);
  // _GTK_THEME_VARIANT "dark" on the window, or no variant: window managers
  // that draw frames in the desktop's theme read it for the title bar.
  void SetDarkTheme(SDL_Window* window, bool dark);
  // The modal state of a mapped window, asked of the window manager.
  void RequestModal(SDL_Window* window, bool modal);
  // Whether the window manager is left out of the window's moves and resizes
  // (override-redirect). Only for a window that is not mapped: there the
  // window manager has no say yet, and asking it costs a wait.
  void SetOverrideRedirect(SDL_Window* window, bool on);

  // The socket of SDL's own connection to the X server, or -1.
  static int SdlConnectionFd(SDL_Window* window);

  // Makes no X error fatal and the loss of the display one clear line: Xlib's
  // own handlers end the process on the first error, and another client (a
  // window manager letting go of a frame, a tool closing our window) can cause
  // one at any time. Errors about windows that vanished are expected and
  // silent; any other is reported once per error code and ignored. Xlib keeps
  // one handler per process, so this covers SDL's connection and ours.
  static void InstallErrorHandlers();

  // The X window behind an SDL window, or 0.
  static unsigned long XWindowOf(SDL_Window* window);
  // Queues, at the head of SDL's own event queue, the unmap that a window
  // destroyed by another client never sends, so that SDL's wait for it while
  // it takes the window down ends at once. Left unread, SDL drops it later as
  // an event of a window it no longer knows.
  static void PretendUnmapped(SDL_Window* window);
  // The window an X event carried by SDL says was destroyed, or 0. `message`
  // is the SDL_SysWMmsg of an SDL_SYSWMEVENT.
  static unsigned long DestroyedWindow(const void* message);

  // The server time an X event carried by SDL carries, or 0 for an event
  // without one. `message` as for DestroyedWindow.
  static unsigned long EventTime(const void* message);
  // Gives a mapped window the keyboard focus as of the server time `time`
  // (0: now). A window manager's own focus changes go by the times of the
  // events it has seen: a focus taken "now" would stand against them (the
  // server ignores a change older than the last one), and i3 would then
  // activate another window without moving the focus there.
  static void SetInputFocus(SDL_Window* window, unsigned long time);

  // False when the window's X window no longer exists (one round trip).
  bool Exists(SDL_Window* window);

  // True when an EWMH window manager runs (_NET_SUPPORTING_WM_CHECK).
  bool HasWindowManager();

  // The Xft.dpi resource of the server's resource database; 0 when unset.
  int XftDpi();

  // The session's theme as the XSETTINGS manager of the default screen
  // announces it: whether it prefers dark (Net/ThemeName ending in "-dark",
  // or Gtk/ApplicationPreferDarkTheme set) and high contrast (a
  // HighContrast theme). Empty without an XSETTINGS manager.
  std::optional<Appearance> XSettingsAppearance();

  // Whether the root window carries AT_SPI_BUS, the accessibility bus's
  // address as its launcher announces it (one round trip).
  bool HasAccessibilityBus();

 private:
  explicit X11Desktop(void* display) : display_(display) {}
  void* display_;  // Display*
  std::optional<bool> hasWm_;
  // A question about a kind's frame on its way: the stand-in window and how
  // long its answer is waited for.
  struct Ask {
    unsigned long probe = 0;  // Window
    std::chrono::steady_clock::time_point deadline;
  };
  std::array<Ask, 4> asks_{};
};

}  // namespace platform::sdl
