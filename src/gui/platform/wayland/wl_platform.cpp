// The floor on a Wayland compositor, spoken to directly through libwayland.
//
// Main windows, dialogs and message boxes are xdg-shell toplevels. A client
// cannot place a toplevel, nor learn where one is: each toplevel therefore
// has a place of its own in the library's screen coordinates (the main
// window at the screen's corner, every other one far to its right, so that
// no two overlap and the library always knows which one the pointer is in),
// and whatever the library puts there is told back (Moved). The windows that
// must stand exactly where the library puts them, next to a mark or under a
// menu (tool windows and pull-downs), are subsurfaces of their owner's
// toplevel: their place is their owner's, plus where the library puts them,
// they stay while the user works in the owner, and nobody but the library
// closes them. The keyboard belongs to the toplevel the compositor gives it
// to; within it, the program passes keys to the window it last focused.
//
// The library's coordinates are the buffers' pixels: at an output scale of
// 2 every window is painted at twice its size and the compositor shows it at
// its size, sharp.

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/core/translation.h"
#include "gui/platform/desktop_portal.h"
#include "gui/platform/keymap.h"
#include "gui/platform/platform.h"
#include "gui/platform/wayland/wl_frame.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace platform {

namespace {

using wayland::FrameExtentsOf;
using wayland::FrameLook;
using wayland::FramePart;
using wayland::FrameStyle;

// Each toplevel's place in the library's coordinates: slot k starts k times
// this far to the right of the screen's corner.
constexpr int kSlotWidth = 1 << 15;
// Where the pointer is said to be while it is in none of the program's
// windows: in none of them.
constexpr TPoint kNowhere{INT_MIN / 2, INT_MIN / 2};

// The latest message libwayland logged (a protocol error's text), kept for
// the one line the program ends with.
std::string& LastLogged() {
  static std::string text;
  return text;
}

void LogHandler(const char* format, va_list args) {
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  std::string s = line;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  LastLogged() = s;
}

std::string DisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name && *name ? name : "wayland-0";
}

// Ends the program when the compositor went away or refused what it was
// asked (a protocol error): every surface went with the connection.
[[noreturn]] void ConnectionLost(wl_display* d) {
  const int err = wl_display_get_error(d);
  if (err == EPROTO) {
    const wl_interface* iface = nullptr;
    std::uint32_t id = 0;
    const std::uint32_t code = wl_display_get_protocol_error(d, &iface, &id);
    const std::string what = TrFormat(
        "the Wayland compositor refused a request: %1$s (object %2$s@%3$s, error %4$s); the program ends",
        {LastLogged().empty() ? std::string("protocol error") : LastLogged(), iface ? iface->name : "unknown",
         std::to_string(id), std::to_string(code)});
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  } else {
    const std::string what =
        TrFormat("lost the connection to the Wayland compositor %s; the program ends", {DisplayName()});
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  }
  std::fflush(stderr);
  _exit(1);
}

