// The in-memory desktop every other GUI test stands on: if it places, orders,
// focuses or routes anything wrongly, those tests prove nothing.

#include "gui/platform/headless/headless_platform.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Turns each event into a short string such as "down1 w3 150,160", so that a test can compare a
// whole sequence of events with one EXPECT_EQ and read any mismatch directly. Window 0 is what a
// pointer event over the bare desktop carries. Any type not listed becomes "other", so an
// unexpected event still shows up in a failed comparison instead of vanishing.
std::string Describe(const Event& ev) {
  switch (ev.type) {
    case EventType::PointerMove:
      return "move w" + std::to_string(ev.window) + " " + std::to_string(ev.x) + "," + std::to_string(ev.y);
    case EventType::ButtonDown:
    case EventType::ButtonUp:
      // The button number follows "down" or "up" with no space, so a left press reads "down1" and
      // a right release "up3".
      return std::string(ev.type == EventType::ButtonDown ? "down" : "up") + std::to_string(ev.button) + " w" +
             std::to_string(ev.window) + " " + std::to_string(ev.x) + "," + std::to_string(ev.y);
    case EventType::Wheel:
      return "wheel w" + std::to_string(ev.window) + " " + std::to_string(ev.delta);
    case EventType::KeyDown: return "keydown w" + std::to_string(ev.window) + " " + std::to_string(ev.key);
    case EventType::KeyUp: return "keyup w" + std::to_string(ev.window) + " " + std::to_string(ev.key);
    case EventType::Text: return "text w" + std::to_string(ev.window) + " " + ev.text;
    case EventType::CloseRequest: return "close w" + std::to_string(ev.window);
    case EventType::FocusIn: return "in w" + std::to_string(ev.window);
    case EventType::FocusOut: return "out w" + std::to_string(ev.window);
    case EventType::Moved:
      return "moved w" + std::to_string(ev.window) + " " + std::to_string(ev.x) + "," + std::to_string(ev.y);
    case EventType::Resized:
      return "resized w" + std::to_string(ev.window) + " " + std::to_string(ev.w) + "x" + std::to_string(ev.h);
    default: return "other";
  }
}

// Polls until the queue is empty, so each call returns only the events queued since the last one.
// Tests also call it once after setup just to throw away focus and show events they do not check.
std::vector<std::string> Drain(HeadlessPlatform& p) {
  std::vector<std::string> out;
  Event ev;
  while (p.PollEvent(ev)) out.push_back(Describe(ev));
  return out;
}

// Fills WindowParams with the kind and the client rectangle in screen coordinates; every field not
// set here keeps its WindowParams default.
std::unique_ptr<NativeWindow> Make(HeadlessPlatform& p, WindowKind kind, int x, int y, int w, int h,
                                   const std::string& title = {}, bool stayOnTop = false) {
  WindowParams params;
  params.kind = kind;
  params.x = x;
  params.y = y;
  params.w = w;
  params.h = h;
  params.title = title;
  params.stayOnTop = stayOnTop;
  return p.CreateWindow(params);
}

// A plain downcast to reach the test-only queries such as OuterBounds, Pixel and HasIcon; every
// window passed here comes from HeadlessPlatform::CreateWindow.
HeadlessWindow* H(const std::unique_ptr<NativeWindow>& w) { return static_cast<HeadlessWindow*>(w.get()); }

// Reduces windows to their ids, so an ordering check prints numbers rather than pointers.
std::vector<WindowId> Ids(const std::vector<HeadlessWindow*>& ws) {
  std::vector<WindowId> out;
  for (const HeadlessWindow* w : ws) out.push_back(w->Id());
  return out;
}

