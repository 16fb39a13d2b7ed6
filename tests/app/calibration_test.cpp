// The supporter's calibration cycle, driven by a host window of our own that
// fills the channel displays: the lines each pass writes, the all-bad flag and
// its failure box with Retry and Cancel, the buttons given back at the end, the
// box for a missing channel handler, a pass due while the help window is
// pending, and a host handler that fails.

#include <gmock/gmock.h>

#include <memory>

#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/setup_supporter.h"
#include "gui/widgets/button.h"
#include "gui/gui_fixture.h"
#include "gui/gui_probes.h"
#include "gui/kernel/handles.h"
#include "gui/widgets/memo.h"

namespace {

// What a message box showed when it opened.
struct TBox {
  std::string Caption;
  std::string Text;
  bool StayOnTop = false;
  bool Dialog = false;
  std::string Buttons;  // captions in order, the default one marked with '*'
  bool Exclamation = false;
  int TimersHeld = -1;  // timers running while the box is open
};

// How the user answers one box: the caption of the button to click, after the
// box has stayed open for HoldMs of the clock.
struct TAnswer {
  std::string Click;
  int HoldMs = 0;
};

class CalibrationTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Host = new TForm(App.get());
    App->RegisterCreatedForm(Host);
    Host->SetBounds(0, 0, 640, 400);
    Sup = new TSetupSupporter(Host);
    Sup->Channels = 4;
    for (int i = 0; i < 2; ++i) {
      Memos[i] = MakeMemo(5, 10 + 200 * i);
      auto* b = new TButton(Host);
      b->SetParent(Host);
      b->SetBounds(10 + 200 * i, 150, 80, 25);
      b->SetCaption("Stop");
      b->OnClick = [this](TObject*) { Clicks.push_back("stop"); };
      Buttons[i] = b;
      auto* hide = new TButton(Host);
      hide->SetParent(Host);
      hide->SetBounds(10 + 200 * i, 200, 80, 25);
      hide->SetCaption("Hide me");
      Hides[i] = hide;
      Sup->FChannelDisplays.push_back({&Memos[i], &Buttons[i], &Hides[i], nullptr});
    }
    Sup->SetOnBeginCalib([this](TObject* s) {
      EXPECT_EQ(s, Sup);
      ++Passes;
    });
    Sup->OnGetCalibString = [this](TObject* s, std::uint8_t ch, bool& bad) {
      EXPECT_EQ(s, Sup);
      Entry += bad ? '1' : '0';
      if (Rule) Rule(ch, bad);
      return "p" + std::to_string(Passes) + "c" + std::to_string(ch);
    };
    Sup->OnStartButtonClick = [this](TObject*) { Clicks.push_back("start"); };
    // A box no step expects fails the test instead of waiting for ever.
    AnswerWith({});
    Host->Show();
    Settle();
  }

  TMemo* MakeMemo(int lines, int left) {
    auto* m = new TMemo(Host);
    m->SetParent(Host);
    m->SetBounds(left, 10, 180, 120);
    for (int i = 0; i < lines; ++i) m->Lines().Add("line " + std::to_string(i));
    return m;
  }
  std::vector<std::string> LinesOf(TMemo* m) const { return m->Lines().Lines(); }
  // The lines pass p writes for channels 0 .. n-1.
  static std::vector<std::string> Written(int p, int n) {
    std::vector<std::string> v;
    for (int ch = 0; ch < n; ++ch) v.push_back("Channel " + std::to_string(ch) + "\tp" + std::to_string(p) + "c" + std::to_string(ch));
    return v;
  }
  std::string Captions() const { return Buttons[0]->Caption() + "," + Buttons[1]->Caption(); }

  // Answers the message boxes the loop shows, in order, by clicking a button
  // with the mouse, and notes what each box showed. An unexpected box, or one
  // that is never answered, fails the test and ends the loop. Stays in place
  // until replaced.
  void AnswerWith(std::vector<TAnswer> answers) {
    struct State {
      std::size_t Next = 0;
      int Idles = 0;
      platform::WindowId Current = 0;  // the box being answered, by its window
      std::uint64_t Since = 0;
      bool Clicked = false;
    };
    auto st = std::make_shared<State>();
    App->OnIdle = [this, st, answers = std::move(answers)](TObject*, bool&) {
      TCustomForm* box = nullptr;
      for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        if (f->Visible() && f->BorderStyle() == bsDialog) box = f;
      }
      if (!box) {
        st->Current = 0;
        return;
      }
      if (++st->Idles > 5000) {
        ADD_FAILURE() << "a message box was not answered";
        App->Terminate();
        return;
      }
      // A box may follow the one just answered without a moment in between.
      if (box->NativeWindow()->Id() != st->Current) {
        st->Current = box->NativeWindow()->Id();
        st->Clicked = false;
        st->Since = Desk->NowMs();
        if (st->Next >= answers.size()) {
          ADD_FAILURE() << "an unexpected message box: " << BoxText(box);
          App->Terminate();
          return;
        }
        Boxes.push_back(Describe(box));
      }
      if (st->Clicked || Desk->PendingEvents() != 0) return;
      const TAnswer& a = answers[st->Next];
      if (Desk->NowMs() < st->Since + static_cast<std::uint64_t>(a.HoldMs)) {
        Desk->AdvanceClock(100);
        return;
      }
      for (TWinControl* c : box->WinControls()) {
        auto* b = dynamic_cast<TButton*>(c);
        if (!b || b->Caption() != a.Click) continue;
        const TPoint p = b->ClientToScreen({b->Width() / 2, b->Height() / 2});
        Desk->Click(p.X, p.Y);
        st->Clicked = true;
        ++st->Next;
        return;
      }
      ADD_FAILURE() << "no button " << a.Click << " on the box " << box->Caption();
      App->Terminate();
    };
  }
  TBox Describe(TCustomForm* box) const {
    TBox b;
    b.Caption = box->Caption();
    b.Text = BoxText(box);
    platform::HeadlessWindow* w = WindowOf(box);
    b.StayOnTop = w && w->IsStayOnTop();
    b.Dialog = w && w->Kind() == platform::WindowKind::Dialog;
    for (TWinControl* c : box->WinControls()) {
      if (auto* btn = dynamic_cast<TButton*>(c)) b.Buttons += (b.Buttons.empty() ? "" : " ") + btn->Caption() + (btn->Default ? "*" : "");
    }
    for (TControl* c : box->DrawnControls()) {
      // The warning sign is a filled amber triangle.
      if (c->ClassName() == "TMessageIcon" && w) b.Exclamation = w->Pixel(c->Left() + 8, c->Top() + 27) == RGBColor(0xF0, 0xC0, 0x20);
    }
    b.TimersHeld = Desk->TimersHeld();
    return b;
  }

  TForm* Host = nullptr;
  TSetupSupporter* Sup = nullptr;
  TMemo* Memos[2] = {};
  TButton* Buttons[2] = {};
  TControl* Hides[2] = {};
  int Passes = 0;
  std::string Entry;  // the all-bad flag as each channel handler found it, '1' or '0'
  std::function<void(std::uint8_t, bool&)> Rule;
  std::vector<std::string> Clicks;
  std::vector<TBox> Boxes;
};