// Anonymous shared memory of the given size, or -1.
int SharedMemory(std::size_t size) {
  int fd = memfd_create("settings-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

class WaylandPlatform;

// One buffer of a window's pixels (frame and client) in memory the
// compositor reads.
struct Buffer {
  wl_buffer* buffer = nullptr;
  std::uint32_t* pixels = nullptr;
  std::size_t bytes = 0;
  int w = 0, h = 0, stride = 0;
  bool busy = false;         // the compositor still reads it
  bool fresh = true;         // holds nothing yet
  TRect stale;               // of the client area (client coordinates): older than the screen's
  bool frameStale = true;    // its frame is older than the window's look
  bool complete = false;     // it holds a whole frame of the client area (but for stale)
  bool lent = false;         // the library was given its address to paint in

  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
  }
};

class WaylandWindow final : public NativeWindow {
 public:
  WaylandWindow(WaylandPlatform& platform, WindowId id, const WindowParams& p);
  ~WaylandWindow() override;

  WindowId Id() const override { return id_; }
  void SetTitle(const std::string& title) override;
  void SetClientBounds(int x, int y, int w, int h) override;
  TRect ClientBounds() const override { return Bounds(origin_.X, origin_.Y, clientW_, clientH_); }
  FrameExtents Frame() const override { return FrameExtentsOf(style_, Scale()); }
  void SetMinClientSize(int w, int h) override;
  void SetIcon(const std::uint32_t*, int, int) override {}  // the desktop entry's icon, found by the app id
  void SetStayOnTop(bool) override {}                        // no such thing on Wayland
  void SetOwner(const NativeWindow* owner) override;
  void SetModal(bool) override {}
  void SetDarkTheme(bool on) override;
  void Show() override;
  void Hide() override;
  bool IsShown() const override { return shown_; }
  void Raise() override;
  void Focus() override;
  void Maximize() override;
  bool IsMaximized() const override { return maximized_; }
  void Present(const std::uint32_t* pixels, int stride, int w, int h, const TRect& dirty) override;
  std::string PortalHandle() const override { return handle_.empty() ? std::string() : "wayland:" + handle_; }
  // The library paints straight into the buffer the compositor does not
  // read, brought up to date first from the one it does.
  PaintMemory PaintTarget(int w, int h) override;

  bool IsToplevel() const { return toplevel_kind_; }
  bool IsPlaced() const { return !toplevel_kind_; }
  WindowKind Kind() const { return kind_; }
  wl_surface* Surface() const { return surface_; }
  // The toplevel this window lives in (itself for a toplevel).
  WaylandWindow* Root();
  // The library's coordinates of the surface's corner (the frame's).
  TPoint SurfaceOrigin() const {
    const FrameExtents f = Frame();
    return {origin_.X - f.left, origin_.Y - f.top};
  }
  void SetSlot(int slot);
  int Slot() const { return slot_; }

  // From the compositor.
  void OnToplevelConfigure(int w, int h, bool maximized, bool activated);
  void OnSurfaceConfigure(std::uint32_t serial);
  void OnDecorationMode(std::uint32_t mode);
  void OnClose();
  void OnExported(const char* handle) { handle_ = handle ? handle : ""; }
  void OnBufferReleased(wl_buffer* b);
  // The pointer in the frame (surface pixels); false when it is the client's.
  bool PointerInFrame(int x, int y);
  void PointerLeftFrame();
  bool ButtonInFrame(int x, int y, bool down, std::uint32_t serial);
  bool Dragging() const { return drag_ != FramePart::Client; }
  void DragTo(int x, int y);
  void SetActive(bool on);
  // The owner went away or hid: a placed window goes with it.
  void OwnerHidden();

 private:
  int Scale() const;
  void CreateToplevel();
  void CreatePlaced();
  void DestroySurface();
  // Puts what the library presented last on the screen, in a buffer the
  // compositor does not read.
  void Flush();
  Buffer* TakeBuffer();
  void DropBuffer(std::unique_ptr<Buffer>& b);
  // Copies into b what it lacks of from's frame (both at the same size).
  void CatchUp(Buffer& b, const Buffer& from);
  void RedrawFrame();
  void ResizeClient(int w, int h);
  void PlaceSubsurface(bool raise);
  FrameLook Look() const;
  int SurfaceW() const;
  int SurfaceH() const;

  WaylandPlatform& platform_;
  WindowId id_;
  WindowKind kind_;
  bool toplevel_kind_;
  FrameStyle style_;
  std::string title_;
  bool resizable_;
  bool dark_;
  int minW_ = 0, minH_ = 0;
  TPoint origin_;
  int clientW_, clientH_;
  const WaylandWindow* owner_ = nullptr;
  int slot_ = -1;

  bool shown_ = false;
  bool configured_ = false;
  bool maximized_ = false;
  bool wantMaximized_ = false;
  bool active_ = false;
  std::optional<std::pair<int, int>> pendingSize_;
  bool pendingMaximized_ = false, pendingActivated_ = false;

  wl_surface* surface_ = nullptr;
  xdg_surface* xdgSurface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  zxdg_toplevel_decoration_v1* decoration_ = nullptr;
  zxdg_exported_v2* exported_ = nullptr;
  wl_subsurface* subsurface_ = nullptr;
  WaylandWindow* parent_ = nullptr;  // the toplevel a placed window lives in
  std::vector<WaylandWindow*> placed_;  // a toplevel's placed windows, bottom to top
  std::string handle_;

  std::unique_ptr<Buffer> buffers_[2];
  Buffer* front_ = nullptr;  // the one last given to the compositor
  bool hasFrame_ = false;    // the library presented a frame at the current size
  bool commitPending_ = false;
  // The library's own frame, as of its last present, and what changed since
  // the screen's.
  const std::uint32_t* library_ = nullptr;
  int libraryStride_ = 0;
  // A buffer the library painted in place, on its way to the screen.
  Buffer* painted_ = nullptr;
  // The addresses of buffers the library painted in, once given back: held,
  // empty, until the window's next buffer is made, so that no new memory
  // can land there and pass for the old frame.
  std::vector<std::pair<void*, std::size_t>> holes_;
  TRect pendingDamage_;
  FrameLook drawnLook_;
  std::string drawnTitle_;
  FramePart hot_ = FramePart::Client, pressed_ = FramePart::Client;
  // A placed window dragged or sized by its own frame: what was held, where
  // the pointer was (surface pixels) and the bounds then.
  FramePart drag_ = FramePart::Client;
  TPoint dragFrom_;
  TRect dragBounds_;
  friend class WaylandPlatform;
};

class WaylandPlatform final : public Platform {
 public:
  WaylandPlatform();
  ~WaylandPlatform() override;

  std::unique_ptr<NativeWindow> CreateWindow(const WindowParams& p) override {
    auto w = std::make_unique<WaylandWindow>(*this, ++lastId_, p);
    windows_[w->Id()] = w.get();
    if (w->IsToplevel()) w->SetSlot(FreeSlot());
    return w;
  }
  bool PollEvent(Event& ev) override;
  void WaitEvent(std::optional<std::uint64_t> deadlineMs) override;
  TPoint CursorPos() override { return pointerWindow_ ? pointerAt_ : kNowhere; }
  TPoint ScreenSize() override;
  TRect WorkArea() override {
    const TPoint s = ScreenSize();
    return Bounds(0, 0, s.X, s.Y);
  }
  int PixelsPerInch() override { return 96 * Scale(); }
  FrameExtents ExpectedFrame(WindowKind kind) override {
    return FrameExtentsOf(StyleFor(kind), Scale());
  }
  std::uint64_t NowMs() override {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }
  void AddWaitSource(WaitSource* Source) override {
    if (Source && std::find(waitSources_.begin(), waitSources_.end(), Source) == waitSources_.end())
      waitSources_.push_back(Source);
  }
  void RemoveWaitSource(WaitSource* Source) override { std::erase(waitSources_, Source); }
  Appearance DesktopAppearance() override;
  bool MayHaveAccessibilityBus() override { return EnvironmentMayHaveAccessibilityBus(nullptr); }
  void SetApplicationId(const std::string& Id) override {
    if (!Id.empty()) appId_ = Id;
  }

  // For the windows.
  int Scale() const { return scale_; }
  FrameStyle StyleFor(WindowKind kind) const {
    switch (kind) {
      case WindowKind::PullDown: return FrameStyle::None;
      case WindowKind::Tool: return FrameStyle::Tool;
      default: return decorations_ ? FrameStyle::None : FrameStyle::Window;
    }
  }
  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_subcompositor* Subcompositor() const { return subcompositor_; }
  wl_shm* Shm() const { return shm_; }
  xdg_wm_base* WmBase() const { return wmBase_; }
  zxdg_decoration_manager_v1* Decorations() const { return decorations_; }
  zxdg_exporter_v2* Exporter() const { return exporter_; }
  wl_seat* Seat() const { return seat_; }
  const std::string& AppId() const { return appId_; }
  void Push(EventType type, WindowId w, int x = 0, int y = 0, int width = 0, int height = 0) {
    Event ev;
    ev.type = type;
    ev.window = w;
    ev.x = x;
    ev.y = y;
    ev.w = width;
    ev.h = height;
    ready_.push_back(std::move(ev));
  }
  void Forget(WaylandWindow& w);
  WaylandWindow* WindowOfSurface(wl_surface* s) const {
    if (!s) return nullptr;
    for (auto& [id, w] : windows_)
      if (w->Surface() == s) return w;
    return nullptr;
  }
  WaylandWindow* ToplevelAt(TPoint p) const {
    for (auto& [id, w] : windows_)
      if (w->IsToplevel() && w->IsShown() && w->Slot() == p.X / kSlotWidth) return w;
    return nullptr;
  }
  WaylandWindow* FocusedToplevel() const { return keyboardToplevel_; }
  WaylandWindow* FirstShownToplevel() const {
    WaylandWindow* best = nullptr;
    for (auto& [id, w] : windows_)
      if (w->IsToplevel() && w->IsShown() && (!best || w->Slot() < best->Slot())) best = w;
    return best;
  }
  void WindowShown(WaylandWindow& w);
  void WindowHidden(WaylandWindow& w);
  void FocusWindow(WaylandWindow& w);
  void Activate(WaylandWindow& w);
  void MaybeFlush() { wl_display_flush(display_); }

 private:
  int FreeSlot() const {
    for (int slot = 0;; ++slot) {
      bool used = false;
      for (auto& [id, w] : windows_)
        if (w->IsToplevel() && w->Slot() == slot) used = true;
      if (!used) return slot;
    }
  }
  void Roundtrip();
  bool RoundtripWithin(int ms);
  void SetKeyTarget(WaylandWindow* w);
  void StopRepeat() { repeatKey_ = 0; }
  void RepeatDue();
  void LoadCursor();
  void SetCursor(std::uint32_t serial);

  // Listeners (the tables below name them).
 public:
  static void Global(void* data, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t version);
  static void GlobalRemove(void* data, wl_registry* r, std::uint32_t name);
  static void Ping(void*, xdg_wm_base* b, std::uint32_t serial) { xdg_wm_base_pong(b, serial); }
  static void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t caps);
  static void SeatName(void*, wl_seat*, const char*) {}
  static void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             const char*, const char*, std::int32_t) {}
  static void OutputMode(void* data, wl_output* o, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t);
  static void OutputDone(void*, wl_output*) {}
  static void OutputScale(void* data, wl_output* o, std::int32_t factor);
  // Pointer.
  static void PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* s, wl_fixed_t x, wl_fixed_t y);
  static void PointerLeave(void* data, wl_pointer*, std::uint32_t serial, wl_surface* s);
  static void PointerMotion(void* data, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y);
  static void PointerButton(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                            std::uint32_t state);
  static void PointerAxis(void* data, wl_pointer*, std::uint32_t time, std::uint32_t axis, wl_fixed_t value);
  static void PointerFrame(void* data, wl_pointer*);
  static void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void PointerAxisDiscrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t discrete);
  // Keyboard.
  static void KeyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size);
  static void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* s, wl_array*);
  static void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* s);
  static void KeyboardKey(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
                          std::uint32_t state);
  static void KeyboardModifiers(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t depressed,
                                std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  static void KeyboardRepeat(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay);


 private:
  void PointerAt(wl_surface* s, wl_fixed_t x, wl_fixed_t y);
  void Key(std::uint32_t code, bool press);

  struct Output {
    wl_output* output = nullptr;
    std::uint32_t name = 0;
    int scale = 1;
    int w = 0, h = 0;
  };

  // The portal's descriptors join the loop's wait; a new answer becomes an
  // event.
  struct PortalWait final : WaitSource {
    WaylandPlatform& platform;
    explicit PortalWait(WaylandPlatform& p) : platform(p) {}
    void Prepare(std::vector<pollfd>& Fds, int& TimeoutMs) override { platform.portal_->Prepare(Fds, TimeoutMs); }
    void Dispatch(const std::vector<pollfd>& Fds) override {
      platform.portal_->Dispatch(Fds);
      if (!platform.portal_->Take()) return;
      platform.Push(EventType::AppearanceChanged, 0);
    }
  };

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::unique_ptr<PortalAppearance> portal_;
  PortalWait portalWait_{*this};
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wl_shm* shm_ = nullptr;
  xdg_wm_base* wmBase_ = nullptr;
  zxdg_decoration_manager_v1* decorations_ = nullptr;
  xdg_activation_v1* activation_ = nullptr;
  zxdg_exporter_v2* exporter_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  std::vector<Output> outputs_;
  int scale_ = 1;
  std::string appId_;
  std::string activationToken_;

  std::map<WindowId, WaylandWindow*> windows_;
  WindowId lastId_ = 0;
  std::deque<Event> ready_;
  std::vector<WaitSource*> waitSources_;
  std::vector<pollfd> waitFds_;
  std::optional<Appearance> session_;

  // The pointer: the window it is in, where (library coordinates), and in
  // the surface's own pixels.
  WaylandWindow* pointerWindow_ = nullptr;
  TPoint pointerAt_ = kNowhere;
  TPoint pointerLocal_;
  bool pointerInFrame_ = false;
  std::uint32_t lastSerial_ = 0;
  unsigned buttonsDown_ = 0;
  int wheelDiscrete_ = 0;
  double wheelValue_ = 0;
  wl_cursor_theme* cursorTheme_ = nullptr;
  wl_surface* cursorSurface_ = nullptr;
  wl_cursor* cursor_ = nullptr;

  // The keyboard: the toplevel the compositor gave it to, the window of its
  // family that gets the keys, and the one the program asked for last.
  Keyboard keys_;
  WaylandWindow* keyboardToplevel_ = nullptr;
  WaylandWindow* keyTarget_ = nullptr;
  WaylandWindow* wantedTarget_ = nullptr;
  int repeatRate_ = 25, repeatDelay_ = 600;
  std::uint32_t repeatKey_ = 0;
  std::uint64_t repeatNext_ = 0;

  friend class WaylandWindow;
};

// --- The platform ---------------------------------------------------------------

const wl_registry_listener kRegistryListener = {&WaylandPlatform::Global, &WaylandPlatform::GlobalRemove};
const xdg_wm_base_listener kWmBaseListener = {&WaylandPlatform::Ping};
const wl_seat_listener kSeatListener = {&WaylandPlatform::SeatCapabilities, &WaylandPlatform::SeatName};
const wl_output_listener kOutputListener = {&WaylandPlatform::OutputGeometry, &WaylandPlatform::OutputMode,
                                            &WaylandPlatform::OutputDone, &WaylandPlatform::OutputScale,
                                            nullptr, nullptr};
