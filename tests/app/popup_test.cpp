// The popup window: its size from the panel, its child controls, its place
// from the panel's design position, kept on the screen, and closing by leave.

#include <string>
#include <vector>

#include "app_fixture.h"
#include "gui/widgets/button.h"
#include "gui/widgets/memo.h"
#include "gui/platform/headless/headless_platform.h"
#include "gui/widgets/status_bar.h"

namespace {

using PopupTest = MainWindowTest;

const platform::FrameExtents kTool = platform::HeadlessPlatform::FrameFor(platform::WindowKind::Tool);

TEST_F(PopupTest, SizedFromThePanelWithItsControlsInPlace) {
  Start();
  TBoardHighlight* h = MainForm->DCINHighlight;
  MoveOnto(h);
  TPopupForm* p = h->Popup();
  ASSERT_NE(p, nullptr);
  // A panel 296 x 121 with the default memo height: client 296 x 230.
  EXPECT_EQ(p->ClientWidth(), 296);
  EXPECT_EQ(p->ClientHeight(), 121 + 58 + 51);
  EXPECT_EQ(p->Width(), 296 + kTool.left + kTool.right);
  EXPECT_EQ(p->Constraints().MinWidth, p->Width());
  EXPECT_EQ(p->Constraints().MinHeight, p->Height());
  EXPECT_EQ(p->Caption(), "External Power");
  EXPECT_EQ(p->Tag, htSettings);
  EXPECT_EQ(p->FormStyle(), fsStayOnTop);
  EXPECT_EQ(p->BorderStyle(), bsSizeToolWin);
  EXPECT_EQ(p->Owner(), h);
  auto* w = WindowOf(p);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Kind(), platform::WindowKind::Tool);
  EXPECT_TRUE(w->IsStayOnTop());

  const int cw = p->ClientWidth(), ch = p->ClientHeight();
  struct Child {
    const char* Name;
    TRect Bounds;
    TAnchors Anchors;
  } children[] = {
      {"PopupStatus", Bounds(0, ch - 19, cw, 19), akLeft | akRight | akBottom},
      {"PreviousButton", Bounds(6, ch - 44, 58, 25), akLeft | akBottom},
      {"NextButton", Bounds((cw - 58) / 2, ch - 44, 58, 25), akBottom},
      {"DoneButton", Bounds(cw - 64, ch - 44, 58, 25), akRight | akBottom},
      {"StatusMemo", Bounds(6, ch - 44 - 6 - 58, cw - 12, 58), akLeft | akTop | akRight | akBottom},
  };
  for (const Child& c : children) {
    auto* ctl = dynamic_cast<TControl*>(p->FindComponent(c.Name));
    ASSERT_NE(ctl, nullptr) << c.Name;
    EXPECT_EQ(ctl->BoundsRect(), c.Bounds) << c.Name;
    EXPECT_EQ(ctl->Anchors(), c.Anchors) << c.Name;
    EXPECT_EQ(ctl->Parent(), p) << c.Name;
  }
  EXPECT_EQ(p->PopupStatus, p->FindComponent("PopupStatus"));
  ASSERT_EQ(p->PopupStatus->Panels().Count(), 1);
  EXPECT_EQ(p->PopupStatus->Panels()[0]->Bevel(), pbNone);
  EXPECT_EQ(static_cast<TButton*>(p->FindComponent("NextButton"))->Caption(), "Next");
  auto* memo = static_cast<TMemo*>(p->FindComponent("StatusMemo"));
  EXPECT_TRUE(memo->ReadOnly);
  EXPECT_TRUE(memo->WordWrap());
  EXPECT_EQ(memo->ScrollBars(), ssVertical);
  EXPECT_EQ(memo->Lines().Lines(), MainForm->PowerPanel->Lines().Lines());

  // The panel moved in for good, at the top left, visible, with its final anchors.
  TRadioPanel* panel = MainForm->PowerPanel;
  EXPECT_EQ(panel->Parent(), p);
  EXPECT_EQ(panel->BoundsRect(), Bounds(0, 0, 296, 121));
  EXPECT_TRUE(panel->Visible());
  EXPECT_TRUE(panel->FPlaced);
  EXPECT_EQ(panel->Anchors(), panel->FinalAnchors());
  // The focus went to the panel.
  EXPECT_EQ(p->ActiveControl(), panel);

