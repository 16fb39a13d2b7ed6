// Each jumper drawing and its option buttons always show the same setting:
// repeated clicks on a drawing, each option button, an already checked
// button, while the panel still waits on the main window and once a popup
// has taken it over (clicked on the screen then).

#include "app_fixture.h"

namespace {

struct TGroup {
  TThreeJumper* Jumper;
  TBoardHighlight* Circle;
  std::vector<TRadioButton*> Buttons;
};

class SyncTest : public MainWindowTest {
 public:
  TGroup Pull() { return {MainForm->PullJumper, MainForm->PullHighlight, {MainForm->PullUpRadio, MainForm->PullDownRadio, MainForm->PullNoRadio}}; }
  TGroup Power() { return {MainForm->BusPowerJumper, MainForm->PowerHighlight, {MainForm->BusPowerRadio, MainForm->ExtPowerRadio}}; }
  TGroup VCC() { return {MainForm->VCCJumper, MainForm->VCCHighlight, {MainForm->VCC5Radio, MainForm->VCC3Radio}}; }

  // The index of the one checked button, or -1 when not exactly one is.
  static int Checked(const TGroup& g) {
    int found = -1, n = 0;
    for (std::size_t i = 0; i < g.Buttons.size(); ++i) {
      if (g.Buttons[i]->Checked()) {
        found = static_cast<int>(i);
        ++n;
      }
    }
    return n == 1 ? found : -1;
  }
  void ClickJumper(TThreeJumper* j, bool onScreen) {
    if (onScreen) ClickOn(j);
    else j->Click();
  }
  void ClickButton(TRadioButton* b, bool onScreen) {
    if (onScreen) ClickAt(b->ClientToScreen({6, b->Height() / 2}).X, b->ClientToScreen({6, b->Height() / 2}).Y);
    else b->Click();
  }
  // Opens the circle's popup pinned, so its panel's controls are on screen.
  void OpenPinned(TBoardHighlight* h) {
    ClickOn(h);
    ASSERT_TRUE(h->Popup() || MainForm->DCINHighlight->Popup());
  }
};

struct TJumperStep {
  TJumperState State;
  int Button;  // index into the group's buttons
};

TEST_F(SyncTest, LoadingRunsNoHandlerAndTheLayoutStatesAgree) {
  Start();
  EXPECT_EQ(MainForm->PullJumper->JumperState(), jsLeft);
  EXPECT_EQ(Checked(Pull()), 0);
  EXPECT_EQ(MainForm->BusPowerJumper->JumperState(), jsRight);
  EXPECT_EQ(Checked(Power()), 0);
  EXPECT_EQ(MainForm->VCCJumper->JumperState(), jsRight);
  EXPECT_EQ(Checked(VCC()), 0);
  EXPECT_EQ(MainForm->PullJumper->Orientation(), otDown);
  EXPECT_FALSE(MainForm->VCCJumper->AllowOpen());
}

TEST_F(SyncTest, RepeatedJumperClicksCheckTheMatchingButton) {
  Start();
  struct Case {
    const char* Name;
    TGroup (SyncTest::*Group)();
    std::vector<TJumperStep> Steps;
  } cases[] = {
      {"pull", &SyncTest::Pull, {{jsRight, 1}, {jsOpen, 2}, {jsLeft, 0}, {jsRight, 1}}},
      // The power jumper skips the open position.
      {"power", &SyncTest::Power, {{jsLeft, 1}, {jsRight, 0}, {jsLeft, 1}, {jsRight, 0}}},
      {"vcc", &SyncTest::VCC, {{jsLeft, 1}, {jsRight, 0}, {jsLeft, 1}}},
  };
  for (bool onScreen : {false, true}) {
    for (const Case& c : cases) {
      TGroup g = (this->*c.Group)();
      if (onScreen) OpenPinned(g.Circle);
      int n = 0;
      for (const TJumperStep& s : c.Steps) {
        SCOPED_TRACE(std::string(c.Name) + (onScreen ? " on screen" : " hidden") + " step " + std::to_string(n++));
        ClickJumper(g.Jumper, onScreen);
        EXPECT_EQ(g.Jumper->JumperState(), s.State);
        EXPECT_EQ(Checked(g), s.Button);
      }
      // Back to the starting setting for the next round.
      ClickButton(g.Buttons[0], onScreen);
    }
  }
}

TEST_F(SyncTest, EachButtonMovesTheJumper) {
  Start();
  struct Case {
    TGroup (SyncTest::*Group)();
    int Button;
    TJumperState State;
  } cases[] = {
      {&SyncTest::Pull, 2, jsOpen},  {&SyncTest::Pull, 1, jsRight}, {&SyncTest::Pull, 0, jsLeft},
      {&SyncTest::Pull, 0, jsLeft},  // already checked: nothing changes
      {&SyncTest::Power, 1, jsLeft}, {&SyncTest::Power, 0, jsRight}, {&SyncTest::Power, 0, jsRight},
      {&SyncTest::VCC, 1, jsLeft},   {&SyncTest::VCC, 0, jsRight},  {&SyncTest::VCC, 0, jsRight},
  };
  for (bool onScreen : {false, true}) {
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(onScreen ? "on screen" : "hidden") + " case " + std::to_string(n++));
      TGroup g = (this->*c.Group)();
      if (onScreen && !(g.Circle->Popup() && g.Circle->Popup()->Visible())) {
        MoveOnto(OnBoard());
        OpenPinned(g.Circle);
      }
      int clicks = 0;
      TNotifyEvent saved = g.Jumper->OnClick;
      g.Jumper->OnClick = [&](TObject* s) {
        ++clicks;
        saved(s);
      };
      ClickButton(g.Buttons[static_cast<std::size_t>(c.Button)], onScreen);
      g.Jumper->OnClick = saved;
      EXPECT_EQ(g.Jumper->JumperState(), c.State);
      EXPECT_EQ(Checked(g), c.Button);
      EXPECT_EQ(clicks, 0);  // setting the jumper from code fires nothing
    }
  }
}

}  // namespace
