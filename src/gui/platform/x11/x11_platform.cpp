// The x11 back-end: real top-level windows on an X server, spoken to directly
// through XCB. Our pixels come from cairo and go to the server through shared
// memory (x11_pixels); the keyboard is the server's own keymap, read through
// xkbcommon (keymap); the window manager learns what it needs of each window
// through the usual properties (ICCCM and EWMH) before the window maps.

#include <poll.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
// NOTE: the keyboard extension's header names a field `explicit`, a word
// of C++; the name is changed while it is read.
#define explicit explicit_components
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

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
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gui/platform/desktop_portal.h"
#include "gui/platform/keymap.h"
#include "gui/platform/platform.h"
#include "gui/platform/x11/x11_desktop.h"
#include "gui/platform/x11/x11_pixels.h"

namespace platform {

namespace {

using x11::Atom;
using x11::Connection;
using x11::PixelStore;

// Until a window of a kind has been framed and the window manager has not
// answered a request, assume a frame like a plain reparenting window manager
// draws it (border and caption bar).
constexpr FrameExtents kGuessedFrame{1, 24, 1, 1};

// WM_SIZE_HINTS flags.
constexpr std::uint32_t kUSPosition = 1, kPMinSize = 16, kPMaxSize = 32;
// The core protocol's modifier bits in an event's state.
constexpr std::uint16_t kShiftMask = 1, kControlMask = 4, kMod1Mask = 8;
// _NET_WM_STATE actions.
constexpr std::uint32_t kStateRemove = 0, kStateAdd = 1;

unsigned ModsOfState(std::uint16_t state) {
  unsigned m = 0;
  if (state & kShiftMask) m |= kModShift;
  if (state & kControlMask) m |= kModCtrl;
  if (state & kMod1Mask) m |= kModAlt;
  return m;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class X11Platform;

class X11Window final : public NativeWindow {
 public:
  X11Window(X11Platform& platform, const WindowParams& p);
  ~X11Window() override;

  WindowId Id() const override { return win_; }
  WindowKind Kind() const { return kind_; }
  xcb_window_t Handle() const { return win_; }
  bool Gone() const { return gone_; }
  // Another client destroyed the X window: from now on nothing is asked of it.
  void MarkGone() { gone_ = true; }

  void SetTitle(const std::string& title) override;
  std::string PortalHandle() const override {
    if (gone_) return {};
    char text[32];
    std::snprintf(text, sizeof text, "x11:%x", win_);
    return text;
  }
  void SetClientBounds(int x, int y, int w, int h) override;
  TRect ClientBounds() const override {
    if (hiddenAt_) return Bounds(hiddenAt_->X, hiddenAt_->Y, w_, h_);
    return Bounds(x_, y_, w_, h_);
  }
  FrameExtents Frame() const override;
  void SetMinClientSize(int w, int h) override {
    minW_ = std::max(w, 1);
    minH_ = std::max(h, 1);
    WriteSizeHints();
  }
  void SetIcon(const std::uint32_t* pixels, int w, int h) override;
  void SetStayOnTop(bool on) override;
  void SetOwner(const NativeWindow* owner) override;
  void SetModal(bool on) override;
  void SetDarkTheme(bool on) override;
  void Show() override;
  void Hide() override;
  bool IsShown() const override { return !gone_ && (mapPending_ || mapped_); }
  void Raise() override;
  void Focus() override;
  void Maximize() override;
  bool IsMaximized() const override { return maximized_; }
  void Present(const std::uint32_t* pixels, int stride, int w, int h, const TRect& dirty) override;
  // The window's whole frame, where the library keeps one: memory the server
  // reads the pixels straight out of, lent while the window is shown.
  PaintMemory PaintTarget(int w, int h) override;
  // Or none: it is painted a band at a time, each put on the screen at once,
  // and painted again where it is exposed. Pull-downs, which the menus paint
  // in memory of their own, are presented whole.
  int BandRows(int width) const override {
    return kind_ == WindowKind::PullDown ? 0 : pixels_.BandRows(width);
  }
  PaintMemory PaintBand(const TRect& band) override {
    if (gone_ || band.IsEmpty()) return {};
    std::uint32_t* pixels = pixels_.LendBand(band.Width(), band.Height());
    return {pixels, band.Width() * 4};
  }
  void PresentBand(const TRect& band) override {
    pixels_.PutBand(gone_ || !viewable_ ? 0 : win_, gc_, band);
  }
  bool AwaitsExposure() const override { return !gone_ && mapped_ && !viewable_; }

  // Maps a window whose Show is still waiting for its first frame.
  void MapNow() { Map(); }
  bool MapPending() const { return mapPending_; }
  void ForgetFrame() { frame_.reset(); }

  // What the server says of the window.
  void OnConfigure(const xcb_configure_notify_event_t& e, std::deque<Event>& out);
  void OnReparent(xcb_window_t parent) { parent_ = parent; }
  void OnMapNotify();
  void OnUnmapNotify() { viewable_ = false; }
  // A part of the window to show again; the whole of what came, once the
  // server says no more follows.
  TRect OnExposed(const TRect& part, bool last) {
    viewable_ = mapped_;
    exposed_ = exposed_.IsEmpty() ? part : exposed_.Union(part);
    if (!last) return {};
    return std::exchange(exposed_, TRect{});
  }
  void OnStateChanged();

 private:
  bool Map();
  void Settle();
  void WriteSizeHints();
  void WriteStates();
  void SetType(Atom type);
  void ChangeState(bool on, Atom a, Atom b = Atom::Count);
  // Moves and sizes the X window to the client area x, y, w, h in screen
  // coordinates, as far as the window manager lets it.
  void Configure(int x, int y, int w, int h, bool move, bool resize);
  std::optional<TPoint> RootPosition();

  X11Platform& p_;
  Connection& c_;
  PixelStore& pixels_;
  xcb_window_t win_ = 0;
  xcb_gcontext_t gc_ = 0;
  WindowKind kind_;
  bool resizable_ = true;
  bool stayOnTop_ = false;
  bool modal_ = false;
  bool maximized_ = false;
  bool gone_ = false;
  // Shown, but not mapped until its first frame is presented (or the loop is
  // about to wait): nobody sees an empty window or what lay beneath it.
  bool mapPending_ = false;
  // Asked to be mapped and not hidden since; viewable once the server says so.
  bool mapped_ = false;
  bool viewable_ = false;
  bool mappedBefore_ = false;
  // What waits for the server to map the window: the focus asked for
  // meanwhile, and a look at where the window manager put it.
  bool focusAfterMap_ = false;
  bool settleAfterMap_ = false;
  int mapX_ = 0, mapY_ = 0;
  xcb_window_t owner_ = 0;
  xcb_window_t parent_ = 0;
  // The client area in screen coordinates, as the library knows it.
  int x_ = 0, y_ = 0, w_ = 1, h_ = 1;
  int minW_ = 0, minH_ = 0;
  // Where the X window itself was last put while unmapped (the frame's corner
  // to be), which the size hints repeat.
  int hintX_ = 0, hintY_ = 0;
  mutable std::optional<FrameExtents> frame_;
  std::optional<TPoint> hiddenAt_;  // the client position while hidden
  TRect exposed_;
  PixelStore::Memory memory_;
};

class X11Platform final : public Platform {
 public:
  X11Platform() {
    // The desktop portal is asked first thing: its answer then comes while
    // the display opens and the window is built, before the first frame.
    // NOTE: nothing here talks to the session bus on this thread; a bus
    // that never answers holds up nothing.
    portal_ = PortalAppearance::Start();
    if (portal_) AddWaitSource(&portalWait_);
    conn_ = std::make_unique<Connection>();
    CheckVisual();
    pixels_ = std::make_unique<PixelStore>(*conn_);
    // The root window tells of a new work area, a new resolution, a new
    // screen size.
    const std::uint32_t rootMask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_change_window_attributes(conn_->Raw(), conn_->Root(), XCB_CW_EVENT_MASK, rootMask);
    // A launcher's start-up notice belongs to the first window; the
    // programs this one starts make their own.
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id && *id) {
      startupId_ = id;
      unsetenv("DESKTOP_STARTUP_ID");
    }
    xcb_flush(conn_->Raw());
  }

  ~X11Platform() override {
    RemoveWaitSource(&portalWait_);
    portal_.reset();
    pixels_.reset();
    conn_.reset();
  }

  Connection& Conn() { return *conn_; }
  PixelStore& Pixels() { return *pixels_; }

  std::unique_ptr<NativeWindow> CreateWindow(const WindowParams& p) override {
    auto window = std::make_unique<X11Window>(*this, p);
    windows_[window->Handle()] = window.get();
    if (p.darkTheme) window->SetDarkTheme(true);
    // The launcher's notice goes on the first main window, and ends when it
    // is on the screen.
    if (!startupId_.empty() && !startupWindow_ && p.kind == WindowKind::Normal) {
      startupWindow_ = window->Handle();
      conn_->Set8(startupWindow_, (*conn_)[Atom::_NET_STARTUP_ID], (*conn_)[Atom::UTF8_STRING], startupId_);
    }
    return window;
  }

  void Forget(X11Window& w) {
    windows_.erase(w.Handle());
    std::erase_if(ready_, [&](const Event& e) { return e.window == w.Id(); });
    if (startupWindow_ == w.Handle()) startupWindow_ = 0;
  }

  // The window is gone (another client destroyed it): mark it and tell the
  // library once.
  void WindowVanished(X11Window& w) {
    if (w.Gone()) return;
    w.MarkGone();
    Event ev;
    ev.type = EventType::Destroyed;
    ev.window = w.Id();
    ready_.push_back(std::move(ev));
  }

  void Mapped(X11Window& w) {
    if (w.Handle() == startupWindow_) {
      startupWindow_ = 0;
      EndStartup();
    }
  }

  bool PollEvent(Event& ev) override {
    for (;;) {
      if (!ready_.empty()) {
        ev = std::move(ready_.front());
        ready_.pop_front();
        return true;
      }
      xcb_generic_event_t* e = conn_->Next();
      if (!e) {
        conn_->CheckAlive();
        return false;
      }
      Translate(*e);
      std::free(e);
    }
  }

  void WaitEvent(std::optional<std::uint64_t> deadlineMs) override {
    // A shown window that got no frame still appears before the loop sleeps.
    for (auto& [id, w] : windows_) {
      if (w->MapPending()) w->MapNow();
    }
    // The first rest: the window manager is asked now what frames it gives
    // the kinds of window not shown yet, so that the first popup or message
    // box need not wait for the answer; and the keyboard is read, which no
    // first frame needs.
    if (!restedOnce_) {
      restedOnce_ = true;
      for (WindowKind kind : {WindowKind::Normal, WindowKind::Tool, WindowKind::Dialog}) {
        const auto i = static_cast<std::size_t>(kind);
        if (!seen_[i] && !asked_[i]) conn_->AskFrame(kind);
      }
      LoadKeyboard();
    }
    if (!ready_.empty() || !conn_->Stashed().empty()) return;
    xcb_connection_t* c = conn_->Raw();
    xcb_flush(c);
    // Events xcb has already read off the socket would not wake the poll.
    if (xcb_generic_event_t* e = xcb_poll_for_queued_event(c)) {
      conn_->Stashed().push_back(e);
      return;
    }
    conn_->CheckAlive();
    int timeout = -1;
    if (deadlineMs) {
      const std::uint64_t now = NowMs();
      if (*deadlineMs <= now) return;
      timeout = static_cast<int>(std::min<std::uint64_t>(*deadlineMs - now, INT_MAX));
    }
    waitFds_.assign(1, pollfd{xcb_get_file_descriptor(c), POLLIN, 0});
    for (WaitSource* source : waitSources_) source->Prepare(waitFds_, timeout);
    // An interrupted wait is a spurious wake-up: fine.
    poll(waitFds_.data(), static_cast<nfds_t>(waitFds_.size()), timeout);
    // A source removed by another's dispatch is not asked any more.
    const std::vector<WaitSource*> sources = waitSources_;
    for (WaitSource* source : sources) {
      if (std::find(waitSources_.begin(), waitSources_.end(), source) != waitSources_.end()) source->Dispatch(waitFds_);
    }
  }

  TPoint CursorPos() override {
    if (auto p = conn_->Pointer()) {
      lastPointer_ = *p;
      return *p;
    }
    return lastPointer_;
  }
  TPoint ScreenSize() override {
    const TRect r = conn_->MonitorBounds();
    return {r.Width(), r.Height()};
  }
  TRect WorkArea() override { return conn_->WorkArea(); }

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
    return CombinedAppearance(answer, SessionAppearance());
  }