  // Enlarging the window: the memo grows, the buttons and the status bar follow.
  Desk->UserResizeWindow(w->Id(), cw + 40, ch + 30);
  Settle();
  // Anchored on all four sides: the memo keeps its top and grows.
  EXPECT_EQ(memo->BoundsRect(), Bounds(6, ch - 44 - 6 - 58, cw + 40 - 12, 58 + 30));
  EXPECT_EQ(static_cast<TControl*>(p->FindComponent("DoneButton"))->Left(), cw + 40 - 64);
  EXPECT_EQ(p->PopupStatus->BoundsRect(), Bounds(0, ch + 30 - 19, cw + 40, 19));
}

TEST_F(PopupTest, PlacedAtThePanelsDesignPlaceMovedWithTheBoardAndKeptOnScreen) {
  Desk->SetScreenSize(1024, 768);
  Start();
  TBoardImage* b = MainForm->BoardImage1;
  // Left = board Left - (design Left - panel Left), likewise Top.
  struct Case {
    TBoardHighlight* H;
    int PanelLeft, PanelTop;
  } cases[] = {
      {MainForm->PullHighlight, 488, 152},
      {MainForm->VCCHighlight, 272, 152},
      {MainForm->DataHighlight, 760, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.H->Name());
    MoveOnto(OnBoard());
    MoveOnto(c.H);
    TPopupForm* p = c.H->Popup();
    ASSERT_NE(p, nullptr);
    int left = b->Left() - (b->FDesignLeft - c.PanelLeft);
    int top = b->Top() - (b->FDesignTop - c.PanelTop);
    if (left + p->Width() > 1024) left = 1024 - p->Width();
    if (top + p->Height() > 768) top = 768 - p->Height();
    EXPECT_EQ(p->Left(), left);
    EXPECT_EQ(p->Top(), top);
  }
  // A panel at Left -120 on a board that has not moved far: clamped to 0.
  MoveOnto(OnBoard());
  MoveOnto(MainForm->USBHighlight);
  ASSERT_GT(b->FDesignLeft - (-120), b->Left());
  EXPECT_EQ(MainForm->USBHighlight->Popup()->Left(), 0);
  // The power popup would pass the lower edge of the screen: moved up onto it.
  MoveOnto(OnBoard());
  MoveOnto(MainForm->PowerHighlight);
  TPopupForm* p = MainForm->PowerHighlight->Popup();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Top() + p->Height(), 768);
}

TEST_F(PopupTest, LowPanelsGetTheMinimumWindowAndNoPanelTheDefault) {
  Start();
  // USBPanel is 233 x 9: the client is 9 + 58 + 51 high, above the minimum.
  MoveOnto(MainForm->USBHighlight);
  TPopupForm* p = MainForm->USBHighlight->Popup();
  EXPECT_EQ(p->ClientHeight(), 9 + 58 + 51);
  EXPECT_GE(p->Width(), 194);
  EXPECT_GE(p->Height(), 122);

  // A highlight without a panel: 194 x 141 outside, an empty memo, Done focused,
  // below the board image.
  auto* bare = new TBoardHighlight(MainForm);
  bare->SetParent(MainForm->BoardImage1);
  bare->SetBounds(250, 300, 30, 30);
  bare->SetTitle("Bare");
  Settle();
  MoveOnto(OnBoard());
  MoveOnto(bare);
  TPopupForm* q = bare->Popup();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Width(), 194);
  EXPECT_EQ(q->Height(), 141);
  auto* memo = static_cast<TMemo*>(q->FindComponent("StatusMemo"));
  EXPECT_EQ(memo->Height(), 58);
  EXPECT_EQ(memo->Text(), "");
  EXPECT_EQ(q->ActiveControl(), q->FindComponent("DoneButton"));
  TBoardImage* b = MainForm->BoardImage1;
  int top = b->Top() + b->Height() + 38;
  if (top + q->Height() > Desk->ScreenSize().Y) top = Desk->ScreenSize().Y - q->Height();
  EXPECT_EQ(q->Left(), b->Left());
  EXPECT_EQ(q->Top(), top);
}

TEST_F(PopupTest, APanelNarrowerThanTheMinimumGetsAWiderWindowItsControlsFollow) {
  Start();
  auto* panel = new TRadioPanel(MainForm);
  panel->SetParent(MainForm);
  panel->SetBounds(10, 10, 100, 20);
  panel->SetMemoHeight(30);
  auto* h = new TBoardHighlight(MainForm);
  h->SetParent(MainForm->BoardImage1);
  h->SetBounds(250, 300, 30, 30);
  h->SetTitle("Narrow");
  h->SetRadioPanel(panel);
  Settle();
  MoveOnto(h);
  TPopupForm* p = h->Popup();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Width(), 194);
  EXPECT_EQ(p->Height(), std::max(122, 20 + 30 + 51 + kTool.top + kTool.bottom));
  auto* done = static_cast<TControl*>(p->FindComponent("DoneButton"));
  EXPECT_EQ(done->Left(), p->ClientWidth() - 64);
  EXPECT_EQ(static_cast<TControl*>(p->FindComponent("StatusMemo"))->Width(), p->ClientWidth() - 12);
}

