// The sdl back-end: real top-level windows on X11 through SDL2. Our pixels
// come from cairo, so SDL only carries them to the screen through its plain
// shared-memory framebuffer; what SDL does not know about the desktop (frame
// extents before mapping, the live pointer, Xft.dpi) comes from x11_desktop.

#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "gui/platform/memory.h"
#include "gui/platform/platform.h"
#include "gui/platform/desktop_portal.h"
#include "gui/platform/sdl/x11_desktop.h"

namespace platform {

namespace {

using sdl::X11Desktop;

// Until a window of a kind has been framed and the window manager has not
// answered a request, assume a frame like a plain reparenting window manager
// draws it (border and caption bar).
constexpr FrameExtents kGuessedFrame{1, 24, 1, 1};

int ToKey(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return kF1 + (sym - SDLK_F1);
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return 97 + (sym - SDLK_KP_1);  // numeric pad 1..9
  switch (sym) {
    case SDLK_BACKSPACE: return kBack;
    case SDLK_TAB: return kTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kReturn;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return kControl;
    case SDLK_LALT:
    case SDLK_RALT: return kAlt;
    case SDLK_ESCAPE: return kEscape;
    case SDLK_SPACE: return kSpace;
    case SDLK_PAGEUP: return kPageUp;
    case SDLK_PAGEDOWN: return kPageDown;
    case SDLK_END: return kEnd;
    case SDLK_HOME: return kHome;
    case SDLK_LEFT: return kLeft;
    case SDLK_UP: return kUp;
    case SDLK_RIGHT: return kRight;
    case SDLK_DOWN: return kDown;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return kDelete;
    case SDLK_KP_0: return 96;
    default: return kNone;
  }
}

unsigned ToMods(Uint16 mod) {
  unsigned m = 0;
  if (mod & KMOD_SHIFT) m |= kModShift;
  if (mod & KMOD_CTRL) m |= kModCtrl;
  if (mod & KMOD_ALT) m |= kModAlt;
  return m;
}

class SdlPlatform;

class SdlWindow final : public NativeWindow {
 public:
  SdlWindow(SdlPlatform& platform, SDL_Window* window, WindowKind kind) : platform_(platform), window_(window), kind_(kind) {}
  ~SdlWindow() override;

  WindowId Id() const override { return id_; }
  WindowKind Kind() const { return kind_; }
  SDL_Window* Handle() const { return window_; }
  void ForgetFrame() { frame_.reset(); }
  // Another client destroyed the X window: from now on nothing is asked of it.
  // NOTE: SDL waits for the server to confirm a map or an unmap, and would
  // wait for ever on a window that no longer exists.
  void MarkGone() { gone_ = true; }
  bool Gone() const { return gone_; }

  void SetTitle(const std::string& title) override {
    if (!gone_) SDL_SetWindowTitle(window_, title.c_str());
  }

  std::string PortalHandle() const override {
    const unsigned long x = gone_ ? 0 : X11Desktop::XWindowOf(window_);
    if (x == 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "x11:%lx", x);
    return text;
  }

  void SetClientBounds(int x, int y, int w, int h) override;

  TRect ClientBounds() const override {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    if (hiddenAt_) return Bounds(hiddenAt_->X, hiddenAt_->Y, w, h);
    return Bounds(x, y, w, h);
  }

  FrameExtents Frame() const override;

  void SetMinClientSize(int w, int h) override {
    if (!gone_) SDL_SetWindowMinimumSize(window_, std::max(w, 1), std::max(h, 1));
  }

  void SetIcon(const std::uint32_t* pixels, int w, int h) override {
    if (gone_ || !pixels || w <= 0 || h <= 0) return;
    // Our pixels are premultiplied like cairo's; the desktop wants straight alpha.
    std::vector<std::uint32_t> straight(pixels, pixels + static_cast<size_t>(w) * h);
    for (auto& p : straight) {
      std::uint32_t a = p >> 24;
      if (a == 0 || a == 255) continue;
      auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
      p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    }
    SDL_Surface* icon =
        SDL_CreateRGBSurfaceWithFormatFrom(straight.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);  // copies the pixels into the window's property
    SDL_FreeSurface(icon);
  }

