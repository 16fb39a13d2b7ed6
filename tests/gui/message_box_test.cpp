// Message boxes: modal dialogs of our own. Each case shows a box from inside
// the loop and answers it with keys, as a user would.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "gui/dialogs/message_box.h"
#include "gui_fixture.h"
#include "gui_probes.h"

namespace {

// The cases use the fixture's application, simulated desktop and helpers as they are, with nothing
// added.
class MessageBoxTest : public GuiTest {};

TEST_F(MessageBoxTest, KeysGiveTheStandardResults) {
  // The main form is shown and registered so that each case can check that activation goes back to
  // it once the box has closed.
  auto* main = new TForm(App.get());
  App->RegisterCreatedForm(main);
  main->Show();
  Settle();
  struct Case {
    const char* Name;
    unsigned Flags;
    std::vector<int> Keys;
    int Want;
  };
  using platform::kEscape;
  using platform::kReturn;
  using platform::kTab;
  // Each case gives the button flags, the keys typed into the box and the expected result. For
  // example, MB_RETRYCANCEL | MB_DEFBUTTON2 with Enter presses the second button, Cancel, so the
  // result is IDCANCEL. Esc on a box with only OK still gives IDOK.
  const Case cases[] = {
      {"ok: Enter", MB_OK, {kReturn}, IDOK},
      {"ok: Esc", MB_OK, {kEscape}, IDOK},
      {"ok/cancel: Enter", MB_OKCANCEL, {kReturn}, IDOK},
      {"ok/cancel: Esc", MB_OKCANCEL, {kEscape}, IDCANCEL},
      {"retry/cancel: Enter", MB_RETRYCANCEL, {kReturn}, IDRETRY},
      {"retry/cancel: Esc", MB_RETRYCANCEL, {kEscape}, IDCANCEL},
      {"retry/cancel, second default: Enter", MB_RETRYCANCEL | MB_DEFBUTTON2, {kReturn}, IDCANCEL},
      {"yes/no/cancel: Enter", MB_YESNOCANCEL | MB_ICONQUESTION, {kReturn}, IDYES},
      {"yes/no/cancel, second default: Enter", MB_YESNOCANCEL | MB_DEFBUTTON2, {kReturn}, IDNO},
      {"yes/no/cancel, third default: Enter", MB_YESNOCANCEL | MB_DEFBUTTON3, {kReturn}, IDCANCEL},
      {"yes/no/cancel: Esc", MB_YESNOCANCEL, {kEscape}, IDCANCEL},
      {"yes/no: Tab then Enter", MB_YESNO, {kTab, kReturn}, IDNO},
      {"abort/retry/ignore, third default: Enter", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {kReturn}, IDIGNORE},
  };
  for (const Case& k : cases) {
    std::vector<TBoxSeen> seen;
    // The answering is arranged before the call because MessageBox does not return until the box
    // is answered. The keys go to the box titled "Settings", and each box met is recorded in seen.
    AnswerBoxes(App.get(), Desk, "Settings", k.Keys, &seen);
    int r = App->MessageBox("Save the settings?", "Settings", k.Flags);
    // The idle handler is cleared so that nothing left from this case acts during the next one.
    App->OnIdle = nullptr;
    EXPECT_EQ(r, k.Want) << k.Name;
    // One record is expected per key typed. The ASSERT also keeps the seen[0] reads below in
    // range.
    ASSERT_EQ(seen.size(), k.Keys.size()) << k.Name;
    EXPECT_EQ(seen[0].Text, "Save the settings?") << k.Name;
    EXPECT_TRUE(seen[0].Dialog) << k.Name;
    EXPECT_FALSE(seen[0].StayOnTop) << k.Name;
    // The box must be destroyed by the time MessageBox returns, not just hidden.
    EXPECT_EQ(FindBox("Settings"), nullptr) << k.Name;
    EXPECT_EQ(App->ActiveForm(), main) << k.Name << ": the form that was active is again";
    EXPECT_FALSE(App->Terminated()) << k.Name;
  }
}

TEST_F(MessageBoxTest, TopmostGivesAStayOnTopWindowAndTheCloseBoxCancels) {
  std::vector<TBoxSeen> seen;
  AnswerBoxes(App.get(), Desk, "Warning", {platform::kReturn}, &seen);
  // This goes through the free function rather than App->MessageBox, so MB_TOPMOST is checked on
  // that path.
  EXPECT_EQ(ShowMessageBox("No card was found.", "Warning", MB_OK | MB_ICONWARNING | MB_TOPMOST), IDOK);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].StayOnTop);

  // After 1000 idle calls the loop is terminated, so a box that never closes ends the test instead
  // of hanging it; the final check proves that limit was not reached.
  int idle = 0;
  App->OnIdle = [&](TObject*, bool&) {
    if (++idle > 1000) App->Terminate();
    // The handler waits for the desktop's queue to drain, then asks for the box to close as its
    // close box would. The result is IDCANCEL for Yes/No/Cancel and IDOK for a box whose only
    // button is OK.
    if (TCustomForm* box = FindBox("Close me"); box && !Desk->PendingEvents()) Desk->RequestClose(box->NativeWindow()->Id());
  };
  EXPECT_EQ(ShowMessageBox("Text", "Close me", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(ShowMessageBox("Text", "Close me", MB_OK), IDOK) << "a box with one button answers with it";
  EXPECT_FALSE(App->Terminated());
}

TEST_F(MessageBoxTest, AStopIconBeeps) {
  int before = Desk->BeepCount();
  // Two Enters are queued, one for each of the two boxes titled "Error".
  AnswerBoxes(App.get(), Desk, "Error", {platform::kReturn, platform::kReturn}, nullptr);
  ShowMessageBox("Failed", "Error", MB_OK | MB_ICONSTOP);
  // A stop icon beeps once. The information box that follows must leave the count unchanged.
  EXPECT_EQ(Desk->BeepCount(), before + 1);
  ShowMessageBox("Note", "Error", MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(Desk->BeepCount(), before + 1);
}

// A box is modal for the mouse's hover too: a control of another window that
// the pointer rests on hears nothing until the box has gone, so it cannot
// open anything that would take the activation from the box.
TEST_F(MessageBoxTest, WhileABoxIsUpThePointerEntersNoOtherWindowsControl) {
  // The probe form and graphic write what they hear to the log, which the later checks read.
  TMessageLog log;
  auto* main = new TProbeForm(App.get(), &log, "main");
  App->RegisterCreatedForm(main);
  main->SetBounds(0, 0, 400, 300);
  auto* probe = new TProbeGraphic(main, &log, "probe");
  probe->SetParent(main);
  probe->SetBounds(10, 10, 100, 100);
  main->Show();
  Settle();
  // The log is cleared here so that only what happens while the box is up, and after it, is
  // counted.
  log.Clear();
  int step = 0;
  bool boxActive = false;
  // The first idle call that finds the box with an empty desktop queue moves the pointer onto the
  // probe. The next one notes whether the box is active and presses Esc, so the move has been
  // fully delivered before the box goes.
  App->OnIdle = [&](TObject*, bool&) {
    TCustomForm* box = FindBox("Settings");
    if (!box || Desk->PendingEvents() != 0) return;
    if (step++ == 0) {
      TPoint p = ScreenOf(probe, 50, 50);
      Desk->MovePointer(p.X, p.Y);
      return;
    }
    boxActive = App->ActiveForm() == box;
    Desk->PressKey(platform::kEscape);
  };
  EXPECT_EQ(App->MessageBox("Text", "Settings", MB_OK), IDOK);
  App->OnIdle = nullptr;
  EXPECT_EQ(log.Lines, std::vector<std::string>{}) << "nothing entered while the box was up";
  EXPECT_TRUE(boxActive);
  // With the box gone, settling lets the pointer's pending entry reach the control it rests on.
  Settle();
  EXPECT_NE(std::find(log.Lines.begin(), log.Lines.end(), "probe enter"), log.Lines.end())
      << "the box gone, the control under the pointer hears of it";
}

}  // namespace

// A box nobody answers fails the test instead of hanging it.
TEST(FixtureGuard, AnUnansweredBoxFailsTheTestAndIsClosed) {
  // Probe runs SetUp and TearDown itself, so that the fixture's complaint about the unanswered box
  // is caught by the fake reporter below rather than failing this test. TestBody is empty only
  // because the base class requires one.
  class Probe : public GuiTest {
   public:
    void TestBody() override {}
    int Run() {
      SetUp();
      int r = App->MessageBox("Nobody answers", "Lonely", MB_OKCANCEL);
      TearDown();
      return r;
    }
  };
  ::testing::TestPartResultArray failures;
  int result = 0;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    Probe p;
    result = p.Run();
  }
  ASSERT_EQ(failures.size(), 1);
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find("waits for an answer: \"Lonely\""),
            std::string::npos);
  // The fixture's closing of the OK/Cancel box makes MessageBox return IDCANCEL.
  EXPECT_EQ(result, IDCANCEL);
}