  bool MayHaveAccessibilityBus() override {
    return EnvironmentMayHaveAccessibilityBus([this] { return conn_->HasAccessibilityBus(); });
  }

  int PixelsPerInch() override {
    if (!ppi_) {
      // Xft.dpi is the one resolution setting desktops keep honest; the
      // screen's reported physical size often is not, so it is not consulted.
      const int dpi = conn_->XftDpi();
      ppi_ = (dpi >= 48 && dpi <= 480) ? dpi : 96;
    }
    return *ppi_;
  }

  FrameExtents ExpectedFrame(WindowKind kind) override {
    if (kind == WindowKind::PullDown) return {};
    const auto i = static_cast<std::size_t>(kind);
    if (seen_[i]) return *seen_[i];
    // Without a window manager nobody draws frames.
    if (!conn_->HasWindowManager()) return {};
    if (!asked_[i]) {
      asked_[i] = true;
      if (auto f = conn_->RequestFrame(kind)) {
        seen_[i] = *f;
        return *f;
      }
    }
    return kGuessedFrame;
  }

  // A framed window reports what it got, for the next window of its kind.
  void Remember(WindowKind kind, const FrameExtents& f) { seen_[static_cast<std::size_t>(kind)] = f; }

  std::uint64_t NowMs() override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }

