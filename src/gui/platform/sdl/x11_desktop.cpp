#include "gui/platform/sdl/x11_desktop.h"

#include <poll.h>
#include <unistd.h>

#include <bitset>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

namespace platform::sdl {

namespace {

Display* Dpy(void* p) { return static_cast<Display*>(p); }

Atom Intern(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Reads up to `count` CARDINAL/WINDOW/ATOM values of a 32-bit property.
// Xlib hands 32-bit items back as longs.
int ReadLongs(Display* d, Window w, Atom property, Atom type, long* out, int count) {
  Atom actualType = 0;
  int actualFormat = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, count, False, type, &actualType, &actualFormat, &items, &after,
                         &data) != Success) {
    return 0;
  }
  int n = 0;
  if (data && actualType == type && actualFormat == 32) {
    const long* values = reinterpret_cast<const long*>(data);
    for (; n < count && static_cast<unsigned long>(n) < items; ++n) out[n] = values[n];
  }
  if (data) XFree(data);
  return n;
}

std::optional<FrameExtents> ReadFrameExtents(Display* d, Window w) {
  long v[4] = {};
  if (ReadLongs(d, w, Intern(d, "_NET_FRAME_EXTENTS"), XA_CARDINAL, v, 4) != 4) return std::nullopt;
  // The property's order is left, right, top, bottom.
  return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                      static_cast<int>(v[3])};
}

// Errors that say a window (or its frame) is gone or not viewable any more:
// another client destroyed it, or the window manager let go of a frame while
// a request about it was on its way. Nothing is wrong with the program.
bool VanishedWindowError(const XErrorEvent& e) {
  switch (e.error_code) {
    case BadWindow:
    case BadDrawable:
      return true;
    case BadMatch:
      // Focus given to a window the moment it stopped being viewable.
      return e.request_code == X_SetInputFocus;
    default:
      return false;
  }
}

int OnXError(Display* d, XErrorEvent* e) {
  if (VanishedWindowError(*e)) return 0;
  // NOTE: an error handler must not talk to the server; XGetErrorText only
  // reads Xlib's own tables.
  static std::bitset<256> reported;
  if (reported.test(e->error_code)) return 0;
  reported.set(e->error_code);
  char text[160] = {};
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, "%s: X error ignored: %s (error %d, request %d.%d)\n", program_invocation_short_name, text,
               e->error_code, e->request_code, e->minor_code);
  return 0;
}

[[noreturn]] int OnXIOError(Display* d) {
  const char* name = d ? DisplayString(d) : nullptr;
  std::fprintf(stderr, "%s: lost the connection to the X display %s; the program ends\n",
               program_invocation_short_name, name && *name ? name : "(unknown)");
  std::fflush(stderr);
  // NOTE: nothing may touch the dead connection again, and every window the
  // program had went with it: end at once, without destructors that would.
  _exit(1);
}

}  // namespace

void X11Desktop::InstallErrorHandlers() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

namespace {
// SDL's own connection and the window on it. Requests sent there reach the
// server in order with SDL's (a map that follows, a resize): no sync needed.
bool OnSdlConnection(SDL_Window* window, Display*& d, Window& w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  d = info.info.x11.display;
  w = info.info.x11.window;
  return d != nullptr && w != 0;
}
}  // namespace

unsigned long X11Desktop::XWindowOf(SDL_Window* window) {
  Display* d = nullptr;
  Window w = 0;
  return OnSdlConnection(window, d, w) ? w : 0;
}

void X11Desktop::PretendUnmapped(SDL_Window* window) {
  Display* d = nullptr;
  Window w = 0;
  if (!OnSdlConnection(window, d, w)) return;
  XEvent ev{};
  ev.xunmap.type = UnmapNotify;
  ev.xunmap.display = d;
  ev.xunmap.event = w;
  ev.xunmap.window = w;
  ev.xunmap.send_event = True;
  XPutBackEvent(d, &ev);
}

unsigned long X11Desktop::DestroyedWindow(const void* message) {
  const auto* msg = static_cast<const SDL_SysWMmsg*>(message);
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& ev = msg->msg.x11.event;
  // A window selects StructureNotify on itself: its DestroyNotify names it
  // as both the event window and the destroyed one.
  if (ev.type != DestroyNotify || ev.xdestroywindow.event != ev.xdestroywindow.window) return 0;
  return ev.xdestroywindow.window;
}