const wl_pointer_listener kPointerListener = {
    &WaylandPlatform::PointerEnter,      &WaylandPlatform::PointerLeave,    &WaylandPlatform::PointerMotion,
    &WaylandPlatform::PointerButton,     &WaylandPlatform::PointerAxis,     &WaylandPlatform::PointerFrame,
    &WaylandPlatform::PointerAxisSource, &WaylandPlatform::PointerAxisStop, &WaylandPlatform::PointerAxisDiscrete,
    nullptr};
const wl_keyboard_listener kKeyboardListener = {
    &WaylandPlatform::KeyboardKeymap, &WaylandPlatform::KeyboardEnter,     &WaylandPlatform::KeyboardLeave,
    &WaylandPlatform::KeyboardKey,    &WaylandPlatform::KeyboardModifiers, &WaylandPlatform::KeyboardRepeat};

WaylandPlatform::WaylandPlatform() {
  portal_ = PortalAppearance::Start();
  if (portal_) AddWaitSource(&portalWait_);
  wl_log_set_handler_client(&LogHandler);
  display_ = wl_display_connect(nullptr);
  if (!display_) {
    throw Exception(TrFormat("cannot connect to the Wayland compositor \"%1$s\" (%2$s)", {DisplayName(), std::strerror(errno)}));
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals, then what they tell at once (outputs' scales and modes,
  // the seat's devices). A compositor that accepts and never answers is no
  // compositor to open windows on.
  if (!RoundtripWithin(5000)) {
    throw Exception(TrFormat("the Wayland compositor \"%s\" does not answer", {DisplayName()}));
  }
  Roundtrip();
  std::string missing;
  if (!compositor_) missing = "wl_compositor 4";
  else if (!subcompositor_) missing = "wl_subcompositor";
  else if (!shm_) missing = "wl_shm";
  else if (!wmBase_) missing = "xdg_wm_base (xdg-shell)";
  if (!missing.empty()) {
    throw Exception(
        TrFormat("the Wayland compositor \"%1$s\" offers no %2$s, which the program needs", {DisplayName(), missing}));
  }
  for (const Output& o : outputs_) scale_ = std::max(scale_, o.scale);
  scale_ = std::clamp(scale_, 1, 4);
  if (const char* token = std::getenv("XDG_ACTIVATION_TOKEN"); token && *token) {
    activationToken_ = token;
    unsetenv("XDG_ACTIVATION_TOKEN");
  }
  // The launcher's notice of the X11 desktops means nothing here, and must
  // not reach the programs this one starts.
  unsetenv("DESKTOP_STARTUP_ID");
  appId_ = program_invocation_short_name;
}

WaylandPlatform::~WaylandPlatform() {
  RemoveWaitSource(&portalWait_);
  portal_.reset();
  if (cursorSurface_) wl_surface_destroy(cursorSurface_);
  if (cursorTheme_) wl_cursor_theme_destroy(cursorTheme_);
  if (pointer_) wl_pointer_destroy(pointer_);
  if (keyboard_) wl_keyboard_destroy(keyboard_);
  if (seat_) wl_seat_destroy(seat_);
  for (Output& o : outputs_) wl_output_destroy(o.output);
  if (exporter_) zxdg_exporter_v2_destroy(exporter_);
  if (activation_) xdg_activation_v1_destroy(activation_);
  if (decorations_) zxdg_decoration_manager_v1_destroy(decorations_);
  if (wmBase_) xdg_wm_base_destroy(wmBase_);
  if (shm_) wl_shm_destroy(shm_);
  if (subcompositor_) wl_subcompositor_destroy(subcompositor_);
  if (compositor_) wl_compositor_destroy(compositor_);
  if (registry_) wl_registry_destroy(registry_);
  if (display_) {
    wl_display_flush(display_);
    wl_display_disconnect(display_);
  }
}

bool WaylandPlatform::RoundtripWithin(int ms) {
  bool done = false;
  wl_callback* cb = wl_display_sync(display_);
  static const wl_callback_listener listener = {
      [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback_add_listener(cb, &listener, &done);
  const std::uint64_t end = NowMs() + static_cast<std::uint64_t>(ms);
  while (!done) {
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) ConnectionLost(display_);
    }
    if (done) {
      wl_display_cancel_read(display_);
      break;
    }
    wl_display_flush(display_);
    const std::uint64_t now = NowMs();
    if (now >= end) {
      wl_display_cancel_read(display_);
      break;
    }
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(end - now)) > 0) {
      if (wl_display_read_events(display_) < 0) ConnectionLost(display_);
    } else {
      wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0) ConnectionLost(display_);
  }
  wl_callback_destroy(cb);
  return done;
}

void WaylandPlatform::Roundtrip() {
  if (wl_display_roundtrip(display_) < 0) ConnectionLost(display_);
}