  // The server time of the latest event that carried one (0: none yet): the
  // time of what the program is answering when it moves the focus.
  xcb_timestamp_t LastServerTime() const { return lastServerTime_; }

 private:
  void CheckVisual() {
    // Our pixels are 32 bits, blue in the first byte: the screen's own
    // format on every server of today. Anything else is said at once.
    xcb_screen_t* s = conn_->Screen();
    const xcb_setup_t* setup = xcb_get_setup(conn_->Raw());
    bool ok = s->root_depth == 24 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
      if (f.data->depth == 24 && f.data->bits_per_pixel == 32) bpp32 = true;
    }
    bool trueColor = false;
    for (auto d = xcb_screen_allowed_depths_iterator(s); d.rem; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == s->root_visual)
          trueColor = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                      v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
      }
    }
    if (!(ok && bpp32 && trueColor)) {
      throw Exception("the X display \"" + conn_->DisplayName() +
                      "\" does not show 24-bit true colour, which the program needs (run its X server at depth 24)");
    }
  }

  X11Window* WindowOf(xcb_window_t w) {
    auto it = windows_.find(w);
    return it == windows_.end() ? nullptr : it->second;
  }

  void Translate(const xcb_generic_event_t& e);
  void TranslateKey(const xcb_key_press_event_t& k, bool press);
  void TranslateXkb(const xcb_generic_event_t& e);
  void LoadKeyboard();
  void EndStartup();

  // What the session says of its theme besides the portal: GTK_THEME, else
  // the XSETTINGS manager's theme. Asked once.
  Appearance SessionAppearance() {
    if (!session_) {
      const std::optional<Appearance> theme = GtkThemeAppearance();
      session_ = theme ? *theme : conn_->XSettingsAppearance().value_or(Appearance{});
    }
    return *session_;
  }

  // The portal's descriptors join the loop's wait; a new answer becomes an
  // event.
  struct PortalWait final : WaitSource {
    X11Platform& platform;
    explicit PortalWait(X11Platform& p) : platform(p) {}
    void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) override { platform.portal_->Prepare(Fds, TimeoutMs); }
    void Dispatch(const std::vector<pollfd>& Fds) override {
      platform.portal_->Dispatch(Fds);
      if (!platform.portal_->Take()) return;
      Event ev;
      ev.type = EventType::AppearanceChanged;
      platform.ready_.push_back(std::move(ev));
    }
  };

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::unique_ptr<PortalAppearance> portal_;
  PortalWait portalWait_{*this};
  std::unique_ptr<Connection> conn_;
  std::unique_ptr<PixelStore> pixels_;
  std::map<xcb_window_t, X11Window*> windows_;
  std::deque<Event> ready_;  // our own events, ahead of the server's
  std::vector<WaitSource*> waitSources_;
  std::vector<pollfd> waitFds_;
  std::optional<Appearance> session_;
  std::optional<int> ppi_;
  std::array<std::optional<FrameExtents>, 4> seen_;
  std::array<bool, 4> asked_{};
  bool restedOnce_ = false;
  xcb_timestamp_t lastServerTime_ = 0;
  TPoint lastPointer_{};
  std::string startupId_;
  xcb_window_t startupWindow_ = 0;
  // The keyboard: the server's keymap, read at the first rest or the first
  // key, and its XKB events.
  Keyboard keyboard_;
  bool keyboardLoaded_ = false;
  std::uint8_t xkbEvent_ = 0;
  std::int32_t keyboardDevice_ = -1;
};

// --- The window -----------------------------------------------------------------

X11Window::X11Window(X11Platform& platform, const WindowParams& p)
    : p_(platform), c_(platform.Conn()), pixels_(platform.Pixels()), kind_(p.kind) {
  xcb_connection_t* c = c_.Raw();
  resizable_ = p.resizable && p.kind != WindowKind::Dialog && p.kind != WindowKind::PullDown;
  stayOnTop_ = p.stayOnTop;
  x_ = hintX_ = p.x;
  y_ = hintY_ = p.y;
  w_ = std::max(p.w, 1);
  h_ = std::max(p.h, 1);
  win_ = xcb_generate_id(c);
  parent_ = c_.Root();
  // No background: until the first frame is there the server leaves the
  // window's pixels alone rather than flashing a colour.
  const std::uint32_t events = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                               XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE |
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                               XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                               XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                               XCB_EVENT_MASK_LEAVE_WINDOW;
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_GRAVITY_NORTH_WEST,
                                  p.kind == WindowKind::PullDown ? 1u : 0u, events};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win_, c_.Root(), static_cast<std::int16_t>(x_),
                    static_cast<std::int16_t>(y_), static_cast<std::uint16_t>(w_), static_cast<std::uint16_t>(h_), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, c_.Screen()->root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_WIN_GRAVITY | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  gc_ = xcb_generate_id(c);
  const std::uint32_t gcValues[] = {0};
  xcb_create_gc(c, gc_, win_, XCB_GC_GRAPHICS_EXPOSURES, gcValues);

  // Who the window is: its program, its machine, its process, and what it
  // answers to.
  std::string name = program_invocation_short_name;
  std::string wmClass = name + '\0' + name + '\0';
  c_.Set8(win_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) c_.Set8(win_, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, host);
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  c_.Set32(win_, c_[Atom::_NET_WM_PID], XCB_ATOM_CARDINAL, &pid, 1);
  const std::uint32_t protocols[] = {c_[Atom::WM_DELETE_WINDOW], c_[Atom::_NET_WM_PING]};
  c_.Set32(win_, c_[Atom::WM_PROTOCOLS], XCB_ATOM_ATOM, protocols, 2);
  // WM_HINTS: input and initial state; a pull-down never takes the focus.
  const std::uint32_t hints[9] = {1u | 2u, p.kind == WindowKind::PullDown ? 0u : 1u, 1u /* NormalState */};
  c_.Set32(win_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints, 9);
  SetType(p.kind == WindowKind::Tool       ? Atom::_NET_WM_WINDOW_TYPE_UTILITY
          : p.kind == WindowKind::Dialog   ? Atom::_NET_WM_WINDOW_TYPE_DIALOG
          : p.kind == WindowKind::PullDown ? Atom::_NET_WM_WINDOW_TYPE_DROPDOWN_MENU
                                           : Atom::_NET_WM_WINDOW_TYPE_NORMAL);
  SetTitle(p.title);
  WriteSizeHints();
}