// The outer rectangle is the client rectangle grown by the frame's left, top, right and bottom
// extents. For Normal, {4, 23, 4, 4} around 100,50 to 300,150 gives 96, 27, 304 and 154. A
// pull-down has no frame, so its outer and client rectangles are the same.
TEST(HeadlessPlatform, FrameAndOuterBoundsPerKind) {
  struct Case {
    WindowKind kind;
    FrameExtents frame;
    TRect outer;  // of a client area at (100, 50), 200 x 100
  };
  const Case cases[] = {
      {WindowKind::Normal, {4, 23, 4, 4}, Rect(96, 27, 304, 154)},
      {WindowKind::Tool, {3, 18, 3, 3}, Rect(97, 32, 303, 153)},
      {WindowKind::Dialog, {3, 22, 3, 3}, Rect(97, 28, 303, 153)},
      {WindowKind::PullDown, {0, 0, 0, 0}, Rect(100, 50, 300, 150)},
  };
  HeadlessPlatform p;
  for (const Case& c : cases) {
    // Names the kind as a number, so a failure shows which row of the table broke.
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto w = Make(p, c.kind, 100, 50, 200, 100);
    EXPECT_EQ(p.ExpectedFrame(c.kind), c.frame);
    EXPECT_EQ(w->Frame(), c.frame);
    EXPECT_EQ(w->ClientBounds(), Bounds(100, 50, 200, 100));
    EXPECT_EQ(H(w)->OuterBounds(), c.outer);
  }
  EXPECT_EQ(HeadlessPlatform::kNormalFrame, (FrameExtents{4, 23, 4, 4}));
}

// By default the work area is the screen less 30 rows at the bottom: 768 - 30 = 738, and after the
// resize 1024 - 30 = 994.
TEST(HeadlessPlatform, ScreenDefaultsAndWorkAreaFollowingTheScreen) {
  HeadlessPlatform p;
  EXPECT_EQ(p.ScreenSize(), (TPoint{1024, 768}));
  EXPECT_EQ(p.WorkArea(), Rect(0, 0, 1024, 738));
  EXPECT_EQ(p.PixelsPerInch(), 96);
  p.SetScreenSize(1280, 1024);
  EXPECT_EQ(p.WorkArea(), Rect(0, 0, 1280, 994));
  // Once set, the work area is the test's and no longer follows the screen.
  p.SetWorkArea(Rect(0, 40, 1280, 1024));
  p.SetScreenSize(1600, 1200);
  EXPECT_EQ(p.WorkArea(), Rect(0, 40, 1280, 1024));
  p.SetPixelsPerInch(120);
  EXPECT_EQ(p.PixelsPerInch(), 120);
}

// A maximised window's outer rectangle fills the work area, and the client area is that rectangle
// less the frame. For Normal under a work area of 0,40 to 800,600 that gives x 4, y 40 + 23 = 63,
// width 800 - 8 = 792 and height 560 - 27 = 533. The dialog is maximised while still hidden and
// gets 3, 62, 794 and 535.
TEST(HeadlessPlatform, MaximiseFillsTheWorkAreaUntilResized) {
  HeadlessPlatform p;
  p.SetScreenSize(800, 600);
  p.SetWorkArea(Rect(0, 40, 800, 600));  // task bar on top
  auto normal = Make(p, WindowKind::Normal, 10, 10, 100, 100);
  auto dialog = Make(p, WindowKind::Dialog, 10, 10, 100, 100);
  normal->Show();
  normal->Maximize();
  dialog->Maximize();
  EXPECT_TRUE(normal->IsMaximized());
  EXPECT_EQ(normal->ClientBounds(), Bounds(4, 63, 792, 533));
  EXPECT_EQ(H(normal)->OuterBounds(), Rect(0, 40, 800, 600));
  EXPECT_EQ(dialog->ClientBounds(), Bounds(3, 62, 794, 535));
  // The program's own changes are not echoed back as events.
  EXPECT_TRUE(Drain(p).empty());

  // Moving keeps the maximised state as long as the size stays 792 x 533; the next call changes
  // the size and clears it.
  normal->SetClientBounds(20, 70, 792, 533);  // moved, same size
  EXPECT_TRUE(normal->IsMaximized());
  normal->SetClientBounds(20, 70, 400, 300);
  EXPECT_FALSE(normal->IsMaximized());

  dialog->Show();
  // A resize by the user clears the maximised state as well; here only the height differs, 500
  // against 535.
  p.UserResizeWindow(dialog->Id(), 794, 500);
  EXPECT_FALSE(dialog->IsMaximized());
}