void WaylandPlatform::Global(void* data, wl_registry* r, std::uint32_t name, const char* iface,
                             std::uint32_t version) {
  auto* self = static_cast<WaylandPlatform*>(data);
  const std::string_view i(iface);
  auto bind = [&](const wl_interface* what, std::uint32_t want) {
    return wl_registry_bind(r, name, what, std::min(version, want));
  };
  if (i == wl_compositor_interface.name && version >= 4) {
    self->compositor_ = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (i == wl_subcompositor_interface.name) {
    self->subcompositor_ = static_cast<wl_subcompositor*>(bind(&wl_subcompositor_interface, 1));
  } else if (i == wl_shm_interface.name) {
    self->shm_ = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (i == xdg_wm_base_interface.name) {
    self->wmBase_ = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
    xdg_wm_base_add_listener(self->wmBase_, &kWmBaseListener, self);
  } else if (i == zxdg_decoration_manager_v1_interface.name) {
    self->decorations_ = static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
  } else if (i == xdg_activation_v1_interface.name) {
    self->activation_ = static_cast<xdg_activation_v1*>(bind(&xdg_activation_v1_interface, 1));
  } else if (i == zxdg_exporter_v2_interface.name) {
    self->exporter_ = static_cast<zxdg_exporter_v2*>(bind(&zxdg_exporter_v2_interface, 1));
  } else if (i == wl_seat_interface.name && !self->seat_ && version >= 5) {
    self->seat_ = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
    wl_seat_add_listener(self->seat_, &kSeatListener, self);
  } else if (i == wl_output_interface.name && version >= 2) {
    Output o;
    o.output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
    o.name = name;
    self->outputs_.push_back(o);
    wl_output_add_listener(o.output, &kOutputListener, self);
  }
}

void WaylandPlatform::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto* self = static_cast<WaylandPlatform*>(data);
  std::erase_if(self->outputs_, [&](Output& o) {
    if (o.name != name) return false;
    wl_output_destroy(o.output);
    return true;
  });
}

void WaylandPlatform::OutputMode(void* data, wl_output* o, std::uint32_t flags, std::int32_t w, std::int32_t h,
                                 std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  for (Output& out : static_cast<WaylandPlatform*>(data)->outputs_) {
    if (out.output == o) {
      out.w = w;
      out.h = h;
    }
  }
}

void WaylandPlatform::OutputScale(void* data, wl_output* o, std::int32_t factor) {
  for (Output& out : static_cast<WaylandPlatform*>(data)->outputs_)
    if (out.output == o) out.scale = std::max(1, factor);
}

TPoint WaylandPlatform::ScreenSize() {
  // The first output, in the library's pixels: the output's own at the
  // scale the program paints in.
  for (const Output& o : outputs_) {
    if (o.w > 0 && o.h > 0) return {o.w * scale_ / o.scale, o.h * scale_ / o.scale};
  }
  return {1024 * scale_, 768 * scale_};
}

void WaylandPlatform::SeatCapabilities(void* data, wl_seat* seat, std::uint32_t caps) {
  auto* self = static_cast<WaylandPlatform*>(data);
  const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER, keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  if (pointer && !self->pointer_) {
    self->pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(self->pointer_, &kPointerListener, self);
  } else if (!pointer && self->pointer_) {
    wl_pointer_release(self->pointer_);
    self->pointer_ = nullptr;
    self->pointerWindow_ = nullptr;
  }
  if (keyboard && !self->keyboard_) {
    self->keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(self->keyboard_, &kKeyboardListener, self);
  } else if (!keyboard && self->keyboard_) {
    wl_keyboard_release(self->keyboard_);
    self->keyboard_ = nullptr;
    self->StopRepeat();
  }
}

void WaylandPlatform::Forget(WaylandWindow& w) {
  std::erase_if(ready_, [&](const Event& e) { return e.window == w.Id(); });
  windows_.erase(w.Id());
  if (pointerWindow_ == &w) pointerWindow_ = nullptr;
  if (keyboardToplevel_ == &w) keyboardToplevel_ = nullptr;
  if (keyTarget_ == &w) keyTarget_ = nullptr;
  if (wantedTarget_ == &w) wantedTarget_ = nullptr;
}

bool WaylandPlatform::PollEvent(Event& ev) {
  RepeatDue();
  if (ready_.empty()) {
    // What has already come, without waiting.
    if (wl_display_dispatch_pending(display_) < 0) ConnectionLost(display_);
  }
  if (ready_.empty()) return false;
  ev = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

void WaylandPlatform::WaitEvent(std::optional<std::uint64_t> deadlineMs) {
  for (auto& [id, w] : windows_)
    if (w->commitPending_) w->Flush();
  if (!ready_.empty()) return;
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) ConnectionLost(display_);
    if (!ready_.empty()) return;
  }
  // Everything asked goes out before the wait; a full socket waits for room.
  while (wl_display_flush(display_) < 0 && errno == EAGAIN) {
    pollfd out{wl_display_get_fd(display_), POLLOUT, 0};
    poll(&out, 1, -1);
  }
  int timeout = -1;
  const std::uint64_t now = NowMs();
  if (deadlineMs) {
    if (*deadlineMs <= now) {
      wl_display_cancel_read(display_);
      return;
    }
    timeout = static_cast<int>(std::min<std::uint64_t>(*deadlineMs - now, INT_MAX));
  }
  // A held key repeats on the loop's own clock, and only while held.
  if (repeatKey_) {
    const int untilRepeat = repeatNext_ > now ? static_cast<int>(repeatNext_ - now) : 0;
    timeout = timeout < 0 ? untilRepeat : std::min(timeout, untilRepeat);
  }
  waitFds_.assign(1, pollfd{wl_display_get_fd(display_), POLLIN, 0});
  for (WaitSource* source : waitSources_) source->Prepare(waitFds_, timeout);
  poll(waitFds_.data(), static_cast<nfds_t>(waitFds_.size()), timeout);
  if (waitFds_[0].revents & (POLLIN | POLLERR | POLLHUP)) {
    if (wl_display_read_events(display_) < 0) ConnectionLost(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  if (wl_display_dispatch_pending(display_) < 0) ConnectionLost(display_);
  const std::vector<WaitSource*> sources = waitSources_;
  for (WaitSource* source : sources) {
    if (std::find(waitSources_.begin(), waitSources_.end(), source) != waitSources_.end()) source->Dispatch(waitFds_);
  }
  RepeatDue();
}

Appearance WaylandPlatform::DesktopAppearance() {
  std::optional<Appearance> answer;
  if (portal_) {
    portal_->Take();
    answer = portal_->Answer();
  }
  // What the session says besides the portal: GTK_THEME (asked once).
  if (!session_) session_ = GtkThemeAppearance().value_or(Appearance{});
  return CombinedAppearance(answer, *session_);
}

void WaylandPlatform::WindowShown(WaylandWindow& w) {
  // The launcher's activation token belongs to the first window shown.
  if (w.IsToplevel() && !activationToken_.empty() && activation_) {
    xdg_activation_v1_activate(activation_, activationToken_.c_str(), w.Surface());
    activationToken_.clear();
  }
}

void WaylandPlatform::WindowHidden(WaylandWindow& w) {
  if (pointerWindow_ == &w) pointerWindow_ = nullptr;
  if (wantedTarget_ == &w) wantedTarget_ = nullptr;
  if (keyboardToplevel_ == &w) {
    if (keyTarget_) Push(EventType::FocusOut, keyTarget_->Id());
    keyboardToplevel_ = nullptr;
    keyTarget_ = nullptr;
    StopRepeat();
  } else if (keyTarget_ == &w) {
    // The keys go back to the window it lives in, as a desktop gives the
    // focus back when a focused window goes.
    Push(EventType::FocusOut, w.Id());
    keyTarget_ = keyboardToplevel_;
    if (keyTarget_) Push(EventType::FocusIn, keyTarget_->Id());
    StopRepeat();
  }
  // Windows placed in it go with it.
  for (auto& [id, other] : windows_)
    if (other != &w && other->IsPlaced() && other->parent_ == &w) other->OwnerHidden();
}

void WaylandPlatform::SetKeyTarget(WaylandWindow* w) {
  if (w == keyTarget_) return;
  if (keyTarget_) Push(EventType::FocusOut, keyTarget_->Id());
  keyTarget_ = w;
  if (keyTarget_) Push(EventType::FocusIn, keyTarget_->Id());
  StopRepeat();
}

void WaylandPlatform::FocusWindow(WaylandWindow& w) {
  if (w.Kind() == WindowKind::PullDown) return;
  wantedTarget_ = &w;
  WaylandWindow* root = w.Root();
  if (root && root == keyboardToplevel_) {
    SetKeyTarget(&w);
    return;
  }
  // Another toplevel: the compositor decides; it is asked, as of what the
  // user did last.
  if (root) Activate(*root);
}

void WaylandPlatform::Activate(WaylandWindow& w) {
  if (!activation_ || !w.Surface() || !lastSerial_ || !seat_) return;
  xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation_);
  static const xdg_activation_token_v1_listener listener = {
      [](void* data, xdg_activation_token_v1* t, const char* name) {
        auto* target = static_cast<std::pair<WaylandPlatform*, WindowId>*>(data);
        WaylandPlatform* self = target->first;
        auto it = self->windows_.find(target->second);
        if (it != self->windows_.end() && it->second->Surface() && self->activation_)
          xdg_activation_v1_activate(self->activation_, name, it->second->Surface());
        xdg_activation_token_v1_destroy(t);
        delete target;
      }};
  xdg_activation_token_v1_add_listener(token, &listener, new std::pair<WaylandPlatform*, WindowId>(this, w.Id()));
  xdg_activation_token_v1_set_serial(token, lastSerial_, seat_);
  if (keyboardToplevel_ && keyboardToplevel_->Surface())
    xdg_activation_token_v1_set_surface(token, keyboardToplevel_->Surface());
  xdg_activation_token_v1_commit(token);
}

// --- Pointer ----------------------------------------------------------------------

void WaylandPlatform::LoadCursor() {
  if (cursorTheme_ || !shm_) return;
  int size = 24;
  if (const char* s = std::getenv("XCURSOR_SIZE"); s && std::atoi(s) > 0) size = std::atoi(s);
  cursorTheme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * scale_, shm_);
  if (!cursorTheme_) return;
  for (const char* name : {"left_ptr", "default"}) {
    cursor_ = wl_cursor_theme_get_cursor(cursorTheme_, name);
    if (cursor_) break;
  }
  cursorSurface_ = wl_compositor_create_surface(compositor_);
}

void WaylandPlatform::SetCursor(std::uint32_t serial) {
  LoadCursor();
  if (!pointer_ || !cursor_ || !cursorSurface_ || cursor_->image_count == 0) return;
  wl_cursor_image* image = cursor_->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (!buffer) return;
  wl_surface_set_buffer_scale(cursorSurface_, scale_);
  wl_surface_attach(cursorSurface_, buffer, 0, 0);
  wl_surface_damage_buffer(cursorSurface_, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(cursorSurface_);
  wl_pointer_set_cursor(pointer_, serial, cursorSurface_, static_cast<std::int32_t>(image->hotspot_x) / scale_,
                        static_cast<std::int32_t>(image->hotspot_y) / scale_);
}

void WaylandPlatform::PointerAt(wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
  if (s) pointerWindow_ = WindowOfSurface(s);
  if (!pointerWindow_) return;
  pointerLocal_ = {static_cast<int>(wl_fixed_to_double(x) * scale_), static_cast<int>(wl_fixed_to_double(y) * scale_)};
  const TPoint o = pointerWindow_->SurfaceOrigin();
  pointerAt_ = {o.X + pointerLocal_.X, o.Y + pointerLocal_.Y};
}

void WaylandPlatform::PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* s, wl_fixed_t x,
                                   wl_fixed_t y) {
  auto* self = static_cast<WaylandPlatform*>(data);
  self->SetCursor(serial);
  self->pointerWindow_ = nullptr;
  self->PointerAt(s, x, y);
  WaylandWindow* w = self->pointerWindow_;
  if (!w) return;
  self->pointerInFrame_ = w->PointerInFrame(self->pointerLocal_.X, self->pointerLocal_.Y);
  // The pointer came into a window: it is there, whether it moved or the
  // window came to it.
  if (!self->pointerInFrame_) self->Push(EventType::PointerMove, w->Id(), self->pointerAt_.X, self->pointerAt_.Y);
}

void WaylandPlatform::PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* s) {
  auto* self = static_cast<WaylandPlatform*>(data);
  if (WaylandWindow* w = self->WindowOfSurface(s)) w->PointerLeftFrame();
  if (self->pointerWindow_ && self->pointerWindow_->Surface() == s) self->pointerWindow_ = nullptr;
  // Its leaving is seen by the loop's next look at the pointer, which this
  // wake-up brings.
}