const char* const kFailureText =
    "Total A/D failure. The card may not be installed, or it may be installed at a different base address.";

TEST_F(CalibrationTest, EachPassWritesEveryChannelIntoEveryListAndHidesTheHostsControls) {
  Rule = [](std::uint8_t ch, bool& bad) { if (ch == 1) bad = false; };
  Sup->SetCalibrating(true);
  EXPECT_TRUE(Sup->FCalibrating);
  EXPECT_EQ(Desk->TimersHeld(), 1);
  Advance(99);
  EXPECT_EQ(Passes, 0);
  Advance(1);
  ASSERT_EQ(Passes, 1);
  EXPECT_EQ(Entry, "1100");
  std::vector<std::string> want = Written(1, 4);
  want.push_back("line 4");  // beyond the channels: untouched
  EXPECT_EQ(LinesOf(Memos[0]), want);
  EXPECT_EQ(LinesOf(Memos[1]), want);
  EXPECT_EQ(Memos[0]->Lines().Strings(2), "Channel 2\tp1c2");
  EXPECT_FALSE(Hides[0]->Visible());
  EXPECT_FALSE(Hides[1]->Visible());
  EXPECT_EQ(Captions(), "Stop,Stop") << "a calibration's start leaves the buttons alone";
  EXPECT_TRUE(Boxes.empty());

  // The supporter reads the host's references at every pass: a list put in
  // their place, and controls shown again, are what the next pass uses.
  TMemo* replaced = Memos[1];
  Memos[1] = MakeMemo(4, 420);
  Hides[0]->Show();
  Advance(100);
  ASSERT_EQ(Passes, 2);
  EXPECT_EQ(LinesOf(Memos[1]), Written(2, 4));
  EXPECT_EQ(LinesOf(replaced), want);
  EXPECT_FALSE(Hides[0]->Visible());
  EXPECT_TRUE(Sup->FCalibrating);
  EXPECT_EQ(Desk->TimersHeld(), 1);

  // Switched off by the host: no more passes, no timer.
  Sup->SetCalibrating(false);
  EXPECT_EQ(Desk->TimersHeld(), 0);
  Advance(1000);
  EXPECT_EQ(Passes, 2);
  EXPECT_EQ(Captions(), "Stop,Stop");
}