// ZOrder lists windows from bottom to top in three layers: ordinary windows, then stay-on-top
// windows, then pull-downs. Raise moves a window only within its own layer.
TEST(HeadlessPlatform, ZOrderKeepsStayOnTopAndPullDownsAbove) {
  HeadlessPlatform p;
  auto a = Make(p, WindowKind::Normal, 0, 0, 100, 100, "A");
  auto b = Make(p, WindowKind::Normal, 50, 50, 100, 100, "B");
  auto top = Make(p, WindowKind::Tool, 60, 60, 100, 100, "T", /*stayOnTop=*/true);
  auto menu = Make(p, WindowKind::PullDown, 70, 70, 100, 100, "M");
  const WindowId A = a->Id(), B = b->Id(), T = top->Id(), M = menu->Id();

  // Shown in the worst order: each must still land in its layer.
  menu->Show();
  top->Show();
  a->Show();
  b->Show();
  EXPECT_EQ(Ids(p.ZOrder()), (std::vector<WindowId>{A, B, T, M}));

  a->Raise();
  EXPECT_EQ(Ids(p.ZOrder()), (std::vector<WindowId>{B, A, T, M}));
  // Turning stay-on-top on moves B into the upper layer, above T, which is already there.
  b->SetStayOnTop(true);
  EXPECT_EQ(Ids(p.ZOrder()), (std::vector<WindowId>{A, T, B, M}));
  // Dropping stay-on-top leaves T at the top of the ordinary layer, so the list stays the same.
  top->SetStayOnTop(false);
  EXPECT_EQ(Ids(p.ZOrder()), (std::vector<WindowId>{A, T, B, M}));
  top->Raise();  // now an ordinary window: it cannot climb over B
  EXPECT_EQ(Ids(p.ZOrder()), (std::vector<WindowId>{A, T, B, M}));
  a->Raise();
  EXPECT_EQ(Ids(p.ZOrder()), (std::vector<WindowId>{T, A, B, M}));

  // WindowAt takes the topmost shown window whose rectangle holds the point. At 75,75 that is M,
  // and once M is hidden it is B, which lies above T and A.
  EXPECT_EQ(p.WindowAt(75, 75), H(menu));
  menu->Hide();
  EXPECT_EQ(p.WindowAt(75, 75), H(b));
  EXPECT_EQ(p.WindowAt(10, 10), H(a));
  EXPECT_EQ(p.WindowAt(500, 500), nullptr);
  menu->Raise();  // a hidden window stays out of the order
  EXPECT_EQ(Ids(p.ZOrder()), (std::vector<WindowId>{T, A, B}));

  // Creation order, hidden ones included.
  EXPECT_EQ(Ids(p.Windows()), (std::vector<WindowId>{A, B, T, M}));
}

TEST(HeadlessPlatform, FocusEventsOnlyOnChange) {
  HeadlessPlatform p;
  auto a = Make(p, WindowKind::Normal, 0, 0, 100, 100);
  auto b = Make(p, WindowKind::Dialog, 200, 0, 100, 100);
  auto c = Make(p, WindowKind::Tool, 400, 0, 100, 100);
  auto menu = Make(p, WindowKind::PullDown, 0, 200, 100, 100);
  const std::string A = std::to_string(a->Id()), B = std::to_string(b->Id()), C = std::to_string(c->Id());

  a->Focus();  // hidden: no focus
  EXPECT_EQ(p.FocusedWindow(), nullptr);
  a->Show();
  b->Show();
  c->Show();
  menu->Show();
  EXPECT_TRUE(Drain(p).empty());  // showing does not focus by itself

  struct Step {
    NativeWindow* focus;
    std::vector<std::string> events;
    NativeWindow* focused;
  };
  // Each step focuses one window and expects exactly these events. Focusing the window that
  // already has focus, or a pull-down, yields none and leaves the focus where it was.
  const Step steps[] = {
      {a.get(), {"in w" + A}, a.get()},
      {a.get(), {}, a.get()},
      {b.get(), {"out w" + A, "in w" + B}, b.get()},
      {menu.get(), {}, b.get()},  // a pull-down never takes the focus
      {c.get(), {"out w" + B, "in w" + C}, c.get()},
  };
  for (const Step& s : steps) {
    s.focus->Focus();
    EXPECT_EQ(Drain(p), s.events);
    EXPECT_EQ(p.FocusedWindow(), static_cast<HeadlessWindow*>(s.focused));
  }

  // Hiding the focused window hands the focus to the topmost remaining window
  // that can take it, skipping the pull-down above it.
  b->Raise();
  c->Hide();
  EXPECT_EQ(Drain(p), (std::vector<std::string>{"out w" + C, "in w" + B}));
  a->Hide();  // not focused: nothing to say
  EXPECT_TRUE(Drain(p).empty());

  // A destroyed window hears nothing more; the focus still moves on.
  a->Show();
  // The close request for B is queued, but B is destroyed before the queue is drained. Its events
  // are never delivered, and only A's focus-in remains.
  p.RequestClose(b->Id());
  b.reset();
  EXPECT_EQ(Drain(p), (std::vector<std::string>{"in w" + A}));
  EXPECT_EQ(p.FocusedWindow(), H(a));
}