  void SetStayOnTop(bool on) override {
    if (!gone_) SDL_SetWindowAlwaysOnTop(window_, on ? SDL_TRUE : SDL_FALSE);
  }

  void SetOwner(const NativeWindow* owner) override;
  void SetModal(bool on) override;
  void SetDarkTheme(bool on) override;

  void Show() override;
  // Maps a window whose Show is still waiting for its first frame.
  void MapNow() {
    if (Map()) Settle();
  }
  bool MapPending() const { return mapPending_; }
  void Hide() override {
    if (mapPending_) {
      mapPending_ = false;  // never reached the screen
      focusAfterMap_ = false;
      return;
    }
    if (gone_ || !Mapped()) return;
    // NOTE: when the window manager lets go of a window it moves it to where
    // its frame was; the client area keeps its place for the next Show.
    TRect r = ClientBounds();
    hiddenAt_ = TPoint{r.Left, r.Top};
    SDL_HideWindow(window_);
  }
  // Shown as the library sees it: mapped, or about to be with its first frame.
  bool IsShown() const override { return mapPending_ || Mapped(); }
  bool Mapped() const { return !gone_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

  void Raise() override {
    if (!gone_ && !mapPending_) SDL_RaiseWindow(window_);  // a window maps on top
  }
  void Focus() override;

  void Maximize() override {
    if (!gone_) SDL_MaximizeWindow(window_);
  }
  bool IsMaximized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }

  PaintMemory PaintTarget(int w, int h) override {
    if (gone_) return {};
    // SDL's window surface is the shared memory that the X server reads our
    // pixels from; painting there saves a second buffer the window's size.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->w != w || surface->h != h || SDL_MUSTLOCK(surface)) return {};
    Uint32 format = surface->format->format;
    if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888) return {};
    if (surface->pixels != prepared_) {
      // New memory: the form paints all of it first.
      prepared_ = surface->pixels;
      PrepareForWriting(surface->pixels, static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(h));
    }
    return {static_cast<std::uint32_t*>(surface->pixels), surface->pitch};
  }

  void Present(const std::uint32_t* pixels, int stride, int w, int h, const TRect& dirty) override {
    if (gone_ || !pixels) return;
    // The surface follows the window's size; after a resize it may briefly
    // differ from the caller's buffer, so only the overlap is copied.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    TRect r{std::max(dirty.Left, 0), std::max(dirty.Top, 0), std::min({dirty.Right, w, surface->w}),
            std::min({dirty.Bottom, h, surface->h})};
    if (r.IsEmpty()) return;
    if (!mapPending_) {
      Put(pixels, stride, surface, r);
      return;
    }
    // The first frame is ready: now the window may appear, complete, and
    // its pixels go out before the focus and the stacking are seen to.
    if (!Map()) return;
    Put(pixels, stride, surface, r);
    Settle();
  }

 private:
  // The mapping half of MapNow; false when the window is gone or was not
  // waiting.
  bool Map();
  // The rest: the frame's real size, and the focus asked for meanwhile.
  void Settle();
  void Put(const std::uint32_t* pixels, int stride, SDL_Surface* surface, const TRect& r) {
    if (pixels == surface->pixels) {
      // Painted in place (PaintTarget): only the showing is left.
      SDL_Rect rect{r.Left, r.Top, r.Width(), r.Height()};
      SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
      return;
    }
    const auto* src = reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<size_t>(r.Top) * stride +
                      static_cast<size_t>(r.Left) * 4;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* dst = static_cast<std::uint8_t*>(surface->pixels) + static_cast<size_t>(r.Top) * surface->pitch +
                static_cast<size_t>(r.Left) * surface->format->BytesPerPixel;
    Uint32 format = surface->format->format;
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
      const size_t bytes = static_cast<size_t>(r.Width()) * 4;
      for (int row = 0; row < r.Height(); ++row) {
        std::memcpy(dst + static_cast<size_t>(row) * surface->pitch, src + static_cast<size_t>(row) * stride, bytes);
      }
    } else {
      SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_ARGB8888, src, stride, format, dst, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_Rect rect{r.Left, r.Top, r.Width(), r.Height()};
    SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
  }