TEST_F(CalibrationTest, TheAllBadFlagStartsTrueEachPassAndOnlyItsFinalValueCounts) {
  struct Case {
    const char* Name;
    std::uint8_t Channels;
    const char* Acts;   // per channel: '.' leaves the flag, 'c' clears it, 's' sets it
    const char* Entry;  // the flag each handler is given
    bool Failure;
  };
  const Case cases[] = {
      {"no channel clears it", 4, "....", "1111", true},
      {"the first clears it", 4, "c...", "1000", false},
      {"the last clears it", 4, "...c", "1111", false},
      {"cleared, then set back", 4, "c.s.", "1001", true},
      {"set back, then cleared again", 4, "cs.c", "1011", false},
      {"no channels at all", 0, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Sup->Channels = c.Channels;
    const std::string acts = c.Acts;
    Rule = [acts](std::uint8_t ch, bool& bad) {
      if (acts[ch] == 'c') bad = false;
      if (acts[ch] == 's') bad = true;
    };
    Passes = 0;
    Entry.clear();
    Boxes.clear();
    AnswerWith({{"Cancel"}});
    Sup->SetCalibrating(true);
    Advance(100);
    EXPECT_EQ(Passes, 1);
    EXPECT_EQ(Entry, c.Entry);
    EXPECT_EQ(Boxes.size(), c.Failure ? 1u : 0u);
    EXPECT_EQ(Sup->FCalibrating, !c.Failure);
    if (!c.Failure) {
      // The next pass begins with the flag set again.
      Advance(100);
      EXPECT_EQ(Passes, 2);
      EXPECT_EQ(Entry, std::string(c.Entry) + c.Entry);
      Sup->SetCalibrating(false);
    }
    AnswerWith({});
  }
}

TEST_F(CalibrationTest, FailureBoxRetryGivesANewPassAfter100msAndCancelGivesTheButtonsBack) {
  AnswerWith({{"&Retry"}, {"Cancel"}});
  Sup->SetCalibrating(true);
  struct Step {
    int Ms;
    int Passes;
    std::size_t Boxes;
    bool Calibrating;
    int Timers;
    const char* Captions;
  };
  const Step steps[] = {
      {100, 1, 1, true, 1, "Stop,Stop"},    // all bad: the box; Retry
      {99, 1, 1, true, 1, "Stop,Stop"},     // the period began at the answer
      {1, 2, 2, false, 0, "Start,Start"},   // all bad again: Cancel
      {1000, 2, 2, false, 0, "Start,Start"},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    Advance(static_cast<std::uint64_t>(s.Ms));
    EXPECT_EQ(Passes, s.Passes);
    EXPECT_EQ(Boxes.size(), s.Boxes);
    EXPECT_EQ(Sup->FCalibrating, s.Calibrating);
    EXPECT_EQ(Desk->TimersHeld(), s.Timers);
    EXPECT_EQ(Captions(), s.Captions);
  }
  for (const TBox& b : Boxes) {
    EXPECT_EQ(b.Caption, "Total A/D failure");
    EXPECT_EQ(b.Text, kFailureText);
    EXPECT_TRUE(b.Dialog);
    EXPECT_TRUE(b.StayOnTop);
    EXPECT_EQ(b.Buttons, "&Retry Cancel*");
    EXPECT_TRUE(b.Exclamation);
    EXPECT_EQ(b.TimersHeld, 0) << "the timer stops before the box opens";
  }
  AnswerWith({});
  // The buttons now carry the host's start handler.
  ClickAt(ScreenOf(Buttons[1], 5, 5).X, ScreenOf(Buttons[1], 5, 5).Y);
  EXPECT_THAT(Clicks, testing::ElementsAre("start"));
}

TEST_F(CalibrationTest, ATimerRefusedOnRetryIsReportedAndTheFlagKeepsItsValue) {
  AnswerWith({{"&Retry"}, {"OK"}});
  Sup->SetCalibrating(true);
  Desk->SetTimerLimit(0);  // the running timer stays; a new one is refused
  Advance(100);
  AnswerWith({});
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0].Caption, "Total A/D failure");
  EXPECT_EQ(Boxes[1].Caption, App->Title);
  EXPECT_EQ(Boxes[1].Text, "Not enough timers available.");
  EXPECT_TRUE(Sup->FCalibrating);
  EXPECT_EQ(Desk->TimersHeld(), 0);
  Advance(1000);
  EXPECT_EQ(Passes, 1);
  EXPECT_EQ(Captions(), "Stop,Stop");
}