TEST(HeadlessPlatform, PointerGoesToTheWindowUnderItInScreenCoordinates) {
  HeadlessPlatform p;
  auto low = Make(p, WindowKind::Normal, 100, 100, 200, 200);
  auto high = Make(p, WindowKind::Normal, 250, 250, 200, 200);
  low->Show();
  high->Show();
  high->Focus();
  Drain(p);
  const std::string L = std::to_string(low->Id()), Hi = std::to_string(high->Id());

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> events;
  };
  // All events carry screen coordinates, not client ones, as 260,260 shows for both windows. The
  // frame of a window still counts as that window for pointer moves.
  const Step steps[] = {
      {"overlap: the upper window", [&] { p.MovePointer(260, 260); }, {"move w" + Hi + " 260,260"}},
      {"frame of the upper window", [&] { p.MovePointer(248, 240); }, {"move w" + Hi + " 248,240"}},
      {"bare desktop", [&] { p.MovePointer(900, 10); }, {"move w0 900,10"}},
      {"click in a client area",
       [&] { p.Click(150, 160); },
       {"move w" + L + " 150,160", "out w" + Hi, "in w" + L, "down1 w" + L + " 150,160",
        "up1 w" + L + " 150,160"}},
      // The click raised the lower window: it now covers the overlap.
      {"raised by the click", [&] { p.MovePointer(260, 260); }, {"move w" + L + " 260,260"}},
      {"press on a frame focuses but delivers nothing",
       [&] {
         // Point 452,440 lies between the high window's client edge at 450 and its outer edge at
         // 454, so it is on the right frame.
         p.MovePointer(452, 440);
         p.PressButton(3);
         p.ReleaseButton(3);
       },
       {"move w" + Hi + " 452,440", "out w" + L, "in w" + Hi}},
      {"wheel over a client area", [&] {
         // Wheel events go to the window under the pointer, not to the focused one.
         p.MovePointer(120, 120);
         p.Wheel(-120);
       },
       {"move w" + L + " 120,120", "wheel w" + L + " -120"}},
      {"a pressed button keeps the pointer in its window",
       [&] {
         // The button is pressed over the high window, and the move to 120,120 is still reported
         // there. Only after the release does the next move go to the window actually under the
         // pointer.
         p.MovePointer(400, 400);
         p.PressButton();
         p.MovePointer(120, 120);
         p.ReleaseButton();
         p.MovePointer(121, 121);
       },
       {"move w" + Hi + " 400,400", "down1 w" + Hi + " 400,400", "move w" + Hi + " 120,120",
        "up1 w" + Hi + " 120,120", "move w" + L + " 121,121"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(Drain(p), s.events);
  }
  // The cursor position is wherever the last move left it, whichever window got the event.
  EXPECT_EQ(p.CursorPos(), (TPoint{121, 121}));
}

// A key press always queues a keydown and a keyup for the focused window. A text event sits
// between them only for printable keys pressed alone or with Shift.
TEST(HeadlessPlatform, KeysGoToTheFocusedWindowWithTypedText) {
  HeadlessPlatform p;
  p.PressKey('A');  // nobody focused: lost
  EXPECT_TRUE(Drain(p).empty());

  auto w = Make(p, WindowKind::Normal, 0, 0, 100, 100);
  w->Show();
  w->Focus();
  Drain(p);
  const std::string W = " w" + std::to_string(w->Id());

  struct Case {
    int key;
    unsigned mods;
    const char* text;  // null: no text event
  };
  // Ctrl and Alt chords, Return, Escape and F10 give no text. Shift changes the text by key, for
  // example '1' becomes "!".
  const Case cases[] = {
      {'A', 0, "a"},          {'A', kModShift, "A"}, {'A', kModCtrl, nullptr}, {'Q', kModAlt, nullptr},
      {'7', 0, "7"},          {'1', kModShift, "!"}, {kSpace, 0, " "},         {kReturn, 0, nullptr},
      {kEscape, 0, nullptr},  {kF10, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    p.PressKey(c.key, c.mods);
    std::vector<std::string> expected{"keydown" + W + " " + std::to_string(c.key)};
    if (c.text) expected.push_back("text" + W + " " + c.text);
    expected.push_back("keyup" + W + " " + std::to_string(c.key));
    EXPECT_EQ(Drain(p), expected);
  }
  // Type queues a single text event carrying the whole string, non-ASCII letters included, with no
  // key events around it.
  p.Type("Grüße");
  EXPECT_EQ(Drain(p), (std::vector<std::string>{"text" + W + " Grüße"}));
}

// WaitEvent with a deadline and an empty queue moves the clock forward to that deadline. With no
// deadline it only counts an idle block, the case in which a real program would sleep for ever.
TEST(HeadlessPlatform, ClockMovesOnlyByWaitingWithADeadlineOrByTheTest) {
  HeadlessPlatform p;
  EXPECT_EQ(p.NowMs(), 0u);
  p.WaitEvent(std::nullopt);  // idle with no timer: a real program would sleep
  EXPECT_EQ(p.NowMs(), 0u);
  EXPECT_EQ(p.IdleBlocks(), 1);

  p.WaitEvent(500);
  EXPECT_EQ(p.NowMs(), 500u);
  p.WaitEvent(200);  // a deadline already passed
  EXPECT_EQ(p.NowMs(), 500u);
  p.AdvanceClock(25);
  EXPECT_EQ(p.NowMs(), 525u);

  // With an event waiting the loop does not wait at all.
  Event quit;
  quit.type = EventType::Quit;
  // A queued event makes both waits return at once: the clock stays at 525 and the idle block
  // count stays at 1.
  p.PostEvent(quit);
  p.WaitEvent(10000);
  p.WaitEvent(std::nullopt);
  EXPECT_EQ(p.NowMs(), 525u);
  EXPECT_EQ(p.IdleBlocks(), 1);
}

// Pixels as a back buffer holds them: cairo's 0xAARRGGBB.
constexpr std::uint32_t kRedArgb = 0xFFFF0000, kBlueArgb = 0xFF0000FF, kGreenArgb = 0xFF00FF00;

// Present copies only the dirty rectangle from the caller's buffer, stepping through rows by the
// stride given in bytes. Here that is 6 pixels * 4 = 24 bytes for a 4-pixel row, and the two
// unused pixels of each row are green. Pixel reads back a TColor, so blue ARGB compares equal to
// clBlue.
TEST(HeadlessPlatform, PresentCopiesOnlyTheDirtyRectangle) {
  HeadlessPlatform p;
  auto w = Make(p, WindowKind::Normal, 0, 0, 4, 3);
  HeadlessWindow* hw = H(w);

  // Buffers with padded rows, so a wrong stride shows.
  constexpr int kStridePixels = 6;
  std::vector<std::uint32_t> red(kStridePixels * 3, kRedArgb);
  std::vector<std::uint32_t> blue(kStridePixels * 3, kBlueArgb);
  for (int y = 0; y < 3; ++y) {
    for (int x = 4; x < kStridePixels; ++x) red[y * kStridePixels + x] = blue[y * kStridePixels + x] = kGreenArgb;
  }
  w->Present(red.data(), kStridePixels * 4, 4, 3, Rect(0, 0, 4, 3));
  w->Present(blue.data(), kStridePixels * 4, 4, 3, Rect(1, 1, 3, 2));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const bool dirty = x >= 1 && x < 3 && y == 1;
      EXPECT_EQ(hw->Pixel(x, y), dirty ? clBlue : clRed);
    }
  }

  // A dirty rectangle reaching past the window is clipped, not overrun.
  std::vector<std::uint32_t> green(10 * 10, kGreenArgb);
  // Of the rectangle 3,2 to 10,10 only pixel 3,2 lies inside the 4 x 3 window, so only that pixel
  // turns green.
  w->Present(green.data(), 10 * 4, 10, 10, Rect(3, 2, 10, 10));
  EXPECT_EQ(hw->Pixel(3, 2), clLime);
  EXPECT_EQ(hw->Pixel(2, 2), clRed);
  // Pixel throws std::out_of_range for a point outside the window rather than reading past it.
  EXPECT_THROW(hw->Pixel(4, 0), std::out_of_range);

  // Resizing keeps what was at the top left; new pixels start black.
  w->SetClientBounds(0, 0, 5, 2);
  EXPECT_EQ(hw->Pixel(1, 1), clBlue);
  EXPECT_EQ(hw->Pixel(0, 0), clRed);
  EXPECT_EQ(hw->Pixel(4, 1), clBlack);

  // The PNG dump holds the same pixels.
  const auto path = std::filesystem::temp_directory_path() / "headless_platform_test.png";
  ASSERT_TRUE(hw->SavePNG(path.string()));
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.string().c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 5);
  EXPECT_EQ(cairo_image_surface_get_height(png), 2);
  cairo_surface_flush(png);
  // Row 1 starts one stride into the surface data, so element 1 is pixel 1,1, which was blue. The
  // comparison masks off the top byte and checks only red, green and blue.
  const auto* row1 = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(png) +
                                                            cairo_image_surface_get_stride(png));
  EXPECT_EQ(row1[1] & 0xFFFFFF, kBlueArgb & 0xFFFFFF);
  cairo_surface_destroy(png);
  std::filesystem::remove(path);
}