void WaylandPlatform::PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<WaylandPlatform*>(data);
  self->PointerAt(nullptr, x, y);
  WaylandWindow* w = self->pointerWindow_;
  if (!w) return;
  if (w->Dragging()) {
    w->DragTo(self->pointerLocal_.X, self->pointerLocal_.Y);
    return;
  }
  // A button held down in the client area keeps the motion there (the
  // pointer's implicit grab), frame or not.
  const bool inFrame = self->buttonsDown_ == 0 ? w->PointerInFrame(self->pointerLocal_.X, self->pointerLocal_.Y)
                                               : self->pointerInFrame_;
  self->pointerInFrame_ = inFrame;
  if (!inFrame) self->Push(EventType::PointerMove, w->Id(), self->pointerAt_.X, self->pointerAt_.Y);
}

void WaylandPlatform::PointerButton(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t button,
                                    std::uint32_t state) {
  auto* self = static_cast<WaylandPlatform*>(data);
  self->lastSerial_ = serial;
  WaylandWindow* w = self->pointerWindow_;
  const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
  int number = 0;
  switch (button) {
    case 0x110: number = 1; break;  // BTN_LEFT
    case 0x111: number = 3; break;  // BTN_RIGHT
    case 0x112: number = 2; break;  // BTN_MIDDLE
    default: return;
  }
  const unsigned bit = 1u << number;
  if (!w) return;
  if (self->buttonsDown_ == 0 && (self->pointerInFrame_ || w->Dragging())) {
    if (w->ButtonInFrame(self->pointerLocal_.X, self->pointerLocal_.Y, down, serial)) return;
  }
  if (down) self->buttonsDown_ |= bit;
  else if (self->buttonsDown_ & bit) self->buttonsDown_ &= ~bit;
  else return;  // its press went to the frame
  // A click in a window of the toplevel that has the keyboard gives it the
  // keys, as a click focuses a window on any desktop.
  if (down && w->Kind() != WindowKind::PullDown && w->Root() == self->keyboardToplevel_) self->SetKeyTarget(w);
  Event ev;
  ev.type = down ? EventType::ButtonDown : EventType::ButtonUp;
  ev.window = w->Id();
  ev.x = self->pointerAt_.X;
  ev.y = self->pointerAt_.Y;
  ev.button = number;
  ev.mods = self->keys_.Mods();
  self->ready_.push_back(std::move(ev));
}

void WaylandPlatform::PointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
  auto* self = static_cast<WaylandPlatform*>(data);
  if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) self->wheelValue_ += wl_fixed_to_double(value);
}

void WaylandPlatform::PointerAxisDiscrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t discrete) {
  auto* self = static_cast<WaylandPlatform*>(data);
  if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) self->wheelDiscrete_ += discrete;
}

void WaylandPlatform::PointerFrame(void* data, wl_pointer*) {
  auto* self = static_cast<WaylandPlatform*>(data);
  // Notches when the wheel says them; otherwise a notch per ten units, the
  // compositors' step for one.
  int notches = self->wheelDiscrete_;
  if (notches == 0 && self->wheelValue_ != 0) notches = static_cast<int>(self->wheelValue_ / 10.0);
  if (notches != 0 || self->wheelDiscrete_ != 0) self->wheelValue_ = 0;
  self->wheelDiscrete_ = 0;
  WaylandWindow* w = self->pointerWindow_;
  if (notches == 0 || !w) return;
  Event ev;
  ev.type = EventType::Wheel;
  ev.window = w->Id();
  ev.x = self->pointerAt_.X;
  ev.y = self->pointerAt_.Y;
  // Wayland counts towards the user; the library away from the user.
  ev.delta = -120 * notches;
  ev.mods = self->keys_.Mods();
  self->ready_.push_back(std::move(ev));
}

// --- Keyboard ---------------------------------------------------------------------

void WaylandPlatform::KeyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                                     std::uint32_t size) {
  auto* self = static_cast<WaylandPlatform*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      self->keys_.SetKeymapText(static_cast<const char*>(text), size);
      munmap(text, size);
    }
  }
  close(fd);
  self->StopRepeat();
}

void WaylandPlatform::KeyboardEnter(void* data, wl_keyboard*, std::uint32_t serial, wl_surface* s, wl_array*) {
  auto* self = static_cast<WaylandPlatform*>(data);
  self->lastSerial_ = serial;
  WaylandWindow* w = self->WindowOfSurface(s);
  if (!w) return;
  WaylandWindow* root = w->Root();
  self->keyboardToplevel_ = root;
  root->SetActive(true);
  // The window of the family the program focused last, else the toplevel.
  WaylandWindow* target = root;
  if (self->wantedTarget_ && self->wantedTarget_->Root() == root && self->wantedTarget_->IsShown())
    target = self->wantedTarget_;
  self->keyTarget_ = target;
  self->Push(EventType::FocusIn, target->Id());
}

void WaylandPlatform::KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface* s) {
  auto* self = static_cast<WaylandPlatform*>(data);
  self->StopRepeat();
  WaylandWindow* w = self->WindowOfSurface(s);
  if (w && w->Root()) w->Root()->SetActive(false);
  if (self->keyTarget_) self->Push(EventType::FocusOut, self->keyTarget_->Id());
  self->keyTarget_ = nullptr;
  self->keyboardToplevel_ = nullptr;
}

void WaylandPlatform::KeyboardKey(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t key,
                                  std::uint32_t state) {
  auto* self = static_cast<WaylandPlatform*>(data);
  self->lastSerial_ = serial;
  const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
  const std::uint32_t code = key + 8;  // evdev to the keymap's codes
  self->Key(code, press);
  if (press && self->keys_.Repeats(code) && self->repeatRate_ > 0) {
    self->repeatKey_ = code;
    self->repeatNext_ = self->NowMs() + static_cast<std::uint64_t>(std::max(0, self->repeatDelay_));
  } else if (!press && self->repeatKey_ == code) {
    self->StopRepeat();
  }
}

void WaylandPlatform::Key(std::uint32_t code, bool press) {
  WaylandWindow* w = keyTarget_ ? keyTarget_ : keyboardToplevel_;
  if (!w) return;
  const KeyMeaning m = press ? keys_.Press(code) : keys_.Release(code);
  if (m.key != kNone) {
    Event ev;
    ev.type = press ? EventType::KeyDown : EventType::KeyUp;
    ev.window = w->Id();
    ev.key = m.key;
    ev.mods = m.mods;
    ready_.push_back(std::move(ev));
  }
  if (press && !m.text.empty()) {
    Event ev;
    ev.type = EventType::Text;
    ev.window = w->Id();
    ev.text = m.text;
    ready_.push_back(std::move(ev));
  }
}

void WaylandPlatform::RepeatDue() {
  if (!repeatKey_) return;
  const std::uint64_t now = NowMs();
  if (now < repeatNext_) return;
  Key(repeatKey_, true);
  const std::uint64_t step = 1000 / static_cast<std::uint64_t>(std::max(1, repeatRate_));
  repeatNext_ = std::max(repeatNext_ + step, now + 1);
}

void WaylandPlatform::KeyboardModifiers(void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t depressed,
                                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
  auto* self = static_cast<WaylandPlatform*>(data);
  self->lastSerial_ = serial;
  self->keys_.UpdateState(depressed, latched, locked, 0, 0, static_cast<std::int32_t>(group));
}

void WaylandPlatform::KeyboardRepeat(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  auto* self = static_cast<WaylandPlatform*>(data);
  self->repeatRate_ = rate;
  self->repeatDelay_ = delay;
  if (rate <= 0) self->StopRepeat();
}

// --- The window -----------------------------------------------------------------

const xdg_surface_listener kXdgSurfaceListener = {[](void* data, xdg_surface*, std::uint32_t serial) {
  static_cast<WaylandWindow*>(data)->OnSurfaceConfigure(serial);
}};

const xdg_toplevel_listener kToplevelListener = {
    [](void* data, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array* states) {
      bool maximized = false, activated = false;
      const auto* s = static_cast<const std::uint32_t*>(states->data);
      for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        if (s[i] == XDG_TOPLEVEL_STATE_MAXIMIZED) maximized = true;
        if (s[i] == XDG_TOPLEVEL_STATE_ACTIVATED) activated = true;
      }
      static_cast<WaylandWindow*>(data)->OnToplevelConfigure(w, h, maximized, activated);
    },
    [](void* data, xdg_toplevel*) { static_cast<WaylandWindow*>(data)->OnClose(); }, nullptr, nullptr};

const zxdg_toplevel_decoration_v1_listener kDecorationListener = {
    [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
      static_cast<WaylandWindow*>(data)->OnDecorationMode(mode);
    }};

const zxdg_exported_v2_listener kExportedListener = {[](void* data, zxdg_exported_v2*, const char* handle) {
  static_cast<WaylandWindow*>(data)->OnExported(handle);
}};

const wl_buffer_listener kBufferListener = {[](void* data, wl_buffer* b) {
  static_cast<WaylandWindow*>(data)->OnBufferReleased(b);
}};

WaylandWindow::WaylandWindow(WaylandPlatform& platform, WindowId id, const WindowParams& p)
    : platform_(platform),
      id_(id),
      kind_(p.kind),
      toplevel_kind_(p.kind == WindowKind::Normal || p.kind == WindowKind::Dialog),
      style_(platform.StyleFor(p.kind)),
      title_(p.title),
      resizable_(p.resizable),
      dark_(p.darkTheme),
      origin_{p.x, p.y},
      clientW_(std::max(1, p.w)),
      clientH_(std::max(1, p.h)) {}

