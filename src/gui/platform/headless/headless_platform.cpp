/*
 * Implements the in-memory desktop. Each HeadlessWindow keeps its geometry and its presented
 * client image, and reports show, hide, raise, focus and destruction back to its HeadlessPlatform.
 * The platform keeps the window list, the z-order of shown windows, the focus, the pointer grab
 * and one FIFO queue of events addressed by window id, which the program drains with PollEvent.
 * Test input only appends to that queue, and WaitEvent never sleeps: it moves the clock to a
 * deadline or counts an idle block. Windows and desktop hold raw pointers to each other, and
 * whichever goes first detaches the other through desktop_.
 */
#include "gui/platform/headless/headless_platform.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

// Pull-downs float above everything, stay-on-top windows above ordinary ones.
int Layer(const HeadlessWindow* w) {
  // Layer 2 for pull-downs, 1 for stay-on-top, 0 otherwise; InsertOnTop never places a window
  // above one of a higher layer.
  if (w->Kind() == WindowKind::PullDown) return 2;
  return w->IsStayOnTop() ? 1 : 0;
}

// Pull-downs never take the focus: not by a click, not by Focus, not as the fallback after a
// focused window leaves.
bool CanTakeFocus(const HeadlessWindow* w) { return w->Kind() != WindowKind::PullDown; }

bool InClientArea(const HeadlessWindow* w, TPoint p) { return w->ClientBounds().Contains(p); }

unsigned ButtonBit(int button) {
  // Buttons 1 to 31 map to bits 0 to 30 of buttonsHeld_, so the shift stays inside an unsigned;
  // button 3 gives 4.
  if (button < 1 || button > 31) throw std::invalid_argument("no such pointer button");
  return 1u << (button - 1);
}

// The character a key types on a plain US layout, or nothing.
std::string TypedText(int key, unsigned mods) {
  // Ctrl or Alt suppresses typed text, so PressKey then queues only down and up.
  if (mods & (kModCtrl | kModAlt)) return {};
  const bool shift = (mods & kModShift) != 0;
  // Letter keys are uppercase codes; without Shift 'Q' types "q", with Shift it types "Q".
  if (key >= 'A' && key <= 'Z') return std::string(1, static_cast<char>(shift ? key : key - 'A' + 'a'));
  if (key >= '0' && key <= '9') {
    static constexpr char kShifted[] = ")!@#$%^&*(";
    // A shifted digit indexes the table by its value: Shift with '1' picks kShifted[1].
    return std::string(1, shift ? kShifted[key - '0'] : static_cast<char>(key));
  }
  if (key == kSpace) return " ";
  return {};
}

}  // namespace

// --- HeadlessWindow ----------------------------------------------------------

HeadlessWindow::HeadlessWindow(HeadlessPlatform* desktop, WindowId id, const WindowParams& params)
    : desktop_(desktop),
      id_(id),
      kind_(params.kind),
      stayOnTop_(params.stayOnTop),
      resizable_(params.resizable),
      title_(params.title),
      x_(params.x),
      y_(params.y) {
  dark_ = params.darkTheme;
  // w_ and h_ start at 0, so this first ApplySize always allocates; negative sizes become 0.
  ApplySize(std::max(0, params.w), std::max(0, params.h));
}

HeadlessWindow::~HeadlessWindow() {
  // desktop_ is null once the desktop has been destroyed or the window was destroyed externally,
  // so nothing calls back into a gone desktop.
  if (desktop_) desktop_->OnDestroy(this);
}

FrameExtents HeadlessWindow::Frame() const { return HeadlessPlatform::FrameFor(kind_); }

TRect HeadlessWindow::OuterBounds() const {
  const FrameExtents f = Frame();
  // Example: a Normal window (frame 4, 23, 4, 4) with client (100, 50) sized 200 by 100 gets the
  // outer rectangle 96, 27 to 304, 154.
  return Rect(x_ - f.left, y_ - f.top, x_ + w_ + f.right, y_ + h_ + f.bottom);
}