// With the default limit, 100 timers are granted and all of them are handed back. A limit of 2
// refuses the third request, and a limit of 0 refuses every request.
TEST(HeadlessPlatform, TimerLimitRefusesAndRecovers) {
  HeadlessPlatform p;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(p.AcquireTimer());
  for (int i = 0; i < 100; ++i) p.ReleaseTimer();
  EXPECT_EQ(p.TimersHeld(), 0);

  p.SetTimerLimit(2);
  EXPECT_TRUE(p.AcquireTimer());
  EXPECT_TRUE(p.AcquireTimer());
  EXPECT_FALSE(p.AcquireTimer());
  EXPECT_EQ(p.TimersHeld(), 2);  // a refusal holds nothing
  p.ReleaseTimer();
  EXPECT_TRUE(p.AcquireTimer());
  p.SetTimerLimit(0);
  EXPECT_FALSE(p.AcquireTimer());
}

// Bounds set by the program never raise events. A user move or resize raises one only if the
// position or size actually changes.
TEST(HeadlessPlatform, UserMovesAndResizesAreReportedProgramOnesAreNot) {
  HeadlessPlatform p;
  auto w = Make(p, WindowKind::Normal, 10, 20, 300, 200);
  w->Show();
  w->SetMinClientSize(100, 80);
  const std::string W = " w" + std::to_string(w->Id());

  w->SetClientBounds(30, 40, 320, 240);
  EXPECT_TRUE(Drain(p).empty());

  p.UserMoveWindow(w->Id(), 30, 40);  // dropped where it was
  p.UserResizeWindow(w->Id(), 320, 240);
  EXPECT_TRUE(Drain(p).empty());

  p.UserMoveWindow(w->Id(), 50, 60);
  // The width of 20 is raised to the 100 minimum, while the height of 500 is kept.
  p.UserResizeWindow(w->Id(), 20, 500);  // the border stops at the minimum size
  EXPECT_EQ(Drain(p), (std::vector<std::string>{"moved" + W + " 50,60", "resized" + W + " 100x500"}));
  EXPECT_EQ(w->ClientBounds(), Bounds(50, 60, 100, 500));

  // The minimum holds against the program too, and grows a smaller window.
  w->SetClientBounds(50, 60, 10, 10);
  EXPECT_EQ(w->ClientBounds(), Bounds(50, 60, 100, 80));
  // Raising the minimum grows a window that is already smaller, here 100 x 80 to 150 x 90.
  w->SetMinClientSize(150, 90);
  EXPECT_EQ(w->ClientBounds(), Bounds(50, 60, 150, 90));
  EXPECT_EQ(H(w)->MinClientSize(), (TPoint{150, 90}));

  // A non-resizable window ignores a user resize and raises no event. With no bounds given it sits
  // at 0,0 with a 100 x 100 client area.
  WindowParams fixed;
  fixed.kind = WindowKind::Dialog;
  fixed.resizable = false;
  auto d = p.CreateWindow(fixed);
  d->Show();
  p.UserResizeWindow(d->Id(), 500, 500);
  EXPECT_EQ(d->ClientBounds(), Bounds(0, 0, 100, 100));
  EXPECT_TRUE(Drain(p).empty());

  // A user action on an id the desktop does not know throws instead of being ignored.
  EXPECT_THROW(p.UserMoveWindow(999, 0, 0), std::invalid_argument);
}

