// The message loop: sent and posted messages, hidden windows with their own
// procedure, timers, the idle handler and the report of an escaping exception.

#include <gtest/gtest.h>

#include <stdexcept>

#include "gui/widgets/button.h"
#include "gui/kernel/handles.h"
#include "gui_fixture.h"
#include "gui_probes.h"

namespace {

// The cases use the fixture's application, simulated desktop, Settle and Advance as they are.
class MessageLoopTest : public GuiTest {};

TEST_F(MessageLoopTest, PerformAndSendMessageAreSynchronousThroughWndProc) {
  TMessageLog log;
  auto* form = new TForm(App.get());
  // With LogAll set, the probe writes a log line for every message it receives.
  auto* probe = new TProbeWindow(form, &log, "p");
  probe->SetParent(form);
  probe->LogAll = true;

  // Perform goes straight to the control's procedure and logs once. The expected values show the
  // probe answering WParam plus LParam: 2+3=5 here, and 10+20=30 below.
  EXPECT_EQ(probe->Perform(WM_USER + 1, 2, 3), 5);
  EXPECT_EQ(log.Lines, std::vector<std::string>{"p msg " + std::to_string(WM_USER + 1)});
  // Sending to the handle reaches the same procedure and adds a second log line.
  EXPECT_EQ(SendMessage(probe->Handle(), WM_USER + 1, 10, 20), 30);
  EXPECT_EQ(log.Lines.size(), 2u);
  EXPECT_EQ(SendMessage(0xFFFFFF, WM_USER + 1, 1, 1), 0) << "an unknown handle answers 0";
}

TEST_F(MessageLoopTest, PostedMessagesWaitForTheLoopAndKeepTheirOrder) {
  std::vector<std::uintptr_t> got;
  // AllocateHWnd makes a hidden window whose procedure is the lambda. Every such window is freed
  // with DeallocateHWnd before its captured locals go out of scope.
  HWND h = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER) got.push_back(m.WParam);
  });
  for (std::uintptr_t i = 1; i <= 3; ++i) EXPECT_TRUE(PostMessage(h, WM_USER, i, 0));
  EXPECT_TRUE(got.empty()) << "posting does not deliver";
  // Settle runs the loop until the queue is empty, and the three posts arrive in the order they
  // were made.
  Settle();
  EXPECT_EQ(got, (std::vector<std::uintptr_t>{1, 2, 3}));
  DeallocateHWnd(h);
}

TEST_F(MessageLoopTest, APostedMessageToAFreedHandleIsDropped) {
  int got = 0;
  HWND h = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER) ++got;
  });
  // This message is queued while the handle is live, then freed before any loop runs. The Settle
  // below must drop it.
  EXPECT_TRUE(PostMessage(h, WM_USER, 0, 0));
  DeallocateHWnd(h);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0)) << "a dead handle refuses new posts";
  Settle();
  EXPECT_EQ(got, 0);

  // A control freed with a message on its way.
  TMessageLog log;
  auto* form = new TForm(App.get());
  auto* probe = new TProbeWindow(form, &log, "p");
  probe->SetParent(form);
  probe->LogAll = true;
  // The message is still queued when the probe is deleted, so the loop must not deliver it to
  // freed memory; the empty log shows nothing arrived.
  PostMessage(probe->Handle(), WM_USER + 5, 0, 0);
  delete probe;
  Settle();
  EXPECT_TRUE(log.Lines.empty());
}

TEST_F(MessageLoopTest, AllocateHWndProcedureReceivesMessages) {
  std::vector<std::uint32_t> got;
  HWND h = AllocateHWnd([&](TMessage& m) {
    got.push_back(m.Msg);
    // Result set by the procedure becomes the return value of SendMessage.
    m.Result = 42;
  });
  EXPECT_TRUE(IsWindow(h));
  // Any message number reaches the procedure, and sent and posted messages are recorded in the
  // order they arrive.
  EXPECT_EQ(SendMessage(h, 0x4A2, 0, 0), 42);
  PostMessage(h, WM_QUERYNEWPALETTE, 0, 0);
  Settle();
  EXPECT_EQ(got, (std::vector<std::uint32_t>{0x4A2, WM_QUERYNEWPALETTE}));
  DeallocateHWnd(h);
}

TEST_F(MessageLoopTest, TimersFireAfterTheirIntervalUntilKilled) {
  std::vector<std::uintptr_t> ticks;
  HWND h = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_TIMER) ticks.push_back(m.WParam);
  });
  // This sets timer id 7 to fire every 100 ms of the desktop's simulated clock.
  ASSERT_TRUE(SetTimer(h, 7, 100));
  EXPECT_EQ(Desk->TimersHeld(), 1);

  struct Step {
    std::uint64_t Advance;
    std::size_t Ticks;
  };
  // The Advance values add up: after 0 ms and 99 ms there are no ticks; at 100 ms there is one; at
  // 150 ms still one; at 200 ms two; at 300 ms three.
  for (const Step& s : {Step{0, 0}, Step{99, 0}, Step{1, 1}, Step{50, 1}, Step{50, 2}, Step{100, 3}}) {
    Advance(s.Advance);
    EXPECT_EQ(ticks.size(), s.Ticks) << "at " << Desk->NowMs() << " ms";
  }
  for (auto id : ticks) EXPECT_EQ(id, 7u) << "the word parameter is the timer's id";

  EXPECT_TRUE(KillTimer(h, 7));
  EXPECT_EQ(Desk->TimersHeld(), 0);
  // After the kill, a further 1000 ms brings no tick.
  Advance(1000);
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_FALSE(KillTimer(h, 7)) << "a timer dies once";
  DeallocateHWnd(h);
}