X11Window::~X11Window() {
  p_.Forget(*this);
  xcb_connection_t* c = c_.Raw();
  pixels_.Free(memory_);
  xcb_free_gc(c, gc_);
  if (!gone_) xcb_destroy_window(c, win_);
  xcb_flush(c);
}

void X11Window::SetTitle(const std::string& title) {
  if (gone_) return;
  // WM_NAME in Latin-1 when it is plain ASCII; otherwise in UTF-8, which the
  // window managers of today read (and _NET_WM_NAME is what they prefer).
  const bool ascii = std::all_of(title.begin(), title.end(), [](char ch) { return (ch & 0x80) == 0; });
  c_.Set8(win_, XCB_ATOM_WM_NAME, ascii ? xcb_atom_t{XCB_ATOM_STRING} : c_[Atom::UTF8_STRING], title);
  c_.Set8(win_, c_[Atom::_NET_WM_NAME], c_[Atom::UTF8_STRING], title);
}

void X11Window::SetType(Atom type) {
  const std::uint32_t a = c_[type];
  c_.Set32(win_, c_[Atom::_NET_WM_WINDOW_TYPE], XCB_ATOM_ATOM, &a, 1);
}

void X11Window::WriteSizeHints() {
  if (gone_) return;
  // WM_SIZE_HINTS: flags, x, y, width, height, min, max, increments, aspect,
  // base size, gravity. The position is where the window stands (tiling
  // window managers place a floating window by it).
  std::uint32_t h[18] = {};
  h[0] = kUSPosition;
  h[1] = static_cast<std::uint32_t>(hintX_);
  h[2] = static_cast<std::uint32_t>(hintY_);
  h[3] = static_cast<std::uint32_t>(w_);
  h[4] = static_cast<std::uint32_t>(h_);
  if (!resizable_) {
    h[0] |= kPMinSize | kPMaxSize;
    h[5] = h[7] = static_cast<std::uint32_t>(w_);
    h[6] = h[8] = static_cast<std::uint32_t>(h_);
  } else if (minW_ > 0) {
    h[0] |= kPMinSize;
    h[5] = static_cast<std::uint32_t>(minW_);
    h[6] = static_cast<std::uint32_t>(minH_);
  }
  c_.Set32(win_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, h, 18);
}

void X11Window::WriteStates() {
  // What the window manager reads as the window maps; it owns the states of
  // a mapped window, which are asked of it instead (ChangeState).
  std::vector<std::uint32_t> states;
  if (maximized_) {
    states.push_back(c_[Atom::_NET_WM_STATE_MAXIMIZED_VERT]);
    states.push_back(c_[Atom::_NET_WM_STATE_MAXIMIZED_HORZ]);
  }
  if (stayOnTop_) states.push_back(c_[Atom::_NET_WM_STATE_ABOVE]);
  if (modal_) states.push_back(c_[Atom::_NET_WM_STATE_MODAL]);
  // A window that belongs to another has no task of its own.
  if (owner_ || kind_ == WindowKind::Tool) states.push_back(c_[Atom::_NET_WM_STATE_SKIP_TASKBAR]);
  if (states.empty()) {
    c_.Delete(win_, c_[Atom::_NET_WM_STATE]);
  } else {
    c_.Set32(win_, c_[Atom::_NET_WM_STATE], XCB_ATOM_ATOM, states.data(), states.size());
  }
}

void X11Window::ChangeState(bool on, Atom a, Atom b) {
  c_.SendToRoot(win_, c_[Atom::_NET_WM_STATE],
                {on ? kStateAdd : kStateRemove, c_[a], b == Atom::Count ? 0u : c_[b], 1 /* an application */, 0});
  xcb_flush(c_.Raw());
}

void X11Window::SetIcon(const std::uint32_t* pixels, int w, int h) {
  if (gone_ || !pixels || w <= 0 || h <= 0) return;
  // Our pixels are premultiplied like cairo's; the desktop wants straight
  // alpha, after the width and the height.
  std::vector<std::uint32_t> icon;
  icon.reserve(static_cast<std::size_t>(w) * h + 2);
  icon.push_back(static_cast<std::uint32_t>(w));
  icon.push_back(static_cast<std::uint32_t>(h));
  for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i) {
    std::uint32_t p = pixels[i];
    const std::uint32_t a = p >> 24;
    if (a != 0 && a != 255) {
      auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
      p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
    }
    icon.push_back(p);
  }
  c_.Set32(win_, c_[Atom::_NET_WM_ICON], XCB_ATOM_CARDINAL, icon.data(), icon.size());
}

void X11Window::SetStayOnTop(bool on) {
  if (gone_ || on == stayOnTop_) return;
  stayOnTop_ = on;
  if (mapped_) {
    ChangeState(on, Atom::_NET_WM_STATE_ABOVE);
  } else {
    WriteStates();
  }
}

void X11Window::SetOwner(const NativeWindow* owner) {
  const auto* o = dynamic_cast<const X11Window*>(owner);
  const xcb_window_t x = o && !o->Gone() ? o->Handle() : 0;
  if (gone_ || x == owner_) return;
  owner_ = x;
  if (owner_) {
    c_.Set32(win_, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, &owner_, 1);
  } else {
    c_.Delete(win_, XCB_ATOM_WM_TRANSIENT_FOR);
  }
  if (!mapped_) WriteStates();
}

void X11Window::SetModal(bool on) {
  if (gone_ || on == modal_) return;
  modal_ = on;
  // An unmapped window is told as it maps.
  if (mapped_) ChangeState(on, Atom::_NET_WM_STATE_MODAL);
}

