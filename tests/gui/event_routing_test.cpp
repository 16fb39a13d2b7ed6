// The message loop on its own, with windows that are no forms: each platform
// event travels down once, to the object holding the pointer grab or to the
// window it belongs to (keys to the active one), and the idle pass reads the
// cursor once, however many ask for it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/kernel/application.h"
#include "gui/kernel/screen.h"
#include "gui/platform/headless/headless_platform.h"

namespace {

using platform::Event;
using platform::EventType;

// Turns an event into a log entry of the form "who kind". Key codes are written as numbers, so 'X'
// becomes "A key 88", and text events add the typed text. Any other type logs "other", so it shows
// up as a mismatch against the expected lists.
std::string Note(const std::string& who, const Event& e) {
  switch (e.type) {
    case EventType::PointerMove: return who + " move";
    case EventType::ButtonDown: return who + " down";
    case EventType::ButtonUp: return who + " up";
    case EventType::KeyDown: return who + " key " + std::to_string(e.key);
    case EventType::KeyUp: return who + " keyup " + std::to_string(e.key);
    case EventType::Text: return who + " text " + e.text;
    case EventType::Exposed: return who + " exposed";
    default: return who + " other";
  }
}

// A top-level window as the loop sees it, logging what reaches it.
class TStubWindow final : public TTopLevel {
 public:
  // Each window is 100 by 100 at y 100 and the given X. A at 0 covers x 0 to 100 and B at 300
  // covers 300 to 400, so points at x 50 land on A and at x 350 to 360 on B. MenuTakesKeys is what
  // KeyEvent returns.
  TStubWindow(std::vector<std::string>& Log, std::string Name, int X, bool MenuTakesKeys = false)
      : FLog(Log), FName(std::move(Name)), FMenuTakesKeys(MenuTakesKeys) {
    platform::WindowParams p;
    p.x = X;
    p.y = 100;
    p.w = 100;
    p.h = 100;
    p.title = FName;
    FNative = Application->Platform().CreateWindow(p);
    Screen->AddForm(this);
  }
  // The application is told first, and the window is then taken off the screen's list.
  ~TStubWindow() {
    Application->WindowDestroying(this);
    Screen->RemoveForm(this);
  }

  TCustomForm* Form() override { return nullptr; }
  platform::NativeWindow* NativeWindow() const override { return FNative.get(); }
  bool TopLevelShown() const override { return FShown; }
  bool StaysOnTop() const override { return false; }
  bool TakesActivation() const override { return true; }
  TRect ScreenBounds() const override { return FNative->ClientBounds(); }
  // Showing activates at once, so of A and B the one shown last is active. That is why the first
  // click on A logs "B inactive" before "A active".
  void Show() override {
    FShown = true;
    FNative->Show();
    Application->WindowShown(this);
    Activate();
  }
  bool NeedsPaint() const override { return false; }
  void PaintNow() override {}
  void Activate() override {
    Application->RequestFocus(*FNative);
    Application->SetActiveWindow(this);
  }
  void NativeActivated(bool Active) override { FLog.push_back(FName + (Active ? " active" : " inactive")); }
  void PointerEvent(const Event& e) override { FLog.push_back(Note(FName, e)); }
  // Returning true marks the key as taken. In the last step B's true swallows the text that 'S'
  // would type, while the later Type("t") still arrives.
  bool KeyEvent(const Event& e) override {
    FLog.push_back(Note(FName, e));
    return FMenuTakesKeys;
  }
  void TextEvent(const Event& e) override { FLog.push_back(Note(FName, e)); }
  void NativeCloseRequest() override {}
  void NativeMoved(int, int) override {}
  void NativeResized(int, int) override {}
  void NativeExposed() override { FLog.push_back(FName + " exposed"); }
  void NativeDestroyed() override {}
  void SchemeChanged() override {}

 private:
  std::vector<std::string>& FLog;
  std::string FName;
  bool FMenuTakesKeys;
  bool FShown = false;
  std::unique_ptr<platform::NativeWindow> FNative;
};

// Logs every pointer and window event under "grab" and claims each window event by returning true.
// CancelGrab releases itself, which is why Grab() is null at the end.
class TStubGrab final : public TPointerGrab {
 public:
  explicit TStubGrab(std::vector<std::string>& Log) : FLog(Log) {}
  void GrabbedPointer(const Event& e) override { FLog.push_back(Note("grab", e)); }
  bool GrabbedWindowEvent(const Event& e) override {
    FLog.push_back(Note("grab", e));
    return true;
  }
  void CancelGrab() override {
    FLog.push_back("grab cancelled");
    Application->ReleaseGrab(this);
  }