TEST_F(PopupTest, MovingInsideThePopupDoesNotCloseItLeavingItDoes) {
  Start();
  TBoardHighlight* h = MainForm->VCCHighlight;
  MoveOnto(h);
  TPopupForm* p = h->Popup();
  // From the circle into the popup: pinned, closes on leave.
  MoveOnto(p->ClientToScreen({2, 2}));
  ASSERT_TRUE(p->FCloseOnLeave);
  auto* memo = static_cast<TControl*>(p->FindComponent("StatusMemo"));
  MoveOnto(memo);
  MoveOnto(p->ClientToScreen({2, p->ClientHeight() - 30}));  // the popup's own background
  EXPECT_TRUE(p->Visible());
  MoveOnto(OnBoard());
  EXPECT_FALSE(p->Visible());
  EXPECT_FALSE(p->FCloseOnLeave);
}

TEST_F(PopupTest, ThePanelsActivationHandlersComeWithIt) {
  Start();
  int activated = 0, deactivated = 0;
  MainForm->VCCPanel->OnActivate = [&](TObject* s) {
    EXPECT_EQ(s, MainForm->VCCHighlight->Popup());
    ++activated;
  };
  MainForm->VCCPanel->OnDeactivate = [&](TObject*) { ++deactivated; };
  ClickOn(MainForm->VCCHighlight);
  EXPECT_EQ(activated, 1);
  MainForm->SetFocus();
  Settle();
  EXPECT_EQ(deactivated, 1);
}

TEST_F(PopupTest, APopupReportsThroughTheCallbacksItsMakerSets) {
  Start();
  // A popup of no circle at all.
  auto* p = new TPopupForm(MainForm);
  p->SetBounds(40, 40, 260, 170);
  std::vector<std::string> heard;
  p->OnActiveChange = [&](bool Active) { heard.push_back(Active ? "active" : "inactive"); };
  auto tell = [&](const char* what) {
    return [&heard, what](TObject* s) { heard.push_back(what + static_cast<TComponent*>(s)->Name()); };
  };
  p->OnPrevious = tell("previous from ");
  p->OnNext = tell("next from ");
  p->OnDone = tell("done from ");
  p->OnEscape = [&] { heard.push_back(p->Visible() ? "escape, shown" : "escape, closed"); };
  TButton* done = p->MakeControls(40, nullptr);
  EXPECT_EQ(done, p->FindComponent("DoneButton"));
  p->Show();
  Settle();
  for (const char* b : {"PreviousButton", "NextButton", "DoneButton"}) ClickOn(static_cast<TControl*>(p->FindComponent(b)));
  EXPECT_TRUE(p->Visible());
  Press(platform::kEscape);
  EXPECT_FALSE(p->Visible());
  EXPECT_EQ(heard, (std::vector<std::string>{"active", "previous from PreviousButton", "next from NextButton",
                                             "done from DoneButton", "inactive", "escape, closed"}));
}

TEST_F(PopupTest, ItsCircleHearsThePopupsActivationAndButtons) {
  Start();
  TBoardHighlight* vcc = MainForm->VCCHighlight;
  ClickOn(vcc);
  TPopupForm* p = vcc->Popup();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(vcc->PopupActive());
  MainForm->SetFocus();
  Settle();
  EXPECT_FALSE(vcc->PopupActive());
  p->SetFocus();
  Settle();
  EXPECT_TRUE(vcc->PopupActive());
  // Next goes through the popup's callback to the circle, whose tour wraps
  // from the last setting to the first.
  int nexts = 0;
  TNotifyEvent next = p->OnNext;
  p->OnNext = [&](TObject* s) {
    ++nexts;
    next(s);
  };
  ClickOn(static_cast<TControl*>(p->FindComponent("NextButton")));
  EXPECT_EQ(nexts, 1);
  EXPECT_FALSE(p->Visible());
  ASSERT_NE(MainForm->PullHighlight->Popup(), nullptr);
  EXPECT_TRUE(MainForm->PullHighlight->Popup()->Visible());
  EXPECT_TRUE(MainForm->PullHighlight->Pinned());
}

}  // namespace