void X11Window::SetDarkTheme(bool on) {
  if (gone_) return;
  // Window managers that draw frames in the desktop's theme read it for the
  // title bar.
  if (on) {
    c_.Set8(win_, c_[Atom::_GTK_THEME_VARIANT], c_[Atom::UTF8_STRING], "dark");
  } else {
    c_.Delete(win_, c_[Atom::_GTK_THEME_VARIANT]);
  }
  xcb_flush(c_.Raw());
}

void X11Window::Configure(int x, int y, int w, int h, bool move, bool resize) {
  xcb_connection_t* c = c_.Raw();
  std::uint16_t mask = 0;
  std::uint32_t v[4];
  int n = 0;
  if (move) {
    // A window manager puts the frame's corner where it is asked to put the
    // window: the client area goes inside it.
    FrameExtents f = kind_ == WindowKind::PullDown ? FrameExtents{} : Frame();
    mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
    v[n++] = static_cast<std::uint32_t>(x - f.left);
    v[n++] = static_cast<std::uint32_t>(y - f.top);
  }
  if (resize) {
    mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    v[n++] = static_cast<std::uint32_t>(w);
    v[n++] = static_cast<std::uint32_t>(h);
  }
  if (mask) xcb_configure_window(c, win_, mask, v);
}

void X11Window::SetClientBounds(int x, int y, int w, int h) {
  if (gone_) return;
  const TRect now = ClientBounds();
  w = std::max(w, 1);
  h = std::max(h, 1);
  const bool move = now.Left != x || now.Top != y;
  const bool resize = now.Width() != w || now.Height() != h;
  if (!move && !resize) return;
  if (hiddenAt_) hiddenAt_ = TPoint{x, y};
  x_ = x;
  y_ = y;
  w_ = w;
  h_ = h;
  xcb_connection_t* c = c_.Raw();
  if (mapped_) {
    if (resize && !resizable_) WriteSizeHints();
    Configure(x, y, w, h, move, resize);
  } else {
    // An unmapped window needs nobody's consent: the window manager is left
    // out while it changes (it would otherwise carry the request out on its
    // own time). Its position is set as it maps, against the frame it will
    // get.
    const std::uint32_t on[] = {1}, off[] = {kind_ == WindowKind::PullDown ? 1u : 0u};
    if (kind_ != WindowKind::PullDown) xcb_change_window_attributes(c, win_, XCB_CW_OVERRIDE_REDIRECT, on);
    if (resize) Configure(x, y, w, h, false, true);
    if (kind_ == WindowKind::PullDown && move) {
      const std::uint32_t at[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
      xcb_configure_window(c, win_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
    }
    if (kind_ != WindowKind::PullDown) xcb_change_window_attributes(c, win_, XCB_CW_OVERRIDE_REDIRECT, off);
    WriteSizeHints();
  }
  xcb_flush(c);
}

FrameExtents X11Window::Frame() const {
  if (kind_ == WindowKind::PullDown) return {};
  if (frame_) return *frame_;
  if (mapped_ && !gone_) {
    if (auto f = c_.FrameOf(win_)) {
      frame_ = *f;
      // A maximised window's frame loses its borders; it says nothing about
      // the next window of its kind.
      if (!maximized_) p_.Remember(kind_, *f);
      return *f;
    }
  }
  return p_.ExpectedFrame(kind_);
}

void X11Window::Show() {
  if (gone_ || mapPending_ || mapped_) return;
  mapPending_ = true;
  // A window painted in bands maps at once and is painted as the server
  // shows it (Exposed): nothing of it is kept to show before. A pull-down,
  // painted in memory of its own, maps when its first frame is presented,
  // so that nobody sees it empty.
  if (kind_ != WindowKind::PullDown) MapNow();
}

bool X11Window::Map() {
  if (!mapPending_) return false;
  mapPending_ = false;
  if (gone_) return false;
  xcb_connection_t* c = c_.Raw();
  // A window that was on the screen before may have been destroyed by
  // another client a moment ago (its DestroyNotify on the way). A window
  // never mapped is known to nobody else yet.
  if (mappedBefore_) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, win_), nullptr), &std::free);
    if (!a) {
      focusAfterMap_ = false;
      p_.WindowVanished(*this);
      return false;
    }
  }
  const TRect r = ClientBounds();
  const int x = r.Left, y = r.Top;
  hiddenAt_.reset();
  x_ = x;
  y_ = y;
  if (kind_ == WindowKind::PullDown) {
    const std::uint32_t at[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(c, win_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
  } else {
    // A window manager puts the frame's corner where an unmapped window
    // stands and the client area inside it; our position means the client
    // area.
    const FrameExtents expected = frame_ ? *frame_ : p_.ExpectedFrame(kind_);
    if (!maximized_) {
      const std::uint32_t on[] = {1}, off[] = {0};
      hintX_ = x - expected.left;
      hintY_ = y - expected.top;
      const std::uint32_t at[] = {static_cast<std::uint32_t>(hintX_), static_cast<std::uint32_t>(hintY_)};
      xcb_change_window_attributes(c, win_, XCB_CW_OVERRIDE_REDIRECT, on);
      xcb_configure_window(c, win_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
      xcb_change_window_attributes(c, win_, XCB_CW_OVERRIDE_REDIRECT, off);
    }
    // A Normal window that belongs to another is a sizeable dialog.
    if (kind_ == WindowKind::Normal)
      SetType(owner_ ? Atom::_NET_WM_WINDOW_TYPE_DIALOG : Atom::_NET_WM_WINDOW_TYPE_NORMAL);
    WriteSizeHints();
    WriteStates();
  }
  // NOTE: the server may still hold a synthetic unmap of an earlier Hide in
  // its queue; mapping after it is what the window manager expects.
  xcb_map_window(c, win_);
  xcb_flush(c);
  mapped_ = true;
  mappedBefore_ = true;
  frame_.reset();
  mapX_ = x;
  mapY_ = y;
  settleAfterMap_ = true;
  if (maximized_ && kind_ != WindowKind::PullDown) {
    // The window manager gives a maximised window its size as it maps it:
    // its first frame waits until the window is on the screen at that size
    // (the events of both are then read first), rather than being painted
    // twice; and nothing else the program does at its first rest comes
    // before it.
    const xcb_window_t me = win_;
    auto exposed = [me](const xcb_generic_event_t& e) {
      return (e.response_type & 0x7f) == XCB_EXPOSE && reinterpret_cast<const xcb_expose_event_t&>(e).window == me;
    };
    if (xcb_generic_event_t* e = c_.WaitFor(std::chrono::steady_clock::now() + std::chrono::milliseconds(1000), exposed))
      c_.Stashed().push_back(e);
  }
  return !gone_;
}

void X11Window::OnMapNotify() {
  if (!mapped_) return;  // hidden again before the server mapped it
  p_.Mapped(*this);
  if (!settleAfterMap_) return;
  settleAfterMap_ = false;
  const bool focus = std::exchange(focusAfterMap_, false);
  if (gone_) return;
  if (kind_ != WindowKind::PullDown && !maximized_) {
    // The guess of the frame was off (a first window of its kind under a
    // window manager that would not say): the real frame is known now, and
    // the client area goes where it was asked to be.
    frame_.reset();
    if (auto at = RootPosition(); at && (at->X != mapX_ || at->Y != mapY_)) {
      x_ = at->X;
      y_ = at->Y;
      SetClientBounds(mapX_, mapY_, w_, h_);
    }
  }
  if (focus) Focus();
}

std::optional<TPoint> X11Window::RootPosition() {
  xcb_connection_t* c = c_.Raw();
  Reply<xcb_translate_coordinates_reply_t> r(
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win_, c_.Root(), 0, 0), nullptr), &std::free);
  if (!r) return std::nullopt;
  return TPoint{r->dst_x, r->dst_y};
}

