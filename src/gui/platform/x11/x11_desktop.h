#pragma once
// The X server and the window manager as the x11 back-end talks to them: one
// XCB connection, the atoms it names things by, window properties, and what
// the desktop says of itself (the frames it draws, its work area, its
// resolution, its theme). Private to the x11 back-end: nothing above the
// platform sees XCB.

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/platform/platform.h"

namespace platform::x11 {

// Every atom the back-end uses, interned together when the connection opens
// (one round trip for all of them).
enum class Atom : unsigned {
  WM_PROTOCOLS, WM_DELETE_WINDOW, WM_CHANGE_STATE, UTF8_STRING,
  _NET_WM_NAME, _NET_WM_PID, _NET_WM_PING, _NET_WM_ICON,
  _NET_WM_WINDOW_TYPE, _NET_WM_WINDOW_TYPE_NORMAL, _NET_WM_WINDOW_TYPE_DIALOG, _NET_WM_WINDOW_TYPE_UTILITY,
  _NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
  _NET_WM_STATE, _NET_WM_STATE_MAXIMIZED_VERT, _NET_WM_STATE_MAXIMIZED_HORZ, _NET_WM_STATE_ABOVE,
  _NET_WM_STATE_MODAL, _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_HIDDEN, _NET_WM_STATE_FOCUSED,
  _NET_FRAME_EXTENTS, _NET_REQUEST_FRAME_EXTENTS, _NET_WORKAREA, _NET_CURRENT_DESKTOP,
  _NET_SUPPORTING_WM_CHECK, _NET_ACTIVE_WINDOW,
  _NET_STARTUP_ID, _NET_STARTUP_INFO_BEGIN, _NET_STARTUP_INFO,
  _GTK_THEME_VARIANT, _XSETTINGS_SETTINGS, AT_SPI_BUS,
  Count
};

// The error codes and request numbers of the core protocol the back-end
// tells apart.
constexpr std::uint8_t kBadWindow = 3, kBadMatch = 8, kBadDrawable = 9;
constexpr std::uint8_t kSetInputFocusRequest = 42;

class Connection {
 public:
  // Opens the display DISPLAY names; throws an Exception whose text is the
  // one line the program prints when that fails.
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* Raw() const { return c_; }
  xcb_screen_t* Screen() const { return screen_; }
  xcb_window_t Root() const { return screen_->root; }
  int ScreenNumber() const { return screenNumber_; }
  const std::string& DisplayName() const { return display_; }
  xcb_atom_t operator[](Atom a) const { return atoms_[static_cast<unsigned>(a)]; }
  // An atom by name, asked of the server (one round trip): for names not in
  // the table (the screen's XSETTINGS selection).
  xcb_atom_t Intern(std::string_view name, bool onlyIfExists = false);

  // Ends the program with one line when the connection has broken (the X
  // server went away, or a protocol error the library cannot survive).
  void CheckAlive();
  // An error the server sent back: errors about windows that vanished are
  // expected and silent; any other is reported once per error code.
  void ReportError(const xcb_generic_error_t& e);

  // Events read off the connection while the back-end waited for something
  // in particular, in the order they came; handed out before newer ones.
  std::deque<xcb_generic_event_t*>& Stashed() { return stash_; }
  // The next event: a stashed one, else one xcb has read (never waits).
  xcb_generic_event_t* Next();
  // Waits up to `until` for an event that `match` accepts, stashing the
  // others; null when none came in time.
  template <typename Match>
  xcb_generic_event_t* WaitFor(std::chrono::steady_clock::time_point until, Match match);

  // Properties. A 32-bit property's values (CARDINAL, ATOM, WINDOW), at most
  // `count`; an 8-bit one's bytes.
  std::vector<std::uint32_t> Read32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::uint32_t count);
  std::optional<std::string> Read8(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::uint32_t maxBytes);
  void Set32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::uint32_t* v, std::size_t n);
  void Set8(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::string_view bytes);
  void Delete(xcb_window_t w, xcb_atom_t property);
  // A client message to the root window, as the window manager reads it
  // (EWMH requests).
  void SendToRoot(xcb_window_t about, xcb_atom_t type, std::array<std::uint32_t, 5> data);

  // The desktop.
  // _NET_FRAME_EXTENTS of a window the window manager has framed, if set.
  std::optional<FrameExtents> FrameOf(xcb_window_t w);
  // True when an EWMH window manager runs (_NET_SUPPORTING_WM_CHECK).
  bool HasWindowManager();
  // Asks the window manager what frame a window of this kind would get
  // (_NET_REQUEST_FRAME_EXTENTS) without waiting; RequestFrame collects the
  // answer, which has usually arrived by then. Empty without an EWMH window
  // manager that answers within a short time.
  void AskFrame(WindowKind kind);
  std::optional<FrameExtents> RequestFrame(WindowKind kind);
  // A property of a stand-in window changed: the answer to a frame question
  // has come, for RequestFrame to read.
  void NoteProbeChange(xcb_window_t w, xcb_atom_t property);
  // The screen's bounds (the first monitor's, through RandR where the server
  // has it) and the work area the window manager leaves free on it.
  TRect MonitorBounds();
  TRect WorkArea();
  // Something about the screen changed (a root property, its size): asked
  // again on the next question.
  void ForgetScreen() { monitor_.reset(); workArea_.reset(); }
  // The Xft.dpi resource of the server's resource database; 0 when unset.
  int XftDpi();
  // The session's theme as the XSETTINGS manager of the screen announces it.
  std::optional<Appearance> XSettingsAppearance();
  // Whether the root window carries AT_SPI_BUS (the accessibility bus's
  // address as its launcher announces it).
  bool HasAccessibilityBus();
  // The pointer on the root window; empty when it is on another screen.
  std::optional<TPoint> Pointer();

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  int screenNumber_ = 0;
  std::string display_;
  std::array<xcb_atom_t, static_cast<unsigned>(Atom::Count)> atoms_{};
  std::deque<xcb_generic_event_t*> stash_;
  std::optional<bool> hasWm_;
  std::optional<TRect> monitor_, workArea_;
  std::optional<bool> randr_;
  struct Ask {
    xcb_window_t probe = 0;
    std::chrono::steady_clock::time_point deadline;
    bool answered = false;
  };
  std::array<Ask, 4> asks_{};
};

// The settings of an _XSETTINGS_SETTINGS property, as far as the appearance
// goes: Net/ThemeName ending in "-dark" or Gtk/ApplicationPreferDarkTheme
// prefer dark; a HighContrast theme asks for high contrast (its inverse one
// dark too). Bytes that break off end the reading; never reads past them.
Appearance ParseXSettings(std::string_view bytes);

// The value of Xft.dpi in a resource database's text, rounded; 0 without it.
int ParseXftDpi(std::string_view resources);

template <typename Match>
xcb_generic_event_t* Connection::WaitFor(std::chrono::steady_clock::time_point until, Match match) {
  for (;;) {
    xcb_flush(c_);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      if (match(*e)) return e;
      stash_.push_back(e);
    }
    CheckAlive();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    pollfd pfd{xcb_get_file_descriptor(c_), POLLIN, 0};
    poll(&pfd, 1, static_cast<int>(left.count()));
  }
}

}  // namespace platform::x11