void HeadlessWindow::ApplySize(int w, int h) {
  // An unchanged size keeps image_ untouched, so what was presented survives a move.
  if (w == w_ && h == h_) return;
  // The new image starts zeroed, and the overlap keeps its pixels with the old row length w_ and
  // the new w: going from 4 by 3 to 2 by 5 keeps 2 columns of the 3 rows, and rows 3 and 4 are
  // zero.
  std::vector<std::uint32_t> image(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  const int keepW = std::min(w, w_);
  const int keepH = std::min(h, h_);
  for (int row = 0; row < keepH; ++row) {
    std::copy_n(image_.begin() + static_cast<std::ptrdiff_t>(row) * w_, keepW,
                image.begin() + static_cast<std::ptrdiff_t>(row) * w);
  }
  image_ = std::move(image);
  w_ = w;
  h_ = h;
}

void HeadlessWindow::SetClientBounds(int x, int y, int w, int h) {
  // Like a real desktop, the minimum size holds against the program too.
  w = std::max({w, minW_, 0});
  h = std::max({h, minH_, 0});
  // Only a change of size ends the maximized state; moving alone keeps it.
  if (w != w_ || h != h_) maximized_ = false;
  x_ = x;
  y_ = y;
  ApplySize(w, h);
}

void HeadlessWindow::SetMinClientSize(int w, int h) {
  minW_ = std::max(0, w);
  minH_ = std::max(0, h);
  // A larger minimum grows the current client size at once, without a Resized event.
  ApplySize(std::max(w_, minW_), std::max(h_, minH_));
}

void HeadlessWindow::SetIcon(const std::uint32_t* pixels, int w, int h) {
  // Only the icon's size is recorded, not its pixels; a null image or a non-positive size clears
  // it.
  const bool present = pixels != nullptr && w > 0 && h > 0;
  iconW_ = present ? w : 0;
  iconH_ = present ? h : 0;
}

void HeadlessWindow::SetStayOnTop(bool on) {
  if (on == stayOnTop_) return;
  stayOnTop_ = on;
  // A new layer re-sorts a shown window; a hidden one takes its layer when shown.
  if (shown_ && desktop_) desktop_->OnRaise(this);
}

void HeadlessWindow::Show() {
  // A window destroyed by another client can never be shown again.
  if (shown_ || gone_) return;
  shown_ = true;
  if (desktop_) desktop_->OnShow(this);
}

void HeadlessWindow::Hide() {
  if (!shown_) return;
  shown_ = false;
  if (desktop_) desktop_->OnHide(this);
}

void HeadlessWindow::Raise() {
  if (shown_ && desktop_) desktop_->OnRaise(this);
}

void HeadlessWindow::Focus() {
  if (shown_ && desktop_) desktop_->OnFocus(this);
}

void HeadlessWindow::Maximize() {
  if (!desktop_) return;
  const TRect area = desktop_->WorkArea();
  const FrameExtents f = Frame();
  x_ = area.Left + f.left;
  y_ = area.Top + f.top;
  // The client area is the work area less the frame, so the outer bounds fill the work area; no
  // event is queued and the window need not be shown.
  ApplySize(std::max(0, area.Width() - f.left - f.right), std::max(0, area.Height() - f.top - f.bottom));
  maximized_ = true;
}

void HeadlessWindow::Present(const std::uint32_t* pixels, int stride, int w, int h, const TRect& dirty) {
  if (!pixels) return;
  // The caller painted into the lent spare, so swapping makes it the presented image with no copy,
  // and spare_ now holds the old one.
  if (!spare_.empty() && pixels == spare_.data()) {
    // Painted in the second image: it is the presented one now.
    if (dirty.Intersect(Bounds(0, 0, w_, h_)).IsEmpty()) return;
    ++presents_;
    std::swap(image_, spare_);
    return;
  }
  // The dirty rectangle is clipped to both the source and the window size; stride is in bytes and
  // each pixel is 4 bytes.
  const TRect r = dirty.Intersect(Bounds(0, 0, w, h)).Intersect(Bounds(0, 0, w_, h_));
  if (r.IsEmpty()) return;
  ++presents_;
  const auto* base = reinterpret_cast<const unsigned char*>(pixels);
  for (int row = r.Top; row < r.Bottom; ++row) {
    const unsigned char* src = base + static_cast<std::ptrdiff_t>(row) * stride +
                               static_cast<std::ptrdiff_t>(r.Left) * 4;
    std::memcpy(&image_[static_cast<std::size_t>(row) * w_ + r.Left], src,
                static_cast<std::size_t>(r.Width()) * 4);
  }
}

NativeWindow::PaintMemory HeadlessWindow::PaintTarget(int w, int h) {
  // Memory is lent only for exactly the current client size; an empty PaintMemory tells the caller
  // to paint elsewhere and Present.
  if (!desktop_ || !desktop_->LendsPaintMemory() || gone_ || w != w_ || h != h_ || image_.empty()) return {};
  if (desktop_->MovesPaintMemory()) {
    // The spare starts as a copy of the presented image, so pixels left unpainted keep their
    // presented values.
    spare_ = image_;
    return {spare_.data(), w_ * 4, true};
  }
  return {image_.data(), w_ * 4};
}

int HeadlessWindow::BandRows(int width) const {
  (void)width;
  // The width does not matter here; the row count is the desktop's setting, 0 once detached or
  // gone.
  return desktop_ && !gone_ ? desktop_->BandRowsLent() : 0;
}

NativeWindow::PaintMemory HeadlessWindow::PaintBand(const TRect& band) {
  if (BandRows(band.Width()) <= 0 || band.IsEmpty()) return {};
  // The band is refilled on every call with a fixed value, so a pixel left unpainted shows in the
  // result.
  band_.assign(static_cast<std::size_t>(band.Width()) * band.Height(), 0xFFDE00AD);
  return {band_.data(), band.Width() * 4};
}

void HeadlessWindow::PresentBand(const TRect& band) {
  // Only a band the size of the one last lent is accepted, and clearing band_ afterwards makes a
  // repeated PresentBand do nothing.
  if (band_.size() != static_cast<std::size_t>(band.Width()) * band.Height()) return;
  const TRect r = band.Intersect(Bounds(0, 0, w_, h_));
  if (r.IsEmpty()) return;
  ++presents_;
  for (int row = r.Top; row < r.Bottom; ++row) {
    std::memcpy(&image_[static_cast<std::size_t>(row) * w_ + r.Left],
                &band_[static_cast<std::size_t>(row - band.Top) * band.Width() + (r.Left - band.Left)],
                static_cast<std::size_t>(r.Width()) * 4);
  }
  band_.clear();
}

TColor HeadlessWindow::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) throw std::out_of_range("pixel outside the client area");
  const std::uint32_t v = image_[static_cast<std::size_t>(y) * w_ + x];
  // Stored pixels are 0xAARRGGBB; the red, green and blue bytes are taken out and passed to
  // RGBColor.
  return RGBColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool HeadlessWindow::SavePNG(const std::string& path) const {
  if (w_ <= 0 || h_ <= 0) return false;
  // cairo may pad its rows beyond w_ * 4 bytes, so each row is copied separately into its stride.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w_);
  std::vector<unsigned char> data(static_cast<std::size_t>(stride) * h_);
  for (int row = 0; row < h_; ++row) {
    std::memcpy(&data[static_cast<std::size_t>(row) * stride], &image_[static_cast<std::size_t>(row) * w_],
                static_cast<std::size_t>(w_) * 4);
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_RGB24, w_, h_, stride);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                  cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  // The surface borrows data, which is destroyed only after the surface.
  cairo_surface_destroy(surface);
  return ok;
}