unsigned long X11Desktop::EventTime(const void* message) {
  const auto* msg = static_cast<const SDL_SysWMmsg*>(message);
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& ev = msg->msg.x11.event;
  switch (ev.type) {
    case KeyPress:
    case KeyRelease: return ev.xkey.time;
    case ButtonPress:
    case ButtonRelease: return ev.xbutton.time;
    case MotionNotify: return ev.xmotion.time;
    case EnterNotify:
    case LeaveNotify: return ev.xcrossing.time;
    case PropertyNotify: return ev.xproperty.time;
    default: return 0;
  }
}

void X11Desktop::SetInputFocus(SDL_Window* window, unsigned long time) {
  Display* d = nullptr;
  Window w = 0;
  if (!OnSdlConnection(window, d, w)) return;
  XSetInputFocus(d, w, RevertToNone, time ? static_cast<Time>(time) : CurrentTime);
  XFlush(d);
}

std::unique_ptr<X11Desktop> X11Desktop::Open() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
  InstallErrorHandlers();
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  return std::unique_ptr<X11Desktop>(new X11Desktop(d));
}

X11Desktop::~X11Desktop() { XCloseDisplay(Dpy(display_)); }

std::optional<TPoint> X11Desktop::PointerOnRoot() {
  Display* d = Dpy(display_);
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &winX, &winY, &mask)) {
    return std::nullopt;  // the pointer is on another screen
  }
  return TPoint{rootX, rootY};
}

std::optional<FrameExtents> X11Desktop::FrameOf(SDL_Window* window) {
  Window w = XWindowOf(window);
  if (!w) return std::nullopt;
  return ReadFrameExtents(Dpy(display_), w);
}

int X11Desktop::SdlConnectionFd(SDL_Window* window) {
  Display* d = nullptr;
  Window w = 0;
  return OnSdlConnection(window, d, w) ? ConnectionNumber(d) : -1;
}

void X11Desktop::MoveUnmapped(SDL_Window* window, int x, int y) {
  Display* d = nullptr;
  Window w = 0;
  if (!OnSdlConnection(window, d, w)) return;
  XMoveWindow(d, w, x, y);
  // NOTE: SDL writes the position it was created at into the size hints and
  // leaves it there; i3 places a floating window by that old position rather
  // than where the window stands.
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(d, w, &hints, &supplied) && (hints.flags & (USPosition | PPosition))) {
    hints.x = x;
    hints.y = y;
    XSetWMNormalHints(d, w, &hints);
  }
}

void X11Desktop::SetOwner(SDL_Window* window, unsigned long owner) {
  Display* d = nullptr;
  Window w = 0;
  if (!OnSdlConnection(window, d, w)) return;
  if (owner) {
    XSetTransientForHint(d, w, owner);
  } else {
    XDeleteProperty(d, w, XA_WM_TRANSIENT_FOR);
  }
}

void X11Desktop::SetDarkTheme(SDL_Window* window, bool dark) {
  Display* d = nullptr;
  Window w = 0;
  if (!OnSdlConnection(window, d, w)) return;
  const Atom variant = Intern(d, "_GTK_THEME_VARIANT");
  if (dark) {
    static const char kDark[] = "dark";
    XChangeProperty(d, w, variant, Intern(d, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kDark), 4);
  } else {
    XDeleteProperty(d, w, variant);
  }
}

namespace {

// The settings of an _XSETTINGS_SETTINGS property: byte order, serial,
// count, then each setting's type, name, serial and value, every field padded
// to four bytes. Only string and integer values are kept.
struct XSettingsReader {
  const unsigned char* p;
  std::size_t n;
  std::size_t at = 0;
  bool big = false;
  bool Has(std::size_t k) const { return k <= n && at <= n - k; }
  std::uint32_t U32() {
    const unsigned char* q = p + at;
    at += 4;
    return big ? (std::uint32_t{q[0]} << 24 | std::uint32_t{q[1]} << 16 | std::uint32_t{q[2]} << 8 | q[3])
               : (std::uint32_t{q[3]} << 24 | std::uint32_t{q[2]} << 16 | std::uint32_t{q[1]} << 8 | q[0]);
  }
  std::uint16_t U16() {
    const unsigned char* q = p + at;
    at += 2;
    return static_cast<std::uint16_t>(big ? (q[0] << 8 | q[1]) : (q[1] << 8 | q[0]));
  }
  static std::size_t Pad(std::size_t k) { return (k + 3) & ~std::size_t{3}; }
};

}  // namespace