WaylandWindow::~WaylandWindow() {
  // Windows placed in this one lose their place.
  for (auto& [wid, other] : platform_.windows_) {
    if (other == this) continue;
    if (other->parent_ == this) other->OwnerHidden();
    if (other->owner_ == this) other->owner_ = nullptr;
  }
  const bool wasShown = shown_;
  shown_ = false;
  if (wasShown) platform_.WindowHidden(*this);
  DestroySurface();
  for (auto& [hole, bytes] : holes_) munmap(hole, bytes);
  platform_.Forget(*this);
  platform_.MaybeFlush();
}

int WaylandWindow::Scale() const { return platform_.Scale(); }

WaylandWindow* WaylandWindow::Root() {
  if (IsToplevel()) return this;
  return parent_;
}

void WaylandWindow::SetSlot(int slot) {
  slot_ = slot;
  // Its place: the slot's corner, plus its frame.
  const FrameExtents f = Frame();
  origin_ = {slot * kSlotWidth + f.left, f.top};
}

int WaylandWindow::SurfaceW() const {
  const FrameExtents f = Frame();
  const int s = Scale();
  const int w = f.left + clientW_ + f.right;
  return (w + s - 1) / s * s;
}

int WaylandWindow::SurfaceH() const {
  const FrameExtents f = Frame();
  const int s = Scale();
  const int h = f.top + clientH_ + f.bottom;
  return (h + s - 1) / s * s;
}

FrameLook WaylandWindow::Look() const {
  FrameLook l;
  l.scale = Scale();
  l.dark = dark_;
  l.active = IsToplevel() ? active_ : (parent_ && parent_->active_);
  l.resizable = resizable_;
  l.maximized = maximized_;
  l.hot = hot_;
  l.pressed = pressed_;
  return l;
}

void WaylandWindow::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  if (toplevel_) xdg_toplevel_set_title(toplevel_, title_.c_str());
  RedrawFrame();
}

void WaylandWindow::SetDarkTheme(bool on) {
  if (on == dark_) return;
  dark_ = on;
  RedrawFrame();
}

void WaylandWindow::SetOwner(const NativeWindow* owner) {
  owner_ = static_cast<const WaylandWindow*>(owner);
  if (toplevel_) {
    auto* o = const_cast<WaylandWindow*>(owner_);
    xdg_toplevel_set_parent(toplevel_, o && o->Root() ? o->Root()->toplevel_ : nullptr);
  }
}

void WaylandWindow::SetMinClientSize(int w, int h) {
  minW_ = w;
  minH_ = h;
  if (toplevel_) {
    const FrameExtents f = Frame();
    const int s = Scale();
    xdg_toplevel_set_min_size(toplevel_, (w + f.left + f.right + s - 1) / s, (h + f.top + f.bottom + s - 1) / s);
  }
}

void WaylandWindow::SetClientBounds(int x, int y, int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  if (IsToplevel()) {
    // Nobody places a toplevel but the compositor: it keeps its own place,
    // and the library hears so.
    if (x != origin_.X || y != origin_.Y) platform_.Push(EventType::Moved, id_, origin_.X, origin_.Y);
    if (maximized_) return;  // the compositor holds its size
    ResizeClient(w, h);
    return;
  }
  const bool moved = x != origin_.X || y != origin_.Y;
  origin_ = {x, y};
  ResizeClient(w, h);
  if (moved && subsurface_) PlaceSubsurface(false);
}

void WaylandWindow::ResizeClient(int w, int h) {
  if (w == clientW_ && h == clientH_) return;
  clientW_ = w;
  clientH_ = h;
  // The buffers are for the old size; the library paints the new one whole.
  hasFrame_ = false;
  library_ = nullptr;
  pendingDamage_ = TRect();
  for (auto& b : buffers_) {
    if (b && !b->busy) DropBuffer(b);
  }
}

