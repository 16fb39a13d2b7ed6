#pragma once
// A desktop in memory for tests: a virtual screen, windows that keep what was
// presented to them, a clock that moves only when told to, and input that a
// test injects. Nothing here depends on the machine, so a test gives the same
// result everywhere.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/platform/platform.h"

namespace platform {

class HeadlessPlatform;

class HeadlessWindow : public NativeWindow {
 public:
  ~HeadlessWindow() override;
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  // NativeWindow
  WindowId Id() const override { return id_; }
  void SetTitle(const std::string& title) override { title_ = title; }
  void SetClientBounds(int x, int y, int w, int h) override;
  TRect ClientBounds() const override { return Bounds(x_, y_, w_, h_); }
  FrameExtents Frame() const override;
  void SetMinClientSize(int w, int h) override;
  void SetIcon(const std::uint32_t* pixels, int w, int h) override;
  void SetStayOnTop(bool on) override;
  void SetOwner(const NativeWindow* owner) override { owner_ = owner ? owner->Id() : 0; }
  void SetModal(bool on) override { modal_ = on; }
  void SetDarkTheme(bool on) override { dark_ = on; }
  bool IsDarkTheme() const { return dark_; }
  void Show() override;
  void Hide() override;
  bool IsShown() const override { return shown_; }
  void Raise() override;
  void Focus() override;
  void Maximize() override;
  bool IsMaximized() const override { return maximized_; }
  void Present(const std::uint32_t* pixels, int stride, int w, int h, const TRect& dirty) override;
  // The presented image itself, when the desktop lends it (LendPaintMemory).
  PaintMemory PaintTarget(int w, int h) override;
  // Bands of rows, when the desktop paints in bands (PaintInBands).
  int BandRows(int width) const override;
  PaintMemory PaintBand(const TRect& band) override;
  void PresentBand(const TRect& band) override;

  // Queries for tests.
  const std::string& Title() const { return title_; }
  WindowKind Kind() const { return kind_; }
  bool IsStayOnTop() const { return stayOnTop_; }
  bool IsResizable() const { return resizable_; }
  // The window this one belongs to (0: none), and whether it blocks it.
  WindowId Owner() const { return owner_; }
  bool IsModal() const { return modal_; }
  // Client area plus frame, in screen coordinates.
  TRect OuterBounds() const;
  TPoint MinClientSize() const { return {minW_, minH_}; }
  bool HasIcon() const { return iconW_ > 0 && iconH_ > 0; }
  TPoint IconSize() const { return {iconW_, iconH_}; }
  // The presented colour at a client point, as the library's 0x00BBGGRR.
  // Throws std::out_of_range outside the client area.
  TColor Pixel(int x, int y) const;
  // Writes the presented client image; false when cairo could not write it.
  bool SavePNG(const std::string& path) const;
  // How many times pixels were presented to the window.
  int Presents() const { return presents_; }

 private:
  friend class HeadlessPlatform;
  HeadlessWindow(HeadlessPlatform* desktop, WindowId id, const WindowParams& params);
  // Sets the size without any event; keeps the top-left of the image.
  void ApplySize(int w, int h);

  std::vector<std::uint32_t> band_;  // the band lent last
  std::vector<std::uint32_t> spare_;  // the second image, when memory moves
  HeadlessPlatform* desktop_;  // null once the desktop has gone
  WindowId id_;
  WindowKind kind_;
  bool stayOnTop_;
  bool resizable_;
  WindowId owner_ = 0;
  bool modal_ = false;
  bool dark_ = false;
  int presents_ = 0;
  std::string title_;
  int x_, y_, w_ = 0, h_ = 0;
  int minW_ = 0, minH_ = 0;
  int iconW_ = 0, iconH_ = 0;
  bool shown_ = false;
  bool gone_ = false;  // destroyed by another client
  bool maximized_ = false;
  // The presented image, w_ * h_ pixels in cairo's native 0xAARRGGBB.
  std::vector<std::uint32_t> image_;
};

class HeadlessPlatform : public Platform {
 public:
  // The frame each kind of window gets: border, and caption bar on top.
  static constexpr FrameExtents kNormalFrame{4, 23, 4, 4};
  static constexpr FrameExtents kToolFrame{3, 18, 3, 3};
  static constexpr FrameExtents kDialogFrame{3, 22, 3, 3};
  static constexpr FrameExtents kPullDownFrame{0, 0, 0, 0};
  static constexpr int kTaskBarHeight = 30;
  static constexpr int kUnlimitedTimers = -1;