void X11Window::OnConfigure(const xcb_configure_notify_event_t& e, std::deque<Event>& out) {
  ForgetFrame();
  if (e.width != w_ || e.height != h_) {
    w_ = e.width;
    h_ = e.height;
    Event ev;
    ev.type = EventType::Resized;
    ev.window = Id();
    ev.w = w_;
    ev.h = h_;
    out.push_back(std::move(ev));
  }
  // Hidden windows do not move for us (see Hide); nor do windows on their
  // way to the screen, whose place is seen to as they map.
  if (!mapped_ || hiddenAt_ || gone_) return;
  TPoint at{e.x, e.y};
  // Coordinates in a frame are the frame's; a window manager's own notice
  // (sent, not real) and a window without a frame give the screen's.
  if (!(e.response_type & 0x80) && parent_ != c_.Root()) {
    auto r = RootPosition();
    if (!r) return;
    at = *r;
  }
  if (at.X == x_ && at.Y == y_) return;
  x_ = at.X;
  y_ = at.Y;
  Event ev;
  ev.type = EventType::Moved;
  ev.window = Id();
  ev.x = x_;
  ev.y = y_;
  out.push_back(std::move(ev));
}

void X11Window::OnStateChanged() {
  if (gone_ || !mapped_) return;
  auto states = c_.Read32(win_, c_[Atom::_NET_WM_STATE], XCB_ATOM_ATOM, 32);
  bool vert = false, horz = false;
  for (std::uint32_t s : states) {
    vert = vert || s == c_[Atom::_NET_WM_STATE_MAXIMIZED_VERT];
    horz = horz || s == c_[Atom::_NET_WM_STATE_MAXIMIZED_HORZ];
  }
  maximized_ = vert && horz;
}

void X11Window::Hide() {
  if (mapPending_) {
    mapPending_ = false;  // never reached the screen
    focusAfterMap_ = false;
    return;
  }
  if (gone_ || !mapped_) return;
  // NOTE: when the window manager lets go of a window it moves it to where
  // its frame was; the client area keeps its place for the next Show.
  const TRect r = ClientBounds();
  hiddenAt_ = TPoint{r.Left, r.Top};
  xcb_connection_t* c = c_.Raw();
  xcb_unmap_window(c, win_);
  // Withdrawn, as the window manager learns it (a synthetic unmap on the
  // root window).
  // (An event goes out as 32 bytes, more than this one's own.)
  union {
    xcb_unmap_notify_event_t unmap;
    char bytes[32];
  } un{};
  un.unmap.response_type = XCB_UNMAP_NOTIFY;
  un.unmap.event = c_.Root();
  un.unmap.window = win_;
  xcb_send_event(c, 0, c_.Root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 un.bytes);
  xcb_flush(c);
  mapped_ = false;
  focusAfterMap_ = false;
  settleAfterMap_ = false;
  // A hidden window holds no pixels: the library paints it anew when it is
  // shown again.
  pixels_.Free(memory_, true);
}

void X11Window::Raise() {
  if (gone_ || mapPending_ || !mapped_) return;  // a window maps on top
  xcb_connection_t* c = c_.Raw();
  const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
  xcb_configure_window(c, win_, XCB_CONFIG_WINDOW_STACK_MODE, above);
  if (kind_ != WindowKind::PullDown)
    c_.SendToRoot(win_, c_[Atom::_NET_ACTIVE_WINDOW], {1 /* an application */, p_.LastServerTime(), 0, 0, 0});
  xcb_flush(c);
}

void X11Window::Focus() {
  if (gone_) return;
  if (mapPending_ || (mapped_ && settleAfterMap_)) {
    focusAfterMap_ = true;
    return;
  }
  if (!mapped_) return;
  Raise();
  // NOTE: the focus is given as of the time of what the program answers, not
  // "now": a window manager's own focus changes go by the times of the
  // events it has seen, a focus taken "now" would stand against them, and i3
  // would then activate another window without moving the focus there.
  xcb_set_input_focus(c_.Raw(), XCB_INPUT_FOCUS_NONE, win_, p_.LastServerTime());
  xcb_flush(c_.Raw());
}

void X11Window::Maximize() {
  if (gone_) return;
  if (mapped_) {
    ChangeState(true, Atom::_NET_WM_STATE_MAXIMIZED_VERT, Atom::_NET_WM_STATE_MAXIMIZED_HORZ);
    return;
  }
  maximized_ = true;
  WriteStates();
}

NativeWindow::PaintMemory X11Window::PaintTarget(int w, int h) {
  if (gone_ || kind_ == WindowKind::PullDown) return {};
  if (!memory_.pixels || memory_.w != w || memory_.h != h) {
    if (!pixels_.Make(memory_, w, h)) return {};
  }
  // Still being read for the last frame: that is waited for.
  pixels_.Settle(memory_);
  return {memory_.pixels, memory_.Stride()};
}