void WaylandWindow::DropBuffer(std::unique_ptr<Buffer>& b) {
  if (!b) return;
  if (front_ == b.get()) front_ = nullptr;
  if (painted_ == b.get()) painted_ = nullptr;
  if (b->lent && b->pixels) {
    void* hole = mmap(b->pixels, b->bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    if (hole != MAP_FAILED) {
      holes_.emplace_back(hole, b->bytes);
      b->pixels = nullptr;
    }
  }
  b.reset();
}

void WaylandWindow::CatchUp(Buffer& b, const Buffer& from) {
  if (&b == &from || b.w != from.w || b.h != from.h) return;
  if (b.fresh) {
    std::memcpy(b.pixels, from.pixels, std::min(b.bytes, from.bytes));
    b.frameStale = from.frameStale;
    b.fresh = false;
  } else {
    const FrameExtents f = Frame();
    const TRect copy = b.stale.Intersect(Bounds(0, 0, clientW_, clientH_));
    for (int y = copy.Top; y < copy.Bottom; ++y) {
      const std::size_t at = static_cast<std::size_t>(y + f.top) * static_cast<std::size_t>(b.stride) +
                             static_cast<std::size_t>(copy.Left + f.left) * 4;
      std::memcpy(reinterpret_cast<std::uint8_t*>(b.pixels) + at, reinterpret_cast<const std::uint8_t*>(from.pixels) + at,
                  static_cast<std::size_t>(copy.Width()) * 4);
    }
  }
  b.stale = TRect();
  b.complete = from.complete;
}

NativeWindow::PaintMemory WaylandWindow::PaintTarget(int w, int h) {
  if (!shown_ || w != clientW_ || h != clientH_) return {};
  Buffer* b = TakeBuffer();
  if (!b) return {};  // both still read: the library paints in its own memory meanwhile
  Buffer* latest = painted_ ? painted_ : front_;
  if (latest && latest != b && latest->complete) CatchUp(*b, *latest);
  b->lent = true;
  PaintMemory m;
  const FrameExtents f = Frame();
  m.pixels = b->pixels + static_cast<std::size_t>(f.top) * static_cast<std::size_t>(b->stride / 4) + f.left;
  m.stride = b->stride;
  m.holdsLastFrame = b->complete && b->stale.IsEmpty();
  return m;
}

void WaylandWindow::Show() {
  if (shown_) return;
  shown_ = true;
  if (IsToplevel()) CreateToplevel();
  else CreatePlaced();
  platform_.MaybeFlush();
}

void WaylandWindow::CreateToplevel() {
  surface_ = wl_compositor_create_surface(platform_.Compositor());
  wl_surface_set_buffer_scale(surface_, Scale());
  xdgSurface_ = xdg_wm_base_get_xdg_surface(platform_.WmBase(), surface_);
  xdg_surface_add_listener(xdgSurface_, &kXdgSurfaceListener, this);
  toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
  xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
  xdg_toplevel_set_title(toplevel_, title_.c_str());
  xdg_toplevel_set_app_id(toplevel_, platform_.AppId().c_str());
  if (owner_) {
    auto* o = const_cast<WaylandWindow*>(owner_)->Root();
    if (o && o->toplevel_) xdg_toplevel_set_parent(toplevel_, o->toplevel_);
  }
  if (platform_.Decorations()) {
    decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(platform_.Decorations(), toplevel_);
    zxdg_toplevel_decoration_v1_add_listener(decoration_, &kDecorationListener, this);
    zxdg_toplevel_decoration_v1_set_mode(decoration_, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  const int s = Scale();
  const FrameExtents f = Frame();
  if (minW_ > 0 || minH_ > 0)
    xdg_toplevel_set_min_size(toplevel_, (minW_ + f.left + f.right + s - 1) / s, (minH_ + f.top + f.bottom + s - 1) / s);
  if (!resizable_) {
    xdg_toplevel_set_min_size(toplevel_, SurfaceW() / s, SurfaceH() / s);
    xdg_toplevel_set_max_size(toplevel_, SurfaceW() / s, SurfaceH() / s);
  }
  if (wantMaximized_) xdg_toplevel_set_maximized(toplevel_);
  if (platform_.Exporter()) {
    exported_ = zxdg_exporter_v2_export_toplevel(platform_.Exporter(), surface_);
    zxdg_exported_v2_add_listener(exported_, &kExportedListener, this);
  }
  configured_ = false;
  // The first commit, with no buffer, asks for the first configure.
  wl_surface_commit(surface_);
  platform_.WindowShown(*this);
}

void WaylandWindow::CreatePlaced() {
  // The toplevel it lives in: its owner's, else (a menu's pull-down) the
  // one whose place holds it, else the one with the keyboard.
  WaylandWindow* parent = owner_ ? const_cast<WaylandWindow*>(owner_)->Root() : nullptr;
  if (!parent) parent = platform_.ToplevelAt(origin_);
  if (!parent) parent = platform_.FocusedToplevel();
  if (!parent) parent = platform_.FirstShownToplevel();
  if (!parent || !parent->surface_) return;  // nowhere to show it: it waits to be shown again
  parent_ = parent;
  surface_ = wl_compositor_create_surface(platform_.Compositor());
  wl_surface_set_buffer_scale(surface_, Scale());
  subsurface_ = wl_subcompositor_get_subsurface(platform_.Subcompositor(), surface_, parent->surface_);
  wl_subsurface_set_desync(subsurface_);
  PlaceSubsurface(true);
  platform_.WindowShown(*this);
}

void WaylandWindow::PlaceSubsurface(bool raise) {
  if (!subsurface_ || !parent_ || !parent_->surface_) return;
  const TPoint p = parent_->SurfaceOrigin(), me = SurfaceOrigin();
  const int s = Scale();
  // NOTE: a subsurface's place and order take effect with its parent's next
  // commit.
  wl_subsurface_set_position(subsurface_, (me.X - p.X) / s, (me.Y - p.Y) / s);
  if (raise) {
    // On top of the windows placed in the same toplevel, a pull-down above
    // every other kind.
    auto& stack = parent_->placed_;
    std::erase(stack, this);
    auto at = stack.end();
    if (kind_ != WindowKind::PullDown)
      at = std::find_if(stack.begin(), stack.end(), [](WaylandWindow* w) { return w->kind_ == WindowKind::PullDown; });
    if (at != stack.end()) wl_subsurface_place_below(subsurface_, (*at)->surface_);
    else wl_subsurface_place_above(subsurface_, stack.empty() ? parent_->surface_ : stack.back()->surface_);
    stack.insert(at, this);
  }
  if (parent_->configured_) wl_surface_commit(parent_->surface_);
}

void WaylandWindow::DestroySurface() {
  if (exported_) zxdg_exported_v2_destroy(exported_);
  exported_ = nullptr;
  handle_.clear();
  if (decoration_) zxdg_toplevel_decoration_v1_destroy(decoration_);
  decoration_ = nullptr;
  if (toplevel_) xdg_toplevel_destroy(toplevel_);
  toplevel_ = nullptr;
  if (xdgSurface_) xdg_surface_destroy(xdgSurface_);
  xdgSurface_ = nullptr;
  if (subsurface_) wl_subsurface_destroy(subsurface_);
  subsurface_ = nullptr;
  if (parent_) std::erase(parent_->placed_, this);
  placed_.clear();
  if (surface_) wl_surface_destroy(surface_);
  surface_ = nullptr;
  parent_ = nullptr;
  configured_ = false;
  front_ = nullptr;
  // A hidden window holds no pixels: the library presents it whole when it
  // is shown again.
  for (auto& b : buffers_) DropBuffer(b);
  hasFrame_ = false;
  library_ = nullptr;
  pendingDamage_ = TRect();
  commitPending_ = false;
  hot_ = pressed_ = drag_ = FramePart::Client;
}

void WaylandWindow::Hide() {
  if (!shown_) return;
  shown_ = false;
  platform_.WindowHidden(*this);
  WaylandWindow* parent = parent_;
  DestroySurface();
  // A subsurface goes at once; its parent commits nothing new for it.
  if (parent && parent->surface_ && (parent->configured_ || parent->subsurface_)) wl_surface_commit(parent->surface_);
  platform_.MaybeFlush();
}

void WaylandWindow::OwnerHidden() {
  // Nothing of it stays on the screen without the window it lives in; the
  // library still counts it shown, and it comes back when shown again.
  if (!subsurface_) return;
  DestroySurface();
  shown_ = false;
}

void WaylandWindow::Raise() {
  if (subsurface_) PlaceSubsurface(true);
}

void WaylandWindow::Focus() { platform_.FocusWindow(*this); }

void WaylandWindow::Maximize() {
  wantMaximized_ = true;
  if (toplevel_) xdg_toplevel_set_maximized(toplevel_);
}

void WaylandWindow::OnToplevelConfigure(int w, int h, bool maximized, bool activated) {
  pendingSize_.reset();
  if (w > 0 && h > 0) pendingSize_ = std::make_pair(w, h);
  pendingMaximized_ = maximized;
  pendingActivated_ = activated;
}

void WaylandWindow::OnSurfaceConfigure(std::uint32_t serial) {
  xdg_surface_ack_configure(xdgSurface_, serial);
  const bool first = !configured_;
  configured_ = true;
  maximized_ = pendingMaximized_;
  if (!maximized_) wantMaximized_ = false;
  const FrameExtents f = Frame();
  const int s = Scale();
  bool resized = false;
  if (pendingSize_) {
    const int cw = std::max(1, pendingSize_->first * s - f.left - f.right);
    const int ch = std::max(1, pendingSize_->second * s - f.top - f.bottom);
    if (cw != clientW_ || ch != clientH_) {
      ResizeClient(cw, ch);
      platform_.Push(EventType::Resized, id_, 0, 0, cw, ch);
      resized = true;
    }
  }
  if (first) platform_.Push(EventType::Moved, id_, origin_.X, origin_.Y);
  if (pendingActivated_ != active_) SetActive(pendingActivated_);
  // A frame the library presented before the compositor said its size goes
  // on the screen now (unless the size changed: the library paints anew).
  if (!resized && hasFrame_) commitPending_ = true;
}

void WaylandWindow::OnDecorationMode(std::uint32_t mode) {
  const FrameStyle style = mode == ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE ? FrameStyle::None : FrameStyle::Window;
  if (style == style_) return;
  // The compositor draws no frame after all (or does): the client area keeps
  // its size, the library paints it anew.
  style_ = style;
  for (auto& b : buffers_) {
    if (b && !b->busy) DropBuffer(b);
  }
  hasFrame_ = false;
  library_ = nullptr;
  platform_.Push(EventType::Resized, id_, 0, 0, clientW_, clientH_);
}

void WaylandWindow::OnClose() { platform_.Push(EventType::CloseRequest, id_); }

void WaylandWindow::OnBufferReleased(wl_buffer* b) {
  for (auto& buf : buffers_) {
    if (buf && buf->buffer == b) buf->busy = false;
  }
  // What waits for it goes out before the loop sleeps again.
}

void WaylandWindow::SetActive(bool on) {
  if (on == active_) return;
  active_ = on;
  RedrawFrame();
  for (auto& [id, other] : platform_.windows_)
    if (other->parent_ == this && other->style_ != FrameStyle::None) other->RedrawFrame();
}

Buffer* WaylandWindow::TakeBuffer() {
  const int w = SurfaceW(), h = SurfaceH();
  // The one not being read, at the right size; made when there is none.
  for (auto& b : buffers_) {
    if (b && !b->busy && (b->w != w || b->h != h)) DropBuffer(b);
  }
  if (painted_ && !painted_->busy && painted_->w == w && painted_->h == h) return painted_;
  if (front_ && !front_->busy && front_->w == w && front_->h == h) return front_;
  for (auto& b : buffers_) {
    if (b && !b->busy && b.get() != front_) return b.get();
  }
  for (auto& b : buffers_) {
    if (b) continue;
    auto fresh = std::make_unique<Buffer>();
    fresh->w = w;
    fresh->h = h;
    fresh->stride = w * 4;
    fresh->bytes = static_cast<std::size_t>(fresh->stride) * static_cast<std::size_t>(h);
    const int fd = SharedMemory(fresh->bytes);
    if (fd < 0) return nullptr;
    void* p = mmap(nullptr, fresh->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    fresh->pixels = static_cast<std::uint32_t*>(p);
    wl_shm_pool* pool = wl_shm_create_pool(platform_.Shm(), fd, static_cast<std::int32_t>(fresh->bytes));
    fresh->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, fresh->stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(fresh->buffer, &kBufferListener, this);
    fresh->stale = Bounds(0, 0, clientW_, clientH_);
    b = std::move(fresh);
    // New memory is made: the old addresses are no longer held.
    for (auto& [hole, bytes] : holes_) munmap(hole, bytes);
    holes_.clear();
    return b.get();
  }
  return nullptr;  // both still read: the next present or the loop's rest brings it up to date
}

void WaylandWindow::Present(const std::uint32_t* pixels, int stride, int w, int h, const TRect& dirty) {
  if (!shown_ || !pixels || w != clientW_ || h != clientH_) return;
  const TRect all = Bounds(0, 0, clientW_, clientH_);
  const TRect d = dirty.IsEmpty() ? all : dirty.Intersect(all);
  if (d.IsEmpty()) return;
  for (auto& b : buffers_) {
    if (!b || b->busy) continue;
    const FrameExtents f = Frame();
    const std::uint32_t* client =
        b->pixels + static_cast<std::size_t>(f.top) * static_cast<std::size_t>(b->stride / 4) + f.left;
    if (client != pixels || stride != b->stride) continue;
    // Painted in place: that buffer is the frame now, the other misses this.
    for (auto& other : buffers_) {
      if (other && other != b) other->stale = other->stale.IsEmpty() ? d : other->stale.Union(d);
    }
    b->stale = TRect();
    b->fresh = false;
    if (d == all) b->complete = true;
    painted_ = b.get();
    library_ = nullptr;
    hasFrame_ = b->complete;
    pendingDamage_ = pendingDamage_.IsEmpty() ? d : pendingDamage_.Union(d);
    commitPending_ = true;
    return;
  }
  painted_ = nullptr;
  // The library's frame stays where it is until the next present: what a
  // buffer still being read misses is copied from it once that buffer is
  // free again.
  library_ = pixels;
  libraryStride_ = stride;
  hasFrame_ = hasFrame_ || d == all;
  for (auto& b : buffers_) {
    if (b) b->stale = b->stale.IsEmpty() ? d : b->stale.Union(d);
  }
  pendingDamage_ = pendingDamage_.IsEmpty() ? d : pendingDamage_.Union(d);
  // On the screen before the loop sleeps: what the library presents in one
  // pass goes in one commit.
  commitPending_ = true;
}

void WaylandWindow::Flush() {
  if (!surface_ || !hasFrame_) return;
  if (toplevel_ && !configured_) return;  // the compositor has not said its size yet
  // What the library painted in place; else a free buffer, brought up to
  // date from the library's own frame, or (the frame's look alone changed)
  // from the buffer on the screen.
  Buffer* b = painted_ ? painted_ : TakeBuffer();
  if (!b || b->busy) return;  // both still read: the loop's next rest, after a release, brings it
  if (b != painted_) {
    const TRect all = Bounds(0, 0, clientW_, clientH_);
    const FrameExtents f = Frame();
    if (library_) {
      const TRect copy = b->stale.Intersect(all);
      for (int y = copy.Top; y < copy.Bottom; ++y) {
        const auto* src = reinterpret_cast<const std::uint8_t*>(library_) +
                          static_cast<std::size_t>(y) * static_cast<std::size_t>(libraryStride_) +
                          static_cast<std::size_t>(copy.Left) * 4;
        auto* dst = reinterpret_cast<std::uint8_t*>(b->pixels) + static_cast<std::size_t>(y + f.top) * b->stride +
                    static_cast<std::size_t>(copy.Left + f.left) * 4;
        std::memcpy(dst, src, static_cast<std::size_t>(copy.Width()) * 4);
      }
      b->stale = TRect();
      b->complete = true;
    } else if (front_ && front_ != b && front_->complete) {
      CatchUp(*b, *front_);
    }
    if (!b->complete || !b->stale.IsEmpty()) return;  // nothing whole to show
  }
  painted_ = nullptr;
  const FrameExtents f = Frame();
  // Damage in the buffer's pixels: what changed, or all of it where the
  // frame was drawn or another buffer was on the screen.
  TRect damage = pendingDamage_.IsEmpty() ? TRect() : pendingDamage_;
  damage = Bounds(damage.Left + f.left, damage.Top + f.top, damage.Width(), damage.Height());
  if (b->frameStale || b->fresh || drawnLook_ != Look() || drawnTitle_ != title_) {
    drawnLook_ = Look();
    drawnTitle_ = title_;
    wayland::DrawFrame(style_, drawnLook_, title_, b->pixels, b->stride, b->w, b->h);
    b->frameStale = false;
    for (auto& other : buffers_)
      if (other && other.get() != b) other->frameStale = true;
    damage = Bounds(0, 0, b->w, b->h);
  }
  // A buffer that takes over from the other holds what it held, but for
  // the damage: the surface's content changed only there.
  b->fresh = false;
  front_ = b;
  pendingDamage_ = TRect();
  if (!damage.IsEmpty()) wl_surface_damage_buffer(surface_, damage.Left, damage.Top, damage.Width(), damage.Height());
  commitPending_ = false;
  if (xdgSurface_) xdg_surface_set_window_geometry(xdgSurface_, 0, 0, b->w / Scale(), b->h / Scale());
  wl_surface_attach(surface_, b->buffer, 0, 0);
  b->busy = true;
  wl_surface_commit(surface_);
  platform_.MaybeFlush();
}

void WaylandWindow::RedrawFrame() {
  if (style_ == FrameStyle::None || !surface_ || !hasFrame_) return;
  // The look changed: the next buffer put on the screen, before the loop
  // sleeps, gets the frame anew.
  commitPending_ = true;
}

bool WaylandWindow::PointerInFrame(int x, int y) {
  const FramePart part = wayland::HitFrame(style_, Look(), SurfaceW(), SurfaceH(), x, y);
  const FramePart hot = part == FramePart::Close || part == FramePart::Maximize ? part : FramePart::Client;
  if (hot != hot_) {
    hot_ = hot;
    RedrawFrame();
  }
  return part != FramePart::Client;
}

void WaylandWindow::PointerLeftFrame() {
  if (hot_ == FramePart::Client && pressed_ == FramePart::Client) return;
  hot_ = pressed_ = FramePart::Client;
  RedrawFrame();
}

bool WaylandWindow::ButtonInFrame(int x, int y, bool down, std::uint32_t serial) {
  const FramePart part = wayland::HitFrame(style_, Look(), SurfaceW(), SurfaceH(), x, y);
  if (!down) {
    const FramePart was = pressed_;
    pressed_ = FramePart::Client;
    if (drag_ != FramePart::Client) {
      drag_ = FramePart::Client;
      return true;
    }
    if (was == FramePart::Client) return part != FramePart::Client;
    RedrawFrame();
    if (was == part && part == FramePart::Close) OnClose();
    if (was == part && part == FramePart::Maximize && toplevel_) {
      if (maximized_) xdg_toplevel_unset_maximized(toplevel_);
      else xdg_toplevel_set_maximized(toplevel_);
    }
    return true;
  }
  switch (part) {
    case FramePart::Client: return false;
    case FramePart::Close:
    case FramePart::Maximize:
      pressed_ = part;
      RedrawFrame();
      return true;
    default: break;
  }
  if (toplevel_) {
    // The compositor moves and sizes a toplevel itself.
    if (part == FramePart::Caption) {
      xdg_toplevel_move(toplevel_, platform_.Seat(), serial);
    } else {
      static const std::pair<FramePart, xdg_toplevel_resize_edge> kEdges[] = {
          {FramePart::Left, XDG_TOPLEVEL_RESIZE_EDGE_LEFT},
          {FramePart::Right, XDG_TOPLEVEL_RESIZE_EDGE_RIGHT},
          {FramePart::Top, XDG_TOPLEVEL_RESIZE_EDGE_TOP},
          {FramePart::Bottom, XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM},
          {FramePart::TopLeft, XDG_TOPLEVEL_RESIZE_EDGE_TOP_LEFT},
          {FramePart::TopRight, XDG_TOPLEVEL_RESIZE_EDGE_TOP_RIGHT},
          {FramePart::BottomLeft, XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_LEFT},
          {FramePart::BottomRight, XDG_TOPLEVEL_RESIZE_EDGE_BOTTOM_RIGHT}};
      for (auto& [p, edge] : kEdges)
        if (p == part) xdg_toplevel_resize(toplevel_, platform_.Seat(), serial, edge);
    }
    return true;
  }
  // A placed window is moved and sized by the program, within its owner.
  drag_ = part;
  dragFrom_ = {x, y};
  const FrameExtents f = Frame();
  dragBounds_ = Bounds(origin_.X - f.left, origin_.Y - f.top, SurfaceW(), SurfaceH());
  return true;
}

void WaylandWindow::DragTo(int x, int y) {
  // The surface moves under the pointer while it is dragged: where the
  // pointer is, in the library's coordinates, is what counts.
  const TPoint o = SurfaceOrigin();
  const TPoint at{o.X + x, o.Y + y};
  const TPoint from{dragBounds_.Left + dragFrom_.X, dragBounds_.Top + dragFrom_.Y};
  const int dx = at.X - from.X, dy = at.Y - from.Y;
  const FrameExtents f = Frame();
  TRect r = dragBounds_;
  auto has = [&](std::initializer_list<FramePart> parts) {
    return std::find(parts.begin(), parts.end(), drag_) != parts.end();
  };
  if (drag_ == FramePart::Caption) {
    r = Bounds(r.Left + dx, r.Top + dy, r.Width(), r.Height());
  } else {
    const int minW = f.left + f.right + std::max(minW_, 16 * Scale()), minH = f.top + f.bottom + std::max(minH_, 8 * Scale());
    if (has({FramePart::Left, FramePart::TopLeft, FramePart::BottomLeft})) r.Left = std::min(r.Left + dx, r.Right - minW);
    if (has({FramePart::Right, FramePart::TopRight, FramePart::BottomRight})) r.Right = std::max(r.Right + dx, r.Left + minW);
    if (has({FramePart::Top, FramePart::TopLeft, FramePart::TopRight})) r.Top = std::min(r.Top + dy, r.Bottom - minH);
    if (has({FramePart::Bottom, FramePart::BottomLeft, FramePart::BottomRight})) r.Bottom = std::max(r.Bottom + dy, r.Top + minH);
  }
  const TPoint client{r.Left + f.left, r.Top + f.top};
  const int cw = r.Width() - f.left - f.right, ch = r.Height() - f.top - f.bottom;
  if (client.X != origin_.X || client.Y != origin_.Y) {
    origin_ = client;
    PlaceSubsurface(false);
    platform_.Push(EventType::Moved, id_, origin_.X, origin_.Y);
  }
  if (cw != clientW_ || ch != clientH_) {
    ResizeClient(cw, ch);
    platform_.Push(EventType::Resized, id_, 0, 0, cw, ch);
  }
}

}  // namespace

std::unique_ptr<Platform> CreateWaylandPlatform() { return std::make_unique<WaylandPlatform>(); }

}  // namespace platform