  HeadlessPlatform();
  ~HeadlessPlatform() override;
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  static FrameExtents FrameFor(WindowKind kind);

  // Platform
  std::unique_ptr<NativeWindow> CreateWindow(const WindowParams& params) override;
  bool PollEvent(Event& ev) override;
  void WaitEvent(std::optional<std::uint64_t> deadlineMs) override;
  TPoint CursorPos() override { return cursor_; }
  TPoint ScreenSize() override { return screen_; }
  TRect WorkArea() override { return workArea_; }
  int PixelsPerInch() override { return ppi_; }
  FrameExtents ExpectedFrame(WindowKind kind) override { return FrameFor(kind); }
  std::uint64_t NowMs() override { return clock_; }
  bool AcquireTimer() override;
  void ReleaseTimer() override;
  void Beep() override { ++beeps_; }

  // The virtual screen. Until a work area is set, it follows the screen size:
  // the whole screen minus the task bar at the bottom.
  void SetScreenSize(int w, int h);
  void SetWorkArea(const TRect& r) {
    workArea_ = r;
    workAreaSet_ = true;
  }
  void SetPixelsPerInch(int ppi) { ppi_ = ppi; }
  // Whether windows lend their presented image for painting in place, as a
  // desktop with shared window memory does; off unless a test turns it on.
  void LendPaintMemory(bool on) { lendMemory_ = on; }
  bool LendsPaintMemory() const { return lendMemory_ || moveMemory_; }
  // Whether that memory is a second image each time, with the presented one
  // copied in, which becomes the presented one when it is presented: as a
  // desktop lends the buffer it does not read while it reads the other.
  void MovePaintMemory(bool on) { moveMemory_ = on; }
  bool MovesPaintMemory() const { return moveMemory_; }
  // Whether windows keep no pixels and lend memory for a band of so many
  // rows at a time (0: off, the default), as a desktop that holds what is
  // on the screen does. The band's memory comes filled with noise, so that a
  // pixel left unpainted shows.
  void PaintInBands(int rows) { bandRows_ = rows; }
  int BandRowsLent() const { return bandRows_; }

  // The clock.
  void AdvanceClock(std::uint64_t ms) { clock_ += ms; }
  // How often the loop waited with nothing queued and no deadline: a real
  // desktop would have put the program to sleep there.
  int IdleBlocks() const { return idleBlocks_; }
  // Called each time the program would sleep with nothing to wake it: a test
  // can tell a modal window that waits for an answer nobody gives.
  std::function<void()> OnWouldBlock;

  // Timer resources; kUnlimitedTimers lifts the limit.
  void SetTimerLimit(int n) { timerLimit_ = n; }
  int TimersHeld() const { return timersHeld_; }
  int BeepCount() const { return beeps_; }