// Ids start at 1 and keep counting up: the destroyed window's 1 is not given out again, and
// Windows() lists only the windows still alive.
TEST(HeadlessPlatform, WindowIdentityTitlesAndIcons) {
  HeadlessPlatform p;
  auto first = Make(p, WindowKind::Normal, 0, 0, 10, 10, "Same");
  EXPECT_EQ(first->Id(), 1u);
  first.reset();
  auto second = Make(p, WindowKind::Normal, 0, 0, 10, 10, "Same");
  auto third = Make(p, WindowKind::Tool, 0, 0, 10, 10, "Same");
  EXPECT_EQ(second->Id(), 2u);  // never reused
  EXPECT_EQ(Ids(p.Windows()), (std::vector<WindowId>{2, 3}));

  // A shown window wins over a hidden one of the same title.
  EXPECT_EQ(p.FindWindowByTitle("Same"), H(second));
  third->Show();
  EXPECT_EQ(p.FindWindowByTitle("Same"), H(third));
  second->SetTitle("Other");
  EXPECT_EQ(p.FindWindowByTitle("Other"), H(second));
  EXPECT_EQ(p.FindWindowByTitle("other"), nullptr);

  EXPECT_FALSE(H(second)->HasIcon());
  const std::vector<std::uint32_t> icon(16 * 16, kRedArgb);
  second->SetIcon(icon.data(), 16, 16);
  EXPECT_TRUE(H(second)->HasIcon());
  // A null buffer with zero size clears the icon.
  second->SetIcon(nullptr, 0, 0);
  EXPECT_FALSE(H(second)->HasIcon());

  // A beep only adds to a counter that tests can read.
  p.Beep();
  EXPECT_EQ(p.BeepCount(), 1);
}

// Once the desktop is gone, a window's calls still run but change nothing outside it: Hide leaves
// it hidden, and Maximize has no effect.
TEST(HeadlessPlatform, WindowsMayOutliveTheDesktop) {
  std::unique_ptr<NativeWindow> w;
  {
    HeadlessPlatform p;
    w = Make(p, WindowKind::Normal, 0, 0, 10, 10);
    w->Show();
  }
  // Still a window of its own, but it must not reach back into the dead desktop.
  w->Hide();
  EXPECT_FALSE(w->IsShown());
  w->Focus();
  w->Maximize();
  EXPECT_FALSE(w->IsMaximized());
  w.reset();
}

}  // namespace
}  // namespace platform