// --- HeadlessPlatform --------------------------------------------------------

HeadlessPlatform::HeadlessPlatform() = default;

HeadlessPlatform::~HeadlessPlatform() {
  // Windows may outlive the desktop in a test's teardown; they must not call back.
  for (HeadlessWindow* w : windows_) w->desktop_ = nullptr;
}

FrameExtents HeadlessPlatform::FrameFor(WindowKind kind) {
  switch (kind) {
    case WindowKind::Normal: return kNormalFrame;
    case WindowKind::Tool: return kToolFrame;
    case WindowKind::Dialog: return kDialogFrame;
    case WindowKind::PullDown: return kPullDownFrame;
  }
  // Reached only for a value outside the enumeration.
  return kNormalFrame;
}

std::unique_ptr<NativeWindow> HeadlessPlatform::CreateWindow(const WindowParams& params) {
  // Ids start at 1 and are never reused, so 0 in an event means no window. The caller owns the
  // window; the desktop keeps only a pointer, and the window stays hidden until Show.
  std::unique_ptr<HeadlessWindow> w(new HeadlessWindow(this, nextId_++, params));
  windows_.push_back(w.get());
  return w;
}

bool HeadlessPlatform::PollEvent(Event& ev) {
  if (queue_.empty()) return false;
  ev = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

void HeadlessPlatform::WaitEvent(std::optional<std::uint64_t> deadlineMs) {
  if (!queue_.empty()) return;
  if (deadlineMs) {
    // Waiting for the next timer is the only way time passes on its own.
    clock_ = std::max(clock_, *deadlineMs);
    return;
  }
  ++idleBlocks_;
  if (OnWouldBlock) OnWouldBlock();
}

bool HeadlessPlatform::AcquireTimer() {
  // With a limit of 2 a third AcquireTimer fails until one is released; kUnlimitedTimers (-1)
  // skips the check.
  if (timerLimit_ >= 0 && timersHeld_ >= timerLimit_) return false;
  ++timersHeld_;
  return true;
}

void HeadlessPlatform::ReleaseTimer() {
  if (timersHeld_ > 0) --timersHeld_;
}

void HeadlessPlatform::SetScreenSize(int w, int h) {
  screen_ = {w, h};
  // Example: 800 by 600 gives the work area 0, 0 to 800, 570 unless SetWorkArea was called.
  if (!workAreaSet_) workArea_ = Rect(0, 0, w, std::max(0, h - kTaskBarHeight));
}

void HeadlessPlatform::Push(EventType type, WindowId window) {
  Event ev;
  ev.type = type;
  ev.window = window;
  queue_.push_back(std::move(ev));
}

// --- z-order and focus ---

void HeadlessPlatform::InsertOnTop(HeadlessWindow* w) {
  // Erasing first makes a raise move the window instead of adding it twice.
  std::erase(zorder_, w);
  const int layer = Layer(w);
  auto pos = zorder_.begin();
  for (auto it = zorder_.begin(); it != zorder_.end(); ++it) {
    // The window goes after the last one whose layer is not above its own: inserting an ordinary C
    // into [ordinary A, stay-on-top B] gives [A, C, B].
    if (Layer(*it) <= layer) pos = it + 1;
  }
  zorder_.insert(pos, w);
}

void HeadlessPlatform::OnShow(HeadlessWindow* w) { InsertOnTop(w); }

void HeadlessPlatform::OnRaise(HeadlessWindow* w) { InsertOnTop(w); }

void HeadlessPlatform::OnHide(HeadlessWindow* w) {
  std::erase(zorder_, w);
  if (grab_ == w) grab_ = nullptr;
  if (focused_ == w) {
    // FocusOut is queued before FocusTopmostRemaining queues the next window's FocusIn.
    Push(EventType::FocusOut, w->Id());
    focused_ = nullptr;
    FocusTopmostRemaining();
  }
}

void HeadlessPlatform::OnFocus(HeadlessWindow* w) {
  if (CanTakeFocus(w)) SetFocus(w);
}

void HeadlessPlatform::OnDestroy(HeadlessWindow* w) {
  std::erase(windows_, w);
  std::erase(zorder_, w);
  // A destroyed window hears nothing more, not even what was already queued.
  std::erase_if(queue_, [id = w->Id()](const Event& ev) { return ev.window == id; });
  if (grab_ == w) grab_ = nullptr;
  if (focused_ == w) {
    focused_ = nullptr;
    FocusTopmostRemaining();
  }
}

void HeadlessPlatform::SetFocus(HeadlessWindow* w) {
  // Focusing the focused window again queues nothing.
  if (focused_ == w) return;
  if (focused_) Push(EventType::FocusOut, focused_->Id());
  focused_ = w;
  Push(EventType::FocusIn, w->Id());
}

void HeadlessPlatform::FocusTopmostRemaining() {
  // Walks from the top; when no window can take the focus, none is focused.
  for (auto it = zorder_.rbegin(); it != zorder_.rend(); ++it) {
    if (CanTakeFocus(*it)) {
      SetFocus(*it);
      return;
    }
  }
}

// --- queries ---

HeadlessWindow* HeadlessPlatform::FindWindow(WindowId id) const {
  for (HeadlessWindow* w : windows_) {
    if (w->Id() == id) return w;
  }
  return nullptr;
}

HeadlessWindow* HeadlessPlatform::RequireWindow(WindowId id) const {
  HeadlessWindow* w = FindWindow(id);
  if (!w) throw std::invalid_argument("no window with id " + std::to_string(id));
  return w;
}

HeadlessWindow* HeadlessPlatform::FindWindowByTitle(const std::string& title) const {
  for (auto it = zorder_.rbegin(); it != zorder_.rend(); ++it) {
    // Shown windows are searched first, top down, so a visible window wins over a hidden one with
    // the same title.
    if ((*it)->Title() == title) return *it;
  }
  for (HeadlessWindow* w : windows_) {
    if (w->Title() == title) return w;
  }
  return nullptr;
}

HeadlessWindow* HeadlessPlatform::WindowAt(int x, int y) const {
  for (auto it = zorder_.rbegin(); it != zorder_.rend(); ++it) {
    // Outer bounds are tested, so a point on a frame finds the window.
    if ((*it)->OuterBounds().Contains({x, y})) return *it;
  }
  return nullptr;
}

HeadlessWindow* HeadlessPlatform::PointerTarget() const {
  // NOTE: a press that no window took (desktop, frame) grabs for nobody.
  if (buttonsHeld_ != 0) return grab_;
  return WindowAt(cursor_.X, cursor_.Y);
}

HeadlessWindow* HeadlessPlatform::ButtonTarget() const {
  if (buttonsHeld_ != 0) return grab_;
  HeadlessWindow* under = WindowAt(cursor_.X, cursor_.Y);
  // A point on the frame gives no target, unlike PointerTarget.
  return under && InClientArea(under, cursor_) ? under : nullptr;
}

// --- input ---

void HeadlessPlatform::MovePointer(int x, int y) {
  cursor_ = {x, y};
  const HeadlessWindow* target = PointerTarget();
  Event ev;
  ev.type = EventType::PointerMove;
  // Over the bare desktop the event is still queued, with window 0.
  ev.window = target ? target->Id() : 0;
  ev.x = x;
  ev.y = y;
  queue_.push_back(std::move(ev));
}

void HeadlessPlatform::PressButton(int button) {
  const unsigned bit = ButtonBit(button);
  // Only the first button down chooses the grab; later presses go to the grab.
  if (buttonsHeld_ == 0) {
    HeadlessWindow* under = WindowAt(cursor_.X, cursor_.Y);
    if (under && CanTakeFocus(under)) {
      // Click to focus: the desktop raises and activates the window first.
      InsertOnTop(under);
      SetFocus(under);
    }
    grab_ = ButtonTarget();
  }
  HeadlessWindow* target = ButtonTarget();
  // The bit is set even without a target, so the matching release still clears the grab.
  buttonsHeld_ |= bit;
  if (!target) return;
  Event ev;
  ev.type = EventType::ButtonDown;
  ev.window = target->Id();
  ev.x = cursor_.X;
  ev.y = cursor_.Y;
  ev.button = button;
  queue_.push_back(std::move(ev));
}

void HeadlessPlatform::ReleaseButton(int button) {
  const unsigned bit = ButtonBit(button);
  if (!(buttonsHeld_ & bit)) return;  // a button that is up cannot come up again
  // The target is taken before the bit is cleared, so the last release still reaches the grabbing
  // window.
  HeadlessWindow* target = ButtonTarget();
  buttonsHeld_ &= ~bit;
  if (buttonsHeld_ == 0) grab_ = nullptr;
  if (!target) return;
  Event ev;
  ev.type = EventType::ButtonUp;
  ev.window = target->Id();
  ev.x = cursor_.X;
  ev.y = cursor_.Y;
  ev.button = button;
  queue_.push_back(std::move(ev));
}

void HeadlessPlatform::Click(int x, int y, int button) {
  MovePointer(x, y);
  PressButton(button);
  ReleaseButton(button);
}

void HeadlessPlatform::Wheel(int delta) {
  // While a button is held the wheel goes to the grab, not to the window under the cursor.
  HeadlessWindow* target = ButtonTarget();
  if (!target) return;
  Event ev;
  ev.type = EventType::Wheel;
  ev.window = target->Id();
  ev.x = cursor_.X;
  ev.y = cursor_.Y;
  ev.delta = delta;
  queue_.push_back(std::move(ev));
}

void HeadlessPlatform::KeyDown(int key, unsigned mods) {
  if (!focused_) return;
  Event ev;
  ev.type = EventType::KeyDown;
  ev.window = focused_->Id();
  ev.key = key;
  ev.mods = mods;
  queue_.push_back(std::move(ev));
}

void HeadlessPlatform::KeyUp(int key, unsigned mods) {
  if (!focused_) return;
  Event ev;
  ev.type = EventType::KeyUp;
  ev.window = focused_->Id();
  ev.key = key;
  ev.mods = mods;
  queue_.push_back(std::move(ev));
}

void HeadlessPlatform::Type(const std::string& text) {
  // Empty text queues nothing, so a key with no typed character gives only KeyDown and KeyUp.
  if (!focused_ || text.empty()) return;
  Event ev;
  ev.type = EventType::Text;
  ev.window = focused_->Id();
  ev.text = text;
  queue_.push_back(std::move(ev));
}

void HeadlessPlatform::PressKey(int key, unsigned mods) {
  // The order a real desktop reports: the key goes down, types, comes up.
  KeyDown(key, mods);
  Type(TypedText(key, mods));
  KeyUp(key, mods);
}

// Only queues the request; the window stays until the program acts on it.
void HeadlessPlatform::RequestClose(WindowId id) { Push(EventType::CloseRequest, RequireWindow(id)->Id()); }

void HeadlessPlatform::DestroyWindowExternally(WindowId id) {
  HeadlessWindow* w = RequireWindow(id);
  const bool hadFocus = focused_ == w;
  // Clearing the focus before OnDestroy keeps OnDestroy from refocusing, so the new FocusIn
  // follows Destroyed.
  if (hadFocus) focused_ = nullptr;
  OnDestroy(w);
  // Detached and marked gone, the window neither calls back from its destructor nor shows again
  // nor lends paint memory.
  w->desktop_ = nullptr;
  w->shown_ = false;
  w->gone_ = true;
  // The window's end comes first; the focus then falls to what remains.
  Push(EventType::Destroyed, id);
  if (hadFocus) FocusTopmostRemaining();
}

void HeadlessPlatform::UserMoveWindow(WindowId id, int x, int y) {
  HeadlessWindow* w = RequireWindow(id);
  if (w->Kind() == WindowKind::PullDown) return;  // no caption to drag
  // An unchanged position queues nothing; moving does not end the maximized state.
  if (w->x_ == x && w->y_ == y) return;
  w->x_ = x;
  w->y_ = y;
  Event ev;
  ev.type = EventType::Moved;
  ev.window = id;
  ev.x = x;
  ev.y = y;
  queue_.push_back(std::move(ev));
}

void HeadlessPlatform::UserResizeWindow(WindowId id, int w, int h) {
  HeadlessWindow* win = RequireWindow(id);
  if (win->Kind() == WindowKind::PullDown || !win->IsResizable()) return;
  // The size is raised to the minimum: with a minimum width of 200 a request for 150 gives 200,
  // and no event if the width is already 200.
  w = std::max({w, win->minW_, 0});
  h = std::max({h, win->minH_, 0});
  if (w == win->w_ && h == win->h_) return;
  win->ApplySize(w, h);
  win->maximized_ = false;
  Event ev;
  ev.type = EventType::Resized;
  ev.window = id;
  ev.w = w;
  ev.h = h;
  queue_.push_back(std::move(ev));
}

}  // namespace platform