void X11Window::Present(const std::uint32_t* pixels, int stride, int w, int h, const TRect& dirty) {
  if (gone_ || !pixels) return;
  if (mapPending_) {
    // The first frame is ready: now the window may appear, complete. Its
    // pixels go out once the server says it is viewable (Exposed).
    Map();
    return;
  }
  if (!viewable_) return;
  const TRect r{std::max(dirty.Left, 0), std::max(dirty.Top, 0), std::min(dirty.Right, w), std::min(dirty.Bottom, h)};
  if (r.IsEmpty()) return;
  if (pixels == memory_.pixels) {
    pixels_.Put(win_, gc_, memory_, r);
    return;
  }
  const auto* first = reinterpret_cast<const std::uint8_t*>(pixels) + static_cast<std::size_t>(r.Top) * stride +
                      static_cast<std::size_t>(r.Left) * 4;
  pixels_.PutOver(win_, gc_, reinterpret_cast<const std::uint32_t*>(first), stride, r);
}

// --- Events ----------------------------------------------------------------------

void X11Platform::Translate(const xcb_generic_event_t& e) {
  const std::uint8_t type = e.response_type & 0x7f;
  if (type == 0) {
    conn_->ReportError(reinterpret_cast<const xcb_generic_error_t&>(e));
    return;
  }
  if (keyboardLoaded_ && type == xkbEvent_) {
    TranslateXkb(e);
    return;
  }
  auto push = [this](EventType t, xcb_window_t w) -> Event& {
    Event ev;
    ev.type = t;
    ev.window = w;
    ready_.push_back(std::move(ev));
    return ready_.back();
  };
  switch (type) {
    case XCB_EXPOSE: {
      const auto& x = reinterpret_cast<const xcb_expose_event_t&>(e);
      X11Window* w = WindowOf(x.window);
      if (!w) return;
      // Viewable: what is presented from now on shows.
      const TRect area = w->OnExposed(Bounds(x.x, x.y, x.width, x.height), x.count == 0);
      if (area.IsEmpty()) return;
      Event& ev = push(EventType::Exposed, x.window);
      ev.x = area.Left;
      ev.y = area.Top;
      ev.w = area.Width();
      ev.h = area.Height();
      return;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto& x = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
      if (x.window == conn_->Root()) {
        conn_->ForgetScreen();
        return;
      }
      if (X11Window* w = WindowOf(x.window); w && x.event == x.window) w->OnConfigure(x, ready_);
      return;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto& x = reinterpret_cast<const xcb_reparent_notify_event_t&>(e);
      if (X11Window* w = WindowOf(x.window)) w->OnReparent(x.parent);
      return;
    }
    case XCB_MAP_NOTIFY: {
      const auto& x = reinterpret_cast<const xcb_map_notify_event_t&>(e);
      if (X11Window* w = WindowOf(x.window); w && x.event == x.window) w->OnMapNotify();
      return;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto& x = reinterpret_cast<const xcb_unmap_notify_event_t&>(e);
      if (X11Window* w = WindowOf(x.window); w && x.event == x.window) w->OnUnmapNotify();
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& x = reinterpret_cast<const xcb_destroy_notify_event_t&>(e);
      // A window selects its own structure: its DestroyNotify names it as
      // both the event window and the destroyed one.
      if (X11Window* w = WindowOf(x.window); w && x.event == x.window) WindowVanished(*w);
      return;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto& x = reinterpret_cast<const xcb_focus_in_event_t&>(e);
      // A grab's coming and going (a window manager's key binding) and the
      // focus moving within the window say nothing of ours.
      if (x.mode == XCB_NOTIFY_MODE_GRAB || x.mode == XCB_NOTIFY_MODE_UNGRAB) return;
      if (x.detail == XCB_NOTIFY_DETAIL_INFERIOR || x.detail == XCB_NOTIFY_DETAIL_POINTER) return;
      if (!WindowOf(x.event)) return;
      push(type == XCB_FOCUS_IN ? EventType::FocusIn : EventType::FocusOut, x.event);
      return;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      TranslateKey(reinterpret_cast<const xcb_key_press_event_t&>(e), type == XCB_KEY_PRESS);
      return;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      const auto& x = reinterpret_cast<const xcb_button_press_event_t&>(e);
      if (!WindowOf(x.event)) return;
      lastServerTime_ = x.time;
      if (x.detail == 4 || x.detail == 5) {
        if (type != XCB_BUTTON_PRESS) return;
        Event& ev = push(EventType::Wheel, x.event);
        ev.x = x.root_x;
        ev.y = x.root_y;
        ev.delta = x.detail == 4 ? 120 : -120;  // the desktop's step for a notch away from the user
        ev.mods = ModsOfState(x.state);
        return;
      }
      if (x.detail < 1 || x.detail > 3) return;
      Event& ev = push(type == XCB_BUTTON_PRESS ? EventType::ButtonDown : EventType::ButtonUp, x.event);
      ev.x = x.root_x;
      ev.y = x.root_y;
      ev.button = x.detail;  // 1 left, 2 middle, 3 right
      ev.mods = ModsOfState(x.state);
      return;
    }
    case XCB_MOTION_NOTIFY: {
      const auto& x = reinterpret_cast<const xcb_motion_notify_event_t&>(e);
      if (!WindowOf(x.event)) return;
      lastServerTime_ = x.time;
      Event& ev = push(EventType::PointerMove, x.event);
      ev.x = x.root_x;
      ev.y = x.root_y;
      ev.mods = ModsOfState(x.state);
      return;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
      const auto& x = reinterpret_cast<const xcb_enter_notify_event_t&>(e);
      if (!WindowOf(x.event)) return;
      lastServerTime_ = x.time;
      // The pointer came into a window: it is there, whether it moved or the
      // window came to it. Its leaving is seen by the loop's next look at
      // the pointer, which this wake-up brings.
      if (type == XCB_ENTER_NOTIFY && x.mode == XCB_NOTIFY_MODE_NORMAL) {
        Event& ev = push(EventType::PointerMove, x.event);
        ev.x = x.root_x;
        ev.y = x.root_y;
        ev.mods = ModsOfState(x.state);
      }
      return;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& x = reinterpret_cast<const xcb_client_message_event_t&>(e);
      if (x.type != (*conn_)[Atom::WM_PROTOCOLS] || x.format != 32 || !WindowOf(x.window)) return;
      const xcb_atom_t what = x.data.data32[0];
      if (what == (*conn_)[Atom::WM_DELETE_WINDOW]) {
        push(EventType::CloseRequest, x.window);
      } else if (what == (*conn_)[Atom::_NET_WM_PING]) {
        // The window manager asks whether we hang: the answer goes back to
        // the root window, as it came.
        xcb_client_message_event_t pong = x;
        pong.response_type = XCB_CLIENT_MESSAGE;
        pong.window = conn_->Root();
        xcb_send_event(conn_->Raw(), 0, conn_->Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&pong));
        xcb_flush(conn_->Raw());
      }
      return;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto& x = reinterpret_cast<const xcb_property_notify_event_t&>(e);
      lastServerTime_ = x.time;
      conn_->NoteProbeChange(x.window, x.atom);
      if (x.window == conn_->Root()) {
        if (x.atom == (*conn_)[Atom::_NET_WORKAREA] || x.atom == (*conn_)[Atom::_NET_CURRENT_DESKTOP])
          conn_->ForgetScreen();
        return;
      }
      X11Window* w = WindowOf(x.window);
      if (!w) return;
      if (x.atom == (*conn_)[Atom::_NET_FRAME_EXTENTS]) w->ForgetFrame();
      if (x.atom == (*conn_)[Atom::_NET_WM_STATE]) w->OnStateChanged();
      return;
    }
    default:
      return;
  }
}