 private:
  std::vector<std::string>& FLog;
};

// Counts how often the loop asks where the cursor is.
class TCountingDesk final : public platform::HeadlessPlatform {
 public:
  // Each query is counted before the headless platform answers, so Asked counts every read of the
  // cursor.
  TPoint CursorPos() override {
    ++Asked;
    return HeadlessPlatform::CursorPos();
  }
  int Asked = 0;
};

class TStubTracker final : public TPointerTracker {
 public:
  // Besides the cursor it is handed, the tracker reads it twice more. All three match, and Asked
  // stays 1, only if the idle pass answers those reads from its one reading.
  void TrackPointer(TTopLevel* Under, TPoint Cursor) override {
    // The handlers of enter and leave ask again, as the card's circles do.
    Seen.push_back({Under, Cursor, GetCursorPos(), Screen->CursorPos()});
  }
  struct Pass {
    TTopLevel* Under;
    TPoint Cursor, Asked, ScreenAsked;
  };
  std::vector<Pass> Seen;
};

class EventRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto desk = std::make_unique<TCountingDesk>();
    Desk = desk.get();
    Loop = std::make_unique<TCustomApplication>(std::move(desk));
  }
  // Steps until the loop reports no more work. The cap of 1000 ends the test instead of hanging if
  // events keep arriving.
  void Settle() {
    for (int n = 0; n < 1000 && Loop->Step(); ++n) {
    }
  }
  TCountingDesk* Desk = nullptr;
  std::unique_ptr<TCustomApplication> Loop;
};

TEST_F(EventRoutingTest, EachEventGoesDownOnceToTheGrabOrItsWindow) {
  std::vector<std::string> log;
  TStubWindow a(log, "A", 0), b(log, "B", 300, /*MenuTakesKeys=*/true);
  a.Show();
  b.Show();
  Settle();
  TStubGrab grab(log);

  struct Step {
    const char* What;
    std::function<void()> Do;
    std::vector<std::string> Heard;
  };
  // The log is cleared before each step, so each Heard list holds only what that step caused, in
  // order.
  const std::vector<Step> steps = {
      {"a move over A reaches A", [&] { Desk->MovePointer(50, 150); }, {"A move"}},
      {"a click on A makes it the active window, and A hears the press",
       [&] { Desk->Click(50, 150); },
       {"A move", "B inactive", "A active", "A down", "A up"}},
      {"keys go to the active window", [&] { Desk->KeyDown('X'); }, {"A key 88"}},
      {"while a menu holds the grab, every pointer event is the grab's",
       [&] {
         // A click also sends a move, hence two "grab move" entries. The activation change from
         // clicking B still reaches the windows while the grab holds the pointer.
         Loop->SetGrab(&grab);
         Desk->MovePointer(350, 150);
         Desk->Click(350, 150);
       },
       {"grab move", "grab move", "A inactive", "B active", "grab down", "grab up"}},
      {"a window that is no top-level one is asked of the grab",
       [&] { Desk->PostEvent(Event{.type = EventType::Exposed, .window = 999}); },
       {"grab exposed"}},
      {"a modal loop ends the grab, and the pointer goes to windows again",
       [&] {
         // The predicate is false on the first turn and true on the second, so the modal loop runs
         // once. Entering it cancels the grab, and the next move reaches B.
         int turns = 0;
         Loop->ModalLoop([&] { return ++turns > 1; });
         Desk->MovePointer(360, 150);
       },
       {"grab cancelled", "B move"}},
      {"a key that B's menu takes swallows the text it types, and only that",
       [&] {
         // 'S' is logged as 83.
         Desk->PressKey('S');
         Desk->Type("t");
       },
       {"B key 83", "B keyup 83", "B text t"}},
  };
  for (const Step& s : steps) {
    log.clear();
    s.Do();
    Settle();
    EXPECT_EQ(log, s.Heard) << s.What;
  }
  // CancelGrab during the modal loop has released it.
  EXPECT_EQ(Loop->Grab(), nullptr);
}

TEST_F(EventRoutingTest, TheIdlePassReadsTheCursorOnce) {
  std::vector<std::string> log;
  TStubWindow a(log, "A", 0);
  a.Show();
  TStubTracker tracker;
  Loop->SetPointerTracker(&tracker);
  // This first pass only has to reach the tracker. Its records and the count are then reset, so
  // only the Idle call below is measured.
  Desk->MovePointer(40, 140);
  Settle();
  ASSERT_FALSE(tracker.Seen.empty());

  tracker.Seen.clear();
  Desk->Asked = 0;
  Loop->Idle();
  ASSERT_EQ(tracker.Seen.size(), 1u);
  EXPECT_EQ(Desk->Asked, 1) << "the pass and everything it runs share one reading";
  const auto& pass = tracker.Seen.front();
  EXPECT_EQ(pass.Under, &a);
  EXPECT_EQ(pass.Cursor, (TPoint{40, 140}));
  EXPECT_EQ(pass.Asked, pass.Cursor);
  EXPECT_EQ(pass.ScreenAsked, pass.Cursor);

  // Outside a pass the platform is asked afresh.
  Desk->MovePointer(500, 500);
  // Reset after the move, so only the GetCursorPos call counts. Outside an idle pass that call
  // reaches the platform once.
  Desk->Asked = 0;
  EXPECT_EQ(GetCursorPos(), (TPoint{500, 500}));
  EXPECT_EQ(Desk->Asked, 1);
  // The tracker is a local that dies before the loop does, so it is detached first.
  Loop->SetPointerTracker(nullptr);
}

}  // namespace