std::optional<Appearance> X11Desktop::XSettingsAppearance() {
  Display* d = Dpy(display_);
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(d));
  const Window owner = XGetSelectionOwner(d, Intern(d, selection.c_str()));
  if (!owner) return std::nullopt;
  const Atom prop = Intern(d, "_XSETTINGS_SETTINGS");
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, owner, prop, 0, 65536, False, prop, &type, &format, &count, &after, &data) != Success ||
      !data)
    return std::nullopt;
  std::unique_ptr<unsigned char, int (*)(void*)> hold(data, XFree);
  if (format != 8 || count < 12) return std::nullopt;
  XSettingsReader r{data, count};
  r.big = data[0] != 0;  // MSBFirst
  r.at = 4;
  (void)r.U32();  // serial
  std::uint32_t settings = r.U32();
  Appearance a;
  std::string theme;
  while (settings-- > 0 && r.Has(4)) {
    const unsigned kind = r.p[r.at];
    r.at += 2;
    const std::size_t nameLength = r.U16();
    if (!r.Has(XSettingsReader::Pad(nameLength) + 4)) break;
    const std::string name(reinterpret_cast<const char*>(r.p + r.at), nameLength);
    r.at += XSettingsReader::Pad(nameLength);
    (void)r.U32();  // last change
    if (kind == 0) {  // integer
      if (!r.Has(4)) break;
      const std::uint32_t v = r.U32();
      if (name == "Gtk/ApplicationPreferDarkTheme" && v != 0) a.ColorScheme = Appearance::Scheme::PreferDark;
    } else if (kind == 1) {  // string
      if (!r.Has(4)) break;
      const std::size_t length = r.U32();
      if (!r.Has(XSettingsReader::Pad(length))) break;
      if (name == "Net/ThemeName") theme.assign(reinterpret_cast<const char*>(r.p + r.at), length);
      r.at += XSettingsReader::Pad(length);
    } else if (kind == 2) {  // colour
      if (!r.Has(8)) break;
      r.at += 8;
    } else {
      break;
    }
  }
  std::string lower;
  for (char c : theme) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.size() >= 5 && lower.compare(lower.size() - 5, 5, "-dark") == 0) a.ColorScheme = Appearance::Scheme::PreferDark;
  if (lower.starts_with("highcontrast")) {
    a.HighContrast = true;
    // The desktop's inverse high-contrast theme is light on dark.
    if (lower.find("inverse") != std::string::npos) a.ColorScheme = Appearance::Scheme::PreferDark;
  }
  return a;
}

void X11Desktop::SetTypeAndModal(SDL_Window* window, const char* type, bool modal) {
  Display* d = nullptr;
  Window w = 0;
  if (!OnSdlConnection(window, d, w)) return;
  if (type) {
    Atom typeAtom = Intern(d, type);
    XChangeProperty(d, w, Intern(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&typeAtom), 1);
  }
  // The states SDL keeps (above, maximised) stay; only the modal one changes.
  const Atom stateProp = Intern(d, "_NET_WM_STATE");
  const Atom modalAtom = Intern(d, "_NET_WM_STATE_MODAL");
  long states[16] = {};
  const int n = ReadLongs(d, w, stateProp, XA_ATOM, states, 16);
  std::vector<Atom> kept;
  for (int i = 0; i < n; ++i) {
    if (static_cast<Atom>(states[i]) != modalAtom) kept.push_back(static_cast<Atom>(states[i]));
  }
  if (modal) kept.push_back(modalAtom);
  if (!modal && kept.size() == static_cast<size_t>(n)) return;  // nothing to take away
  XChangeProperty(d, w, stateProp, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(kept.data()),
                  static_cast<int>(kept.size()));
}

void X11Desktop::RequestModal(SDL_Window* window, bool modal) {
  Display* d = nullptr;
  Window w = 0;
  if (!OnSdlConnection(window, d, w)) return;
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = w;
  request.xclient.message_type = Intern(d, "_NET_WM_STATE");
  request.xclient.format = 32;
  request.xclient.data.l[0] = modal ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  request.xclient.data.l[1] = static_cast<long>(Intern(d, "_NET_WM_STATE_MODAL"));
  request.xclient.data.l[3] = 1;  // from an application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(d);
}