void X11Platform::TranslateKey(const xcb_key_press_event_t& k, bool press) {
  if (!WindowOf(k.event)) return;
  lastServerTime_ = k.time;
  LoadKeyboard();
  KeyMeaning m;
  if (keyboard_.HasKeymap()) {
    m = press ? keyboard_.Press(k.detail) : keyboard_.Release(k.detail);
  }
  // A modifier's own key reports the state it leaves behind, as the
  // library has always seen it (Ctrl held on the Ctrl key's press, free on
  // its release).
  unsigned mods = ModsOfState(k.state);
  const unsigned own = m.key == kShift ? unsigned{kModShift} : m.key == kControl ? unsigned{kModCtrl} : m.key == kAlt ? unsigned{kModAlt} : 0u;
  mods = press ? (mods | own) : (mods & ~own);
  if (m.key != kNone) {
    Event ev;
    ev.type = press ? EventType::KeyDown : EventType::KeyUp;
    ev.window = k.event;
    ev.key = m.key;
    ev.mods = mods;
    ready_.push_back(std::move(ev));
  }
  if (press && !m.text.empty()) {
    Event ev;
    ev.type = EventType::Text;
    ev.window = k.event;
    ev.text = std::move(m.text);
    ready_.push_back(std::move(ev));
  }
}

void X11Platform::LoadKeyboard() {
  if (keyboardLoaded_) return;
  keyboardLoaded_ = true;
  xcb_connection_t* c = conn_->Raw();
  std::uint16_t major = 0, minor = 0;
  std::uint8_t base = 0, error = 0;
  if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &base, &error)) {
    std::fprintf(stderr, "%s: the X server has no keyboard extension; keys are not read\n",
                 program_invocation_short_name);
    keyboardLoaded_ = true;
    xkbEvent_ = 0;
    return;
  }
  xkbEvent_ = base;
  keyboardDevice_ = xkb_x11_get_core_keyboard_device_id(c);
  if (keyboardDevice_ < 0 || !keyboard_.Context()) return;
  xkb_keymap* keymap =
      xkb_x11_keymap_new_from_device(keyboard_.Context(), c, keyboardDevice_, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_state* state = keymap ? xkb_x11_state_new_from_device(keymap, c, keyboardDevice_) : nullptr;
  keyboard_.SetKeymap(keymap, state);
  // The server tells of a new keymap (setxkbmap, another keyboard) and of
  // every change of modifiers and layout.
  const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                               XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
  const std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                 XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                 XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                 XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
  xcb_xkb_select_events_details_t details{};
  details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
  details.affectState = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                        XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                        XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
  details.stateDetails = details.affectState;
  xcb_xkb_select_events_aux(c, static_cast<xcb_xkb_device_spec_t>(keyboardDevice_), events, 0, 0, mapParts,
                            mapParts, &details);
  // Held keys repeat as presses alone, without a release before each.
  xcb_discard_reply(c, xcb_xkb_per_client_flags(c, static_cast<xcb_xkb_device_spec_t>(keyboardDevice_),
                                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0)
                           .sequence);
  xcb_flush(c);
}

void X11Platform::TranslateXkb(const xcb_generic_event_t& e) {
  // Every XKB event carries its kind in the byte after the type.
  struct Any {
    std::uint8_t response_type, xkbType;
    std::uint16_t sequence;
    xcb_timestamp_t time;
    std::uint8_t deviceID;
  };
  const auto& any = reinterpret_cast<const Any&>(e);
  if (any.deviceID != keyboardDevice_) return;
  switch (any.xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY: {
      xcb_connection_t* c = conn_->Raw();
      xkb_keymap* keymap =
          xkb_x11_keymap_new_from_device(keyboard_.Context(), c, keyboardDevice_, XKB_KEYMAP_COMPILE_NO_FLAGS);
      xkb_state* state = keymap ? xkb_x11_state_new_from_device(keymap, c, keyboardDevice_) : nullptr;
      keyboard_.SetKeymap(keymap, state);
      return;
    }
    case XCB_XKB_STATE_NOTIFY: {
      const auto& s = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(e);
      keyboard_.UpdateState(s.baseMods, s.latchedMods, s.lockedMods, s.baseGroup, s.latchedGroup, s.lockedGroup);
      return;
    }
    default:
      return;
  }
}

void X11Platform::EndStartup() {
  if (startupId_.empty()) return;
  // The start-up notice ends: "remove: ID=...", in pieces of 20 bytes, the
  // first one marked as the beginning, to the root window from a window of
  // ours made for it (as the freedesktop protocol has it).
  std::string quoted;
  for (char ch : startupId_) {
    if (ch == ' ' || ch == '"' || ch == '\\') quoted += '\\';
    quoted += ch;
  }
  const std::string message = "remove: ID=" + quoted + std::string(1, '\0');
  xcb_connection_t* c = conn_->Raw();
  const xcb_window_t sender = xcb_generate_id(c);
  const std::uint32_t redirect[] = {1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, sender, conn_->Root(), -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, redirect);
  for (std::size_t at = 0; at < message.size(); at += 20) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 8;
    ev.window = sender;
    ev.type = (*conn_)[at == 0 ? Atom::_NET_STARTUP_INFO_BEGIN : Atom::_NET_STARTUP_INFO];
    std::memcpy(ev.data.data8, message.data() + at, std::min<std::size_t>(20, message.size() - at));
    xcb_send_event(c, 0, conn_->Root(), XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&ev));
  }
  xcb_destroy_window(c, sender);
  xcb_flush(c);
  startupId_.clear();
}

}  // namespace

std::unique_ptr<Platform> CreateX11Platform() { return std::make_unique<X11Platform>(); }

}  // namespace platform