  SdlPlatform& platform_;
  SDL_Window* window_;
  // The window surface's memory last lent for painting (SDL makes a new
  // surface when the window's size changes).
  const void* prepared_ = nullptr;
  WindowId id_ = SDL_GetWindowID(window_);
  WindowKind kind_;
  bool gone_ = false;
  // Shown, but not mapped until its first frame is presented (or the loop is
  // about to wait): nobody sees an empty window or what lay beneath it.
  bool mapPending_ = false;
  bool focusAfterMap_ = false;
  bool mappedBefore_ = false;
  // Where the client area was put when the window last mapped.
  int mapX_ = 0, mapY_ = 0;
  unsigned long owner_ = 0;  // the X window this one belongs to
  bool modal_ = false;
  mutable std::optional<FrameExtents> frame_;
  std::optional<TPoint> hiddenAt_;  // the client position while hidden
};

class SdlPlatform final : public Platform {
 public:
  SdlPlatform() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Our windows go where we put them on the screen, which only X11 allows;
    // on a Wayland desktop that means XWayland. SDL 2.26 tries x11 before
    // wayland when DISPLAY and WAYLAND_DISPLAY are both set, but that order is
    // SDL's to change, so x11 is named unless the user chose a driver. An
    // empty SDL_VIDEODRIVER chooses none (SDL then takes its own order, which
    // without DISPLAY is wayland), hence the override: a plain hint would
    // lose to the variable of the same name. SDL matches names in any case.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    const bool userDriver = chosen && *chosen;
    if (!userDriver) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // An ordinary desktop program: compositing stays on for our windows, and
    // SIGINT/SIGTERM end the process as they end any other.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* display = std::getenv("DISPLAY");
    const bool x11 = !userDriver || SDL_strcasecmp(chosen, "x11") == 0;
    if (x11 && (!display || !*display)) {
      throw Exception(std::getenv("WAYLAND_DISPLAY")
                          ? "no X display: DISPLAY is not set; on this Wayland desktop the program needs XWayland "
                            "(start it, or enable it in the desktop's settings)"
                          : "no X display: DISPLAY is not set; run the program on an X11 desktop (on a Wayland "
                            "desktop with XWayland), or set DISPLAY to the X server to use");
    }
    // The desktop portal is asked first thing: its answer then comes while
    // the display opens and the window is built, before the first frame.
    portal_ = PortalAppearance::Start();
    if (portal_) AddWaitSource(&portalWait_);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      std::string why = SDL_GetError();
      SDL_Quit();
      if (x11) {
        throw Exception("cannot open the X display \"" + std::string(display) +
                        "\": check that its X server runs and lets this user connect (SDL: " + why + ")");
      }
      throw Exception("cannot start SDL's video: " + why);
    }
    // Every X event reaches us too, for the DestroyNotify SDL itself ignores.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    desktop_ = X11Desktop::Open();
    SDL_StartTextInput();
  }

  ~SdlPlatform() override {
    RemoveWaitSource(&portalWait_);
    portal_.reset();
    desktop_.reset();
    SDL_Quit();
  }

  std::unique_ptr<NativeWindow> CreateWindow(const WindowParams& p) override {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    switch (p.kind) {
      case WindowKind::Normal:
        if (p.resizable) flags |= SDL_WINDOW_RESIZABLE;
        break;
      case WindowKind::Tool:
        flags |= SDL_WINDOW_UTILITY;
        if (p.resizable) flags |= SDL_WINDOW_RESIZABLE;
        break;
      case WindowKind::Dialog:
        break;
      case WindowKind::PullDown:
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS;
        break;
    }
    if (p.stayOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // SDL reads the window type hint while it creates the window.
    if (p.kind == WindowKind::Dialog) SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
    SDL_Window* w = SDL_CreateWindow(p.title.c_str(), p.x, p.y, std::max(p.w, 1), std::max(p.h, 1), flags);
    if (p.kind == WindowKind::Dialog) SDL_ResetHint(SDL_HINT_X11_WINDOW_TYPE);
    if (!w) throw EOutOfResources(std::string("Cannot create a window: ") + SDL_GetError());
    auto window = std::make_unique<SdlWindow>(*this, w, p.kind);
    windows_[SDL_GetWindowID(w)] = window.get();
    if (p.darkTheme) window->SetDarkTheme(true);
    return window;
  }

  void Forget(WindowId id) {
    windows_.erase(id);
    std::erase_if(pending_, [id](const SDL_Event& e) { return EventWindow(e) == id; });
    std::erase_if(ready_, [id](const Event& e) { return e.window == id; });
  }

  // The window is gone (another client destroyed it): mark it and tell the
  // library once.
  void WindowVanished(SdlWindow& w) {
    if (w.Gone()) return;
    w.MarkGone();
    Event ev;
    ev.type = EventType::Destroyed;
    ev.window = w.Id();
    ready_.push_back(std::move(ev));
  }

  bool PollEvent(Event& ev) override {
    SDL_Event e;
    for (;;) {
      if (!ready_.empty()) {
        ev = std::move(ready_.front());
        ready_.pop_front();
        return true;
      }
      if (!pending_.empty()) {
        e = pending_.front();
        pending_.pop_front();
      } else if (!SDL_PollEvent(&e)) {
        return false;
      }
      if (Translate(e, ev)) return true;
    }
  }

  void WaitEvent(std::optional<std::uint64_t> deadlineMs) override {
    // A shown window that got no frame still appears before the loop sleeps.
    for (auto& [id, w] : windows_) {
      if (w->MapPending()) w->MapNow();
    }
    // The first rest: the window manager is asked now what frames it gives
    // the kinds of window not shown yet, so that the first popup or message
    // box need not wait for the answer.
    if (!askedAhead_ && desktop_) {
      askedAhead_ = true;
      for (WindowKind kind : {WindowKind::Normal, WindowKind::Tool, WindowKind::Dialog}) {
        auto i = static_cast<size_t>(kind);
        if (!seen_[i] && !asked_[i]) desktop_->AskFrame(kind);
      }
    }
    if (!pending_.empty() || !ready_.empty()) return;
    int timeout = -1;
    if (deadlineMs) {
      std::uint64_t now = NowMs();
      if (*deadlineMs <= now) return;
      timeout = static_cast<int>(std::min<std::uint64_t>(*deadlineMs - now, INT_MAX));
    }
    // NOTE: SDL 2.26's own wait wakes itself through a second X connection by
    // sending an event to a window; when the event that ended the wait closes
    // that window, the stale wake-up is reported as a fatal X error when SDL
    // shuts down, and the process exits with code 1. Waiting on SDL's socket
    // ourselves avoids that path. Pumping first drains whatever Xlib already
    // holds, and flushes our requests, so the socket tells the whole story.
    if (sdlFd_ < 0 && !windows_.empty()) sdlFd_ = X11Desktop::SdlConnectionFd(windows_.begin()->second->Handle());
    if (sdlFd_ >= 0) {
      SDL_PumpEvents();
      if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
      waitFds_.assign(1, pollfd{sdlFd_, POLLIN, 0});
      for (WaitSource* source : waitSources_) source->Prepare(waitFds_, timeout);
      // An interrupted wait is a spurious wake-up: fine.
      poll(waitFds_.data(), static_cast<nfds_t>(waitFds_.size()), timeout);
      // A source removed by another's dispatch is not asked any more.
      const std::vector<WaitSource*> sources = waitSources_;
      for (WaitSource* source : sources) {
        if (std::find(waitSources_.begin(), waitSources_.end(), source) != waitSources_.end())
          source->Dispatch(waitFds_);
      }
      return;
    }
    SDL_Event e;
    int got = timeout < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout);
    // The wait takes the event off SDL's queue; keep it for PollEvent. An X
    // event's message lives in SDL's queue only until the next take.
    if (got && e.type == SDL_SYSWMEVENT) {
      NoteSysWm(e);
    } else if (got) {
      pending_.push_back(e);
    }
  }

  TPoint CursorPos() override {
    // NOTE: SDL's idea of the pointer only moves with events it has pumped and
    // misses synthetic motion under a virtual server; the server knows.
    if (desktop_) {
      if (auto p = desktop_->PointerOnRoot()) return *p;
    }
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return {x, y};
  }

  TPoint ScreenSize() override {
    SDL_Rect r{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &r);
    return {r.w, r.h};
  }

  TRect WorkArea() override {
    SDL_Rect r{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) SDL_GetDisplayBounds(0, &r);
    return Bounds(r.x, r.y, r.w, r.h);
  }

  void AddWaitSource(WaitSource* Source) override {
    if (Source && std::find(waitSources_.begin(), waitSources_.end(), Source) == waitSources_.end())
      waitSources_.push_back(Source);
  }
  void RemoveWaitSource(WaitSource* Source) override { std::erase(waitSources_, Source); }

  Appearance DesktopAppearance() override {
    std::optional<Appearance> answer;
    if (portal_) {
      portal_->Take();
      answer = portal_->Answer();
    }
    const Appearance session = SessionAppearance();
    if (!answer) return session;
    // A portal without a preference leaves the theme the session names.
    if (answer->ColorScheme == Appearance::Scheme::NoPreference) answer->ColorScheme = session.ColorScheme;
    answer->HighContrast = answer->HighContrast || session.HighContrast;
    return *answer;
  }
  bool MayHaveAccessibilityBus() override {
    auto set = [](const char* name) {
      const char* v = std::getenv(name);
      return v && *v;
    };
    if (const char* off = std::getenv("NO_AT_BRIDGE"); off && std::string_view(off) == "1") return false;
    if (set("AT_SPI_BUS_ADDRESS")) return true;
    if (desktop_ && desktop_->HasAccessibilityBus()) return true;
    return set("DBUS_SESSION_BUS_ADDRESS");
  }

  int PixelsPerInch() override {
    if (!ppi_) {
      // Xft.dpi is the one resolution setting desktops keep honest; the
      // screen's reported physical size often is not, so it is not consulted.
      int dpi = desktop_ ? desktop_->XftDpi() : 0;
      ppi_ = (dpi >= 48 && dpi <= 480) ? dpi : 96;
    }
    return *ppi_;
  }

  FrameExtents ExpectedFrame(WindowKind kind) override {
    if (kind == WindowKind::PullDown) return {};
    auto i = static_cast<size_t>(kind);
    if (seen_[i]) return *seen_[i];
    // Without a window manager nobody draws frames.
    if (desktop_ && !desktop_->HasWindowManager()) return {};
    if (!asked_[i]) {
      asked_[i] = true;
      if (desktop_) {
        if (auto f = desktop_->RequestFrame(kind)) {
          seen_[i] = *f;
          return *f;
        }
      }
    }
    return kGuessedFrame;
  }

  // A framed window reports what it got, for the next window of its kind.
  void Remember(WindowKind kind, const FrameExtents& f) { seen_[static_cast<size_t>(kind)] = f; }

  std::uint64_t NowMs() override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }

  X11Desktop* Desktop() const { return desktop_.get(); }
  // The server time of the latest event that carried one (0: none yet): the
  // time of what the program is answering when it moves the focus.
  unsigned long LastServerTime() const { return lastServerTime_; }

 private:
  static WindowId EventWindow(const SDL_Event& e) {
    switch (e.type) {
      case SDL_WINDOWEVENT: return e.window.windowID;
      case SDL_MOUSEMOTION: return e.motion.windowID;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: return e.button.windowID;
      case SDL_MOUSEWHEEL: return e.wheel.windowID;
      case SDL_KEYDOWN:
      case SDL_KEYUP: return e.key.windowID;
      case SDL_TEXTINPUT: return e.text.windowID;
      default: return 0;
    }
  }

  // Pointer events carry client coordinates; ours are the screen's.
  static TPoint ToScreen(WindowId id, int x, int y) {
    int wx = 0, wy = 0;
    if (SDL_Window* w = SDL_GetWindowFromID(id)) SDL_GetWindowPosition(w, &wx, &wy);
    return {wx + x, wy + y};
  }

  void NoteSysWm(const SDL_Event& e) {
    if (unsigned long t = X11Desktop::EventTime(e.syswm.msg)) lastServerTime_ = t;
    unsigned long gone = X11Desktop::DestroyedWindow(e.syswm.msg);
    if (!gone) return;
    for (auto& [id, w] : windows_) {
      if (!w->Gone() && X11Desktop::XWindowOf(w->Handle()) == gone) {
        WindowVanished(*w);
        return;
      }
    }
  }

  bool Translate(const SDL_Event& e, Event& ev) {
    if (e.type == SDL_SYSWMEVENT) {
      NoteSysWm(e);
      return false;
    }
    WindowId id = EventWindow(e);
    if (e.type != SDL_QUIT && (id == 0 || !windows_.count(id))) return false;
    ev = Event{};
    ev.window = id;
    switch (e.type) {
      case SDL_QUIT:
        ev.type = EventType::Quit;
        return true;
      case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
        TPoint p = ToScreen(id, e.motion.x, e.motion.y);
        ev.type = EventType::PointerMove;
        ev.x = p.X;
        ev.y = p.Y;
        ev.mods = ToMods(SDL_GetModState());
        return true;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return false;
        if (e.button.button < SDL_BUTTON_LEFT || e.button.button > SDL_BUTTON_RIGHT) return false;
        TPoint p = ToScreen(id, e.button.x, e.button.y);
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
        ev.x = p.X;
        ev.y = p.Y;
        ev.button = e.button.button;  // SDL numbers left, middle, right as 1, 2, 3 too
        ev.mods = ToMods(SDL_GetModState());
        return true;
      }
      case SDL_MOUSEWHEEL: {
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) return false;
        TPoint p = ToScreen(id, e.wheel.mouseX, e.wheel.mouseY);
        ev.type = EventType::Wheel;
        ev.x = p.X;
        ev.y = p.Y;
        ev.delta = notches * 120;  // the desktop's step for one notch of the wheel
        ev.mods = ToMods(SDL_GetModState());
        return true;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        ev.key = ToKey(e.key.keysym.sym);
        ev.mods = ToMods(e.key.keysym.mod);
        if (e.type == SDL_KEYDOWN) lastKeyMods_ = e.key.keysym.mod;
        if (ev.key == kNone) return false;
        ev.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        return true;
      }
      case SDL_TEXTINPUT: {
        // X turns Alt+F into the text "f" as well; with Alt or Ctrl held a key
        // is a command (menu accelerators), not typing. AltGr is neither.
        if ((lastKeyMods_ & KMOD_LALT) || ((lastKeyMods_ & KMOD_CTRL) && !(lastKeyMods_ & KMOD_ALT))) return false;
        ev.type = EventType::Text;
        ev.text = e.text.text;
        return !ev.text.empty();
      }
      case SDL_WINDOWEVENT:
        return TranslateWindowEvent(e.window, ev);
      default:
        return false;
    }
  }

  bool TranslateWindowEvent(const SDL_WindowEvent& we, Event& ev) {
    if (auto it = windows_.find(we.windowID); it != windows_.end()) it->second->ForgetFrame();
    switch (we.event) {
      case SDL_WINDOWEVENT_CLOSE:
        ev.type = EventType::CloseRequest;
        return true;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        ev.type = EventType::FocusIn;
        return true;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        ev.type = EventType::FocusOut;
        return true;
      case SDL_WINDOWEVENT_MOVED:
        // Hidden windows do not move for us (see Hide).
        if (!(SDL_GetWindowFlags(SDL_GetWindowFromID(we.windowID)) & SDL_WINDOW_SHOWN)) return false;
        ev.type = EventType::Moved;
        ev.x = we.data1;
        ev.y = we.data2;
        return true;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        ev.type = EventType::Resized;
        ev.w = we.data1;
        ev.h = we.data2;
        return true;
      case SDL_WINDOWEVENT_EXPOSED:
        ev.type = EventType::Exposed;
        return true;
      default:
        return false;
    }
  }

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::unique_ptr<X11Desktop> desktop_;
  std::map<WindowId, SdlWindow*> windows_;
  std::deque<SDL_Event> pending_;
  std::deque<Event> ready_;  // our own events, ahead of SDL's
  int sdlFd_ = -1;  // SDL's X connection, once a window exists
  std::vector<WaitSource*> waitSources_;

  // What the session says of its theme besides the portal: GTK_THEME
  // ("Name:dark", or a dark or high-contrast theme's name), else the
  // XSETTINGS manager's theme. Asked once.
  Appearance SessionAppearance() {
    if (session_) return *session_;
    Appearance a;
    if (const char* theme = std::getenv("GTK_THEME"); theme && *theme) {
      std::string t;
      for (const char* c = theme; *c; ++c) t += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
      const auto colon = t.find(':');
      const std::string name = t.substr(0, colon);
      const std::string variant = colon == std::string::npos ? "" : t.substr(colon + 1);
      if (variant == "dark" || name.ends_with("-dark") || name.find("inverse") != std::string::npos)
        a.ColorScheme = Appearance::Scheme::PreferDark;
      a.HighContrast = name.starts_with("highcontrast");
    } else if (desktop_) {
      if (auto x = desktop_->XSettingsAppearance()) a = *x;
    }
    session_ = a;
    return a;
  }

  // The portal's descriptors join the loop's wait; a new answer becomes an
  // event.
  struct PortalWait final : WaitSource {
    SdlPlatform& platform;
    explicit PortalWait(SdlPlatform& p) : platform(p) {}
    void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) override { platform.portal_->Prepare(Fds, TimeoutMs); }
    void Dispatch(const std::vector<pollfd>& Fds) override {
      platform.portal_->Dispatch(Fds);
      if (!platform.portal_->Take()) return;
      Event ev;
      ev.type = EventType::AppearanceChanged;
      platform.ready_.push_back(std::move(ev));
    }
  };
  std::unique_ptr<PortalAppearance> portal_;
  PortalWait portalWait_{*this};
  std::optional<Appearance> session_;
  std::vector<pollfd> waitFds_;
  Uint16 lastKeyMods_ = 0;
  unsigned long lastServerTime_ = 0;
  std::optional<int> ppi_;
  std::array<std::optional<FrameExtents>, 4> seen_;
  std::array<bool, 4> asked_{};
  bool askedAhead_ = false;
};