void X11Desktop::SetOverrideRedirect(SDL_Window* window, bool on) {
  Display* d = nullptr;
  Window w = 0;
  if (!OnSdlConnection(window, d, w)) return;
  XSetWindowAttributes attrs{};
  attrs.override_redirect = on ? True : False;
  XChangeWindowAttributes(d, w, CWOverrideRedirect, &attrs);
}

bool X11Desktop::Exists(SDL_Window* window) {
  Window w = XWindowOf(window);
  if (!w) return true;  // not an X window: nothing to ask
  XWindowAttributes attrs;
  // A vanished window fails with BadWindow, which the error handler passes over.
  return XGetWindowAttributes(Dpy(display_), w, &attrs) != 0;
}

bool X11Desktop::HasWindowManager() {
  if (hasWm_) return *hasWm_;
  Display* d = Dpy(display_);
  long check = 0;
  bool has = ReadLongs(d, DefaultRootWindow(d), Intern(d, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, &check, 1) == 1 &&
             check != 0;
  // Only remember a positive answer: a window manager may start after us.
  if (has) hasWm_ = true;
  return has;
}

void X11Desktop::AskFrame(WindowKind kind) {
  auto i = static_cast<size_t>(kind);
  if (kind == WindowKind::PullDown || asks_[i].probe != 0 || !HasWindowManager()) return;
  Display* d = Dpy(display_);
  Window root = DefaultRootWindow(d);

  // A never-mapped stand-in of the same kind: the window manager works out its
  // decoration from the type and the size hints, as it will for the real one.
  XSetWindowAttributes attrs{};
  attrs.event_mask = PropertyChangeMask;
  Window probe = XCreateWindow(d, root, 0, 0, 320, 240, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWEventMask, &attrs);
  const char* type = kind == WindowKind::Tool     ? "_NET_WM_WINDOW_TYPE_UTILITY"
                     : kind == WindowKind::Dialog ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                                  : "_NET_WM_WINDOW_TYPE_NORMAL";
  Atom typeAtom = Intern(d, type);
  XChangeProperty(d, probe, Intern(d, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&typeAtom), 1);
  if (kind == WindowKind::Dialog) {
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = 320;
    hints.min_height = hints.max_height = 240;
    XSetWMNormalHints(d, probe, &hints);
  }

  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = probe;
  request.xclient.message_type = Intern(d, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(d);
  // NOTE: a window manager that does not know the request never answers, so the
  // wait for it is short; the caller then falls back to what it has seen or
  // guessed.
  asks_[i] = {probe, std::chrono::steady_clock::now() + std::chrono::milliseconds(250)};
}

std::optional<FrameExtents> X11Desktop::RequestFrame(WindowKind kind) {
  if (kind == WindowKind::PullDown) return FrameExtents{};
  AskFrame(kind);
  auto i = static_cast<size_t>(kind);
  const Ask ask = std::exchange(asks_[i], Ask{});
  if (ask.probe == 0) return std::nullopt;
  Display* d = Dpy(display_);
  Window probe = ask.probe;
  Atom extents = Intern(d, "_NET_FRAME_EXTENTS");
  bool answered = false;
  while (!answered) {
    XEvent ev;
    while (XCheckTypedWindowEvent(d, probe, PropertyNotify, &ev)) {
      if (ev.xproperty.atom == extents) answered = true;
    }
    if (answered) break;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(ask.deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    poll(&pfd, 1, static_cast<int>(left));
    XEventsQueued(d, QueuedAfterReading);
  }
  std::optional<FrameExtents> result;
  if (answered) result = ReadFrameExtents(d, probe);
  XDestroyWindow(d, probe);
  XFlush(d);
  return result;
}

int X11Desktop::XftDpi() {
  const char* db = XResourceManagerString(Dpy(display_));
  if (!db) return 0;
  std::string_view text(db);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    constexpr std::string_view kKey = "Xft.dpi:";
    if (line.substr(0, kKey.size()) == kKey) {
      std::string value(line.substr(kKey.size()));
      return static_cast<int>(std::strtod(value.c_str(), nullptr) + 0.5);
    }
    pos = end + 1;
  }
  return 0;
}

bool X11Desktop::HasAccessibilityBus() {
  Display* d = Dpy(display_);
  const Atom prop = XInternAtom(d, "AT_SPI_BUS", True);
  if (prop == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  const int rc = XGetWindowProperty(d, DefaultRootWindow(d), prop, 0, 0, False, AnyPropertyType, &type, &format, &n,
                                    &after, &data);
  if (data) XFree(data);
  return rc == Success && type != None;
}

}  // namespace platform::sdl