TEST_F(CalibrationTest, WhatTheEndGivesTheButtons) {
  struct Case {
    const char* Name;
    bool ChangeButtons;
    bool StartHandler;
    const char* Captions;
    std::vector<std::string> Clicks;  // after clicking both buttons
  };
  const Case cases[] = {
      {"handler and caption given back", true, true, "Start,Start", {"start", "start"}},
      {"no start handler: given back empty", true, false, "Start,Start", {}},
      {"buttons left alone", false, true, "Stop,Stop", {"stop", "stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (TButton* b : Buttons) {
      b->SetCaption("Stop");
      b->OnClick = [this](TObject*) { Clicks.push_back("stop"); };
    }
    Clicks.clear();
    Sup->ChangeButtons = c.ChangeButtons;
    if (c.StartHandler) Sup->OnStartButtonClick = [this](TObject*) { Clicks.push_back("start"); };
    else Sup->OnStartButtonClick = nullptr;
    AnswerWith({{"Cancel"}});
    Sup->SetCalibrating(true);
    Advance(100);
    AnswerWith({});
    EXPECT_FALSE(Sup->FCalibrating);
    EXPECT_EQ(Desk->TimersHeld(), 0);
    EXPECT_EQ(Captions(), c.Captions);
    for (TButton* b : Buttons) ClickAt(ScreenOf(b, 5, 5).X, ScreenOf(b, 5, 5).Y);
    EXPECT_EQ(Clicks, c.Clicks);
  }
}

TEST_F(CalibrationTest, WithoutChannelDisplaysThePassesStillAskForEveryChannel) {
  Sup->FChannelDisplays.clear();
  AnswerWith({{"Cancel"}});
  Sup->SetCalibrating(true);
  Advance(100);
  AnswerWith({});
  EXPECT_EQ(Passes, 1);
  EXPECT_EQ(Entry, "1111");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_FALSE(Sup->FCalibrating);
  // Nothing hidden, written or given back.
  EXPECT_TRUE(Hides[0]->Visible());
  EXPECT_EQ(LinesOf(Memos[0]).front(), "line 0");
  EXPECT_EQ(Captions(), "Stop,Stop");
}

TEST_F(CalibrationTest, ListsShorterThanTheChannelsGetTheMissingLines) {
  Memos[0]->Lines().SetLines({"only"});
  Memos[1]->Lines().Clear();
  Rule = [](std::uint8_t, bool& bad) { bad = false; };
  Sup->SetCalibrating(true);
  Advance(100);
  EXPECT_EQ(Passes, 1);
  EXPECT_EQ(LinesOf(Memos[0]), Written(1, 4));
  EXPECT_EQ(LinesOf(Memos[1]), Written(1, 4));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(Sup->FCalibrating);
  // Channel numbers have no leading zeros.
  Sup->Channels = 12;
  Advance(100);
  EXPECT_EQ(Memos[0]->Lines().Strings(10), "Channel 10\tp2c10");
  Sup->SetCalibrating(false);
}

TEST_F(CalibrationTest, MissingChannelHandlerShowsItsBoxAndEnds) {
  Sup->OnGetCalibString = nullptr;
  AnswerWith({{"OK"}});
  Sup->SetCalibrating(true);
  Advance(100);
  AnswerWith({});
  EXPECT_EQ(Passes, 1) << "the pass begins before the handler is missed";
  ASSERT_EQ(Boxes.size(), 1u);
  const TBox& b = Boxes[0];
  EXPECT_EQ(b.Caption, "OnGetCalibString Not Assigned");
  EXPECT_EQ(b.Text, "Error: calibration begun, but OnGetCalibString isn't assigned.");
  EXPECT_TRUE(b.Dialog);
  EXPECT_TRUE(b.StayOnTop);
  EXPECT_EQ(b.Buttons, "OK*");
  EXPECT_TRUE(b.Exclamation);
  EXPECT_EQ(b.TimersHeld, 0);
  EXPECT_FALSE(Sup->FCalibrating);
  EXPECT_EQ(Captions(), "Start,Start");
  EXPECT_TRUE(Hides[0]->Visible()) << "the pass ended before hiding anything";
  EXPECT_EQ(LinesOf(Memos[0]).front(), "line 0");
  Advance(1000);
  EXPECT_EQ(Passes, 1);
}

TEST_F(CalibrationTest, APassDueWhileTheHelpWindowIsPendingShowsItInstead) {
  App->OnIdle = [this](TObject* s, bool& done) { Sup->StartupIdle(s, done); };
  Settle();
  ASSERT_NE(Sup->FHelpForm, nullptr);
  ASSERT_TRUE(Sup->FHelpPending);
  AnswerWith({});
  Rule = [](std::uint8_t, bool& bad) { bad = false; };
  Sup->SetCalibrating(true);
  Advance(100);
  EXPECT_TRUE(Sup->FHelpForm->Visible());
  EXPECT_FALSE(Sup->FHelpPending);
  EXPECT_EQ(Passes, 0);
  EXPECT_EQ(Entry, "");
  EXPECT_EQ(Desk->TimersHeld(), 1) << "the calibration keeps the timer";
  Advance(100);
  EXPECT_EQ(Passes, 1);
  EXPECT_EQ(LinesOf(Memos[0]).front(), "Channel 0\tp1c0");
  Sup->SetCalibrating(false);
}

TEST_F(CalibrationTest, AFailingHostHandlerIsReportedOnceAndTheCalibrationGoesOn) {
  struct Case {
    const char* Name;
    bool InBegin;  // else in the channel handler, at channel 2
    const char* Entry;
    std::vector<std::string> FirstPassLines;
  };
  const Case cases[] = {
      {"begin handler", true, "", {"line 0", "line 1", "line 2", "line 3"}},
      {"channel handler", false, "100", {"Channel 0\tp1c0", "Channel 1\tp1c1", "line 2", "line 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Passes = 0;
    Entry.clear();
    Boxes.clear();
    Memos[0]->Lines().SetLines({"line 0", "line 1", "line 2", "line 3"});
    bool failed = false;
    Sup->SetOnBeginCalib([&, this](TObject*) {
      ++Passes;
      if (c.InBegin && !failed) {
        failed = true;
        throw Exception("probe failure");
      }
    });
    Rule = [&](std::uint8_t ch, bool& bad) {
      if (!c.InBegin && ch == 2 && !failed) {
        failed = true;
        throw Exception("probe failure");
      }
      bad = false;
    };
    // The report stays open for half a second of ticks.
    AnswerWith({{"OK", 500}});
    Sup->SetCalibrating(true);
    Advance(100);
    AnswerWith({});
    ASSERT_EQ(Boxes.size(), 1u) << "one failure, one report";
    EXPECT_EQ(Boxes[0].Caption, App->Title);
    EXPECT_EQ(Boxes[0].Text, "probe failure.");
    EXPECT_EQ(Boxes[0].TimersHeld, 1) << "the calibration stays on while it is reported";
    EXPECT_EQ(Passes, 1) << "the ticks while the report is open make no pass";
    EXPECT_EQ(Entry, c.Entry);
    EXPECT_EQ(LinesOf(Memos[0]), c.FirstPassLines);
    EXPECT_TRUE(Sup->FCalibrating);
    EXPECT_EQ(Desk->TimersHeld(), 1);

    Advance(100);
    EXPECT_EQ(Passes, 2);
    EXPECT_EQ(LinesOf(Memos[0]), Written(2, 4));
    EXPECT_EQ(Boxes.size(), 1u);
    Sup->SetCalibrating(false);
  }
}

TEST_F(CalibrationTest, DestroyedWhileCalibratingLeavesNoTimer) {
  Rule = [](std::uint8_t, bool& bad) { bad = false; };
  Sup->SetCalibrating(true);
  Advance(100);
  ASSERT_EQ(Passes, 1);
  const HWND timerWindow = Sup->FTimerWindow;
  delete Sup;
  Sup = nullptr;
  EXPECT_FALSE(IsWindow(timerWindow));
  EXPECT_EQ(Desk->TimersHeld(), 0);
  Advance(500);
  EXPECT_EQ(Passes, 1);
}

}  // namespace