  // Input, as a user would give it. Pointer events carry screen coordinates.
  // While a button is held, pointer events go to the window that took the
  // press (none, if the press fell on a frame or the bare desktop), as a real
  // desktop grabs the pointer.
  void MovePointer(int x, int y);
  // A press on a window that may take the focus raises and focuses it first;
  // button events reach a window only through its client area.
  void PressButton(int button = 1);
  void ReleaseButton(int button = 1);
  void Click(int x, int y, int button = 1);
  void Wheel(int delta);
  // Keys and text go to the focused window; with none focused they are lost.
  void KeyDown(int key, unsigned mods = 0);
  void KeyUp(int key, unsigned mods = 0);
  void Type(const std::string& text);
  // Down, the typed character for a printable key without Ctrl or Alt, up.
  void PressKey(int key, unsigned mods = 0);
  // The close box. Throws std::invalid_argument for an unknown window.
  void RequestClose(WindowId id);
  // A user dragging the caption or the border: changes the client bounds and
  // queues Moved or Resized when they change. Windows without a caption do not
  // move, and fixed windows do not resize. Throws for an unknown window.
  void UserMoveWindow(WindowId id, int x, int y);
  void UserResizeWindow(WindowId id, int w, int h);
  // Another client destroys the window (as a window-closing tool does): it
  // leaves the screen and the desktop at once, and a Destroyed event follows.
  // The object stays with its owner, inert, until the owner lets it go.
  // Throws for an unknown window.
  void DestroyWindowExternally(WindowId id);
  // Anything else a desktop might say (Exposed, Quit).
  void PostEvent(const Event& ev) { queue_.push_back(ev); }
  // The desktop's appearance preference; a change is told as the portal
  // tells it, with an AppearanceChanged event.
  Appearance DesktopAppearance() override { return appearance_; }
  void SetDesktopAppearance(const Appearance& a) {
    if (a == appearance_) return;
    appearance_ = a;
    Event ev;
    ev.type = EventType::AppearanceChanged;
    queue_.push_back(ev);
  }

  // Queries.
  std::vector<HeadlessWindow*> Windows() const { return windows_; }
  HeadlessWindow* FindWindow(WindowId id) const;
  // Shown windows first, topmost first; then hidden ones in creation order.
  HeadlessWindow* FindWindowByTitle(const std::string& title) const;
  HeadlessWindow* FocusedWindow() const { return focused_; }
  // Shown windows, bottom to top.
  std::vector<HeadlessWindow*> ZOrder() const { return zorder_; }
  // The topmost shown window whose outer bounds contain the point.
  HeadlessWindow* WindowAt(int x, int y) const;
  std::size_t PendingEvents() const { return queue_.size(); }

 private:
  friend class HeadlessWindow;
  void Push(EventType type, WindowId window);
  // z-order and focus bookkeeping, called by the windows.
  void OnShow(HeadlessWindow* w);
  void OnHide(HeadlessWindow* w);
  void OnRaise(HeadlessWindow* w);
  void OnFocus(HeadlessWindow* w);
  void OnDestroy(HeadlessWindow* w);
  void InsertOnTop(HeadlessWindow* w);
  void SetFocus(HeadlessWindow* w);
  void FocusTopmostRemaining();
  HeadlessWindow* RequireWindow(WindowId id) const;
  // Where pointer events go now: the grabbing window or the one under the cursor.
  HeadlessWindow* PointerTarget() const;
  // Where button and wheel events go: the grabbing window, or the window whose
  // client area is under the cursor.
  HeadlessWindow* ButtonTarget() const;

  TPoint screen_{1024, 768};
  TRect workArea_{0, 0, 1024, 768 - kTaskBarHeight};
  bool workAreaSet_ = false;
  int ppi_ = 96;
  std::uint64_t clock_ = 0;
  int idleBlocks_ = 0;
  int timerLimit_ = kUnlimitedTimers;
  int timersHeld_ = 0;
  int beeps_ = 0;
  WindowId nextId_ = 1;
  std::deque<Event> queue_;
  Appearance appearance_;
  std::vector<HeadlessWindow*> windows_;  // creation order
  bool lendMemory_ = false;
  bool moveMemory_ = false;
  int bandRows_ = 0;
  std::vector<HeadlessWindow*> zorder_;   // shown, bottom to top
  HeadlessWindow* focused_ = nullptr;
  TPoint cursor_{};
  HeadlessWindow* grab_ = nullptr;
  unsigned buttonsHeld_ = 0;  // bit (button - 1)
};

}  // namespace platform