SdlWindow::~SdlWindow() {
  platform_.Forget(SDL_GetWindowID(window_));
  // NOTE: SDL hides a window it still believes shown before destroying it, and
  // waits for the server's unmap; a vanished window would never send one.
  if (gone_) X11Desktop::PretendUnmapped(window_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::SetClientBounds(int x, int y, int w, int h) {
  if (gone_) return;
  TRect now = ClientBounds();
  if (hiddenAt_) hiddenAt_ = TPoint{x, y};
  w = std::max(w, 1);
  h = std::max(h, 1);
  const bool move = now.Left != x || now.Top != y;
  const bool resize = now.Width() != w || now.Height() != h;
  if (!move && !resize) return;
  // NOTE: SDL waits for the window manager to carry out each request, in
  // steps of 10 ms: ask only for what changes. An unmapped window needs
  // nobody's consent, so the window manager is left out while it changes.
  X11Desktop* desktop = Mapped() ? nullptr : platform_.Desktop();
  if (desktop) desktop->SetOverrideRedirect(window_, true);
  if (move) SDL_SetWindowPosition(window_, x, y);
  if (resize) SDL_SetWindowSize(window_, w, h);
  if (desktop) desktop->SetOverrideRedirect(window_, false);
}

void SdlWindow::Focus() {
  if (gone_) return;
  if (mapPending_) {
    focusAfterMap_ = true;
    return;
  }
  SDL_RaiseWindow(window_);
  // NOTE: not SDL_SetWindowInputFocus, which takes the focus "now".
  if (Mapped()) X11Desktop::SetInputFocus(window_, platform_.LastServerTime());
}

void SdlWindow::SetOwner(const NativeWindow* owner) {
  const auto* o = dynamic_cast<const SdlWindow*>(owner);
  const unsigned long x = o && !o->Gone() ? X11Desktop::XWindowOf(o->Handle()) : 0;
  if (gone_ || x == owner_) return;
  owner_ = x;
  if (X11Desktop* desktop = platform_.Desktop()) desktop->SetOwner(window_, owner_);
}

void SdlWindow::SetDarkTheme(bool on) {
  if (!gone_ && platform_.Desktop()) platform_.Desktop()->SetDarkTheme(window_, on);
}

void SdlWindow::SetModal(bool on) {
  if (gone_ || on == modal_) return;
  modal_ = on;
  // An unmapped window is told as it maps (Map).
  if (Mapped() && platform_.Desktop()) platform_.Desktop()->RequestModal(window_, on);
}

void SdlWindow::Show() {
  if (gone_ || mapPending_) return;
  if (Mapped()) {
    SDL_ShowWindow(window_);
    return;
  }
  // The window maps when its first frame is presented. A maximised window
  // maps at once: its size is the window manager's to give, and a frame
  // painted before that would be painted again.
  mapPending_ = true;
  if (IsMaximized()) MapNow();
}

bool SdlWindow::Map() {
  if (!mapPending_) return false;
  mapPending_ = false;
  if (gone_) return false;
  // A window that was on the screen before may have been destroyed by another
  // client a moment ago (its DestroyNotify on the way), and SDL would wait for
  // ever for its map. A window never mapped is known to nobody else yet.
  if (mappedBefore_ && platform_.Desktop() && !platform_.Desktop()->Exists(window_)) {
    focusAfterMap_ = false;
    platform_.WindowVanished(*this);
    return false;
  }
  // A window manager puts the frame's corner where an unmapped window stands
  // and the client area inside it; our position means the client area.
  TRect r = ClientBounds();
  int x = r.Left, y = r.Top;
  hiddenAt_.reset();
  FrameExtents expected = frame_ ? *frame_ : platform_.ExpectedFrame(kind_);
  if (X11Desktop* desktop = platform_.Desktop()) {
    if (!IsMaximized()) desktop->MoveUnmapped(window_, x - expected.left, y - expected.top);
    // A Normal window that belongs to another is a sizeable dialog.
    const char* type = kind_ != WindowKind::Normal ? nullptr
                       : owner_                    ? "_NET_WM_WINDOW_TYPE_DIALOG"
                                                   : "_NET_WM_WINDOW_TYPE_NORMAL";
    desktop->SetTypeAndModal(window_, type, modal_);
  }
  SDL_ShowWindow(window_);  // returns once the server has mapped the window
  mappedBefore_ = true;
  frame_.reset();
  mapX_ = x;
  mapY_ = y;
  return !gone_;
}

void SdlWindow::Settle() {
  const bool focus = std::exchange(focusAfterMap_, false);
  if (gone_) return;
  const int x = mapX_, y = mapY_;
  if (kind_ != WindowKind::PullDown && !IsMaximized()) {
    // The guess of the frame was off (a first window of its kind under a
    // window manager that would not say): SDL knows the real frame now and
    // moves the client area where it was asked to be.
    int nx = 0, ny = 0;
    SDL_GetWindowPosition(window_, &nx, &ny);
    if (nx != x || ny != y) SDL_SetWindowPosition(window_, x, y);
  }
  if (focus) Focus();
}

FrameExtents SdlWindow::Frame() const {
  if (kind_ == WindowKind::PullDown) return {};
  if (frame_) return *frame_;
  if (Mapped() && platform_.Desktop()) {
    if (auto f = platform_.Desktop()->FrameOf(window_)) {
      frame_ = *f;
      // A maximised window's frame loses its borders; it says nothing about
      // the next window of its kind.
      if (!IsMaximized()) platform_.Remember(kind_, *f);
      return *f;
    }
  }
  if (Mapped() && !platform_.Desktop()) {
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) return {left, top, right, bottom};
  }
  return platform_.ExpectedFrame(kind_);
}

}  // namespace

std::unique_ptr<Platform> CreateSdlPlatform() { return std::make_unique<SdlPlatform>(); }

}  // namespace platform