TEST_F(MessageLoopTest, ALoopWithNothingElseToDoWaitsForTheNextTimer) {
  int ticks = 0;
  HWND h = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_TIMER && ++ticks == 3) App->Terminate();
  });
  ASSERT_TRUE(SetTimer(h, 1, 250));
  while (!App->Terminated()) App->HandleMessage();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(Desk->NowMs(), 750u);
  DeallocateHWnd(h);
}

TEST_F(MessageLoopTest, ARefusedTimerIsReportedAndAFreedHandleTakesItsTimers) {
  HWND h = AllocateHWnd([](TMessage&) {});
  // With a limit of 0 every timer is refused. With a limit of 1, setting id 1 again only changes
  // its interval, while id 2 would need a second timer and is refused.
  Desk->SetTimerLimit(0);
  EXPECT_FALSE(SetTimer(h, 1, 10));
  Desk->SetTimerLimit(1);
  EXPECT_TRUE(SetTimer(h, 1, 10));
  EXPECT_TRUE(SetTimer(h, 1, 20)) << "setting the same timer again takes no new one";
  EXPECT_FALSE(SetTimer(h, 2, 10));
  // Freeing the handle releases its timer, and afterwards the dead handle can get no timer at all.
  DeallocateHWnd(h);
  EXPECT_EQ(Desk->TimersHeld(), 0);
  EXPECT_FALSE(SetTimer(h, 1, 10)) << "no timer for a dead handle";
}

TEST_F(MessageLoopTest, IdleHandlerRunsOncePerEmptyQueue) {
  int calls = 0;
  // The handler runs once each time the queue empties. With two posts queued, both are handled
  // first, followed by a single idle call.
  App->OnIdle = [&](TObject*, bool&) { ++calls; };
  Settle();
  EXPECT_EQ(calls, 1);
  Settle();
  EXPECT_EQ(calls, 2);
  HWND h = AllocateHWnd([](TMessage&) {});
  PostMessage(h, WM_USER, 0, 0);
  PostMessage(h, WM_USER, 0, 0);
  Settle();
  EXPECT_EQ(calls, 3) << "messages first, then one idle call";
  DeallocateHWnd(h);
}

TEST_F(MessageLoopTest, IdleHandlerThatClearsItselfRunsOnce) {
  int calls = 0;
  App->OnIdle = [&](TObject*, bool&) {
    ++calls;
    // The handler clears itself while it is being called, and the loop must not call it again.
    App->OnIdle = nullptr;
  };
  for (int i = 0; i < 5; ++i) Settle();
  EXPECT_EQ(calls, 1);
}

TEST_F(MessageLoopTest, IdleHandlerNotDoneRunsAgainAtOnce) {
  int calls = 0;
  // While Done stays false the loop calls the handler again without waiting. Calls 1 to 3 leave
  // Done false and call 4 sets it true, so IdleBlocks stays at 0.
  App->OnIdle = [&](TObject*, bool& Done) { Done = ++calls >= 4; };
  Settle();
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(Desk->IdleBlocks(), 0);
}

TEST_F(MessageLoopTest, AnExceptionInATimerIsReportedAndTheLoopGoesOn) {
  int ticks = 0;
  HWND h = AllocateHWnd([&](TMessage& m) {
    // Only the first tick throws. The loop catches the exception and reports it in a box titled
    // with App->Title, whose text has a full stop added.
    if (m.Msg == WM_TIMER && ++ticks == 1) throw Exception("The card did not answer");
  });
  ASSERT_TRUE(SetTimer(h, 1, 100));
  std::vector<TBoxSeen> seen;
  // Enter answers the report box that the first tick's exception raises.
  AnswerBoxes(App.get(), Desk, App->Title, {platform::kReturn}, &seen);
  Advance(100);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Text, "The card did not answer.");
  EXPECT_TRUE(seen[0].Dialog);
  EXPECT_EQ(FindBox(App->Title), nullptr) << "Enter closed the box";
  Advance(100);
  EXPECT_EQ(ticks, 2) << "the timer goes on after the report";
  EXPECT_FALSE(App->Terminated());
  DeallocateHWnd(h);
}

TEST_F(MessageLoopTest, OnExceptionReplacesTheReport) {
  std::vector<std::string> reports;
  // Once OnException is set, each escaping exception goes to it instead of to a box, so both posts
  // are reported and no box appears.
  App->OnException = [&](TObject*, const std::exception& e) { reports.push_back(e.what()); };
  HWND h = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER) throw std::runtime_error("posted failure");
  });
  PostMessage(h, WM_USER, 0, 0);
  PostMessage(h, WM_USER, 0, 0);
  Settle();
  EXPECT_EQ(reports, (std::vector<std::string>{"posted failure", "posted failure"}));
  EXPECT_EQ(FindBox(App->Title), nullptr);
  DeallocateHWnd(h);
}

}  // namespace

// A hidden window with an invalid area must not keep the loop busy: it paints
// when it is shown again, and meanwhile the loop sleeps.
TEST_F(GuiTest, AHiddenInvalidWindowLetsTheLoopSleep) {
  auto* f = new TForm(App.get());
  f->Show();
  Settle();
  f->Hide();
  f->Invalidate();
  EXPECT_LT(Settle(100), 100);
  // Handling one message with nothing to do must block once in the idle wait. A paint kept pending
  // for the hidden form would stop it from blocking.
  int blocks = Desk->IdleBlocks();
  App->HandleMessage();
  EXPECT_EQ(Desk->IdleBlocks(), blocks + 1);
}
