// Hover, linking and pinning of the circles, as a person moving the mouse sees
// them: step tables of pointer moves and clicks with the state after each.

#include <set>

#include "app_fixture.h"
#include "gui/graphics/canvas.h"

namespace {

using HoverTest = MainWindowTest;

// MoveIntoPopup goes 4 pixels into the owner's popup. MoveOffScreenEdge goes to the top-right
// pixel of the screen.
enum TAct { MoveToCircle, MoveToPartner, MoveToBoard, MoveIntoPopup, MoveOffScreenEdge, ClickCircle, ClickPartner, PressDone };

// Each step gives its action and the state expected after it. Hot and PartnerHot are for the two
// circles. Shown and Pinned are for the owner's popup. Active is for both circles and the popup.
// Checked is for the circle's menu item.
struct TStep {
  TAct Act;
  bool Hot, PartnerHot, Shown, Pinned, Active, Checked;
};

class HoverSteps : public HoverTest {
 protected:
  // Runs the steps on a circle and its linked partner (or itself), checking
  // the group's state after each.
  void Run(TBoardHighlight* circle, TBoardHighlight* partner, TBoardHighlight* owner, const std::string& category,
           const std::vector<TStep>& steps) {
    // The owner is the member that holds the popup; for a single circle, circle, partner and owner
    // are all the same object. Every step also checks that at most one popup is shown.
    int n = 0;
    for (const TStep& s : steps) {
      SCOPED_TRACE("step " + std::to_string(n++));
      switch (s.Act) {
        case MoveToCircle: MoveOnto(circle); break;
        case MoveToPartner: MoveOnto(partner); break;
        case MoveToBoard: MoveOnto(OnBoard()); break;
        // MoveIntoPopup and PressDone need the owner to have a popup at that step.
        case MoveIntoPopup: MoveOnto(owner->Popup()->ClientToScreen({4, 4})); break;
        case MoveOffScreenEdge: MoveTo(Desk->ScreenSize().X - 1, 0); break;
        case ClickCircle: ClickOn(circle); break;
        case ClickPartner: ClickOn(partner); break;
        case PressDone: {
          // The Done button is found by name on the owner's popup.
          auto* done = dynamic_cast<TControl*>(owner->Popup()->FindComponent("DoneButton"));
          ASSERT_NE(done, nullptr);
          ClickOn(done);
          break;
        }
      }
      EXPECT_EQ(circle->Hot(), s.Hot);
      EXPECT_EQ(partner->Hot(), s.PartnerHot);
      TPopupForm* p = owner->Popup();
      EXPECT_EQ(p && p->Visible(), s.Shown);
      EXPECT_EQ(owner->Pinned(), s.Pinned);
      // Active must agree across both circles and the popup itself: they gain and lose it
      // together.
      EXPECT_EQ(circle->PopupActive(), s.Active);
      EXPECT_EQ(partner->PopupActive(), s.Active);
      EXPECT_EQ(p && p->Active(), s.Active);
      // The menu item sits under the given category with the circle's title as its caption. It is
      // checked only while the popup is pinned and active.
      TMenuItem* item = ItemOf(category, circle->Title());
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Checked(), s.Checked);
      EXPECT_LE(ShownPopups(), 1);
    }
  }
};

TEST_F(HoverSteps, EnterLeaveToBoardPinByMovingIntoThePopupAndLeaveIt) {
  Start();
  TBoardHighlight* h = MainForm->PullHighlight;
  // The table shows that Pinned stays true after the popup closes when the pointer leaves it or
  // Done is pressed. It is cleared by the next hover, which shows the popup unpinned.
  Run(h, h, h, "&Settings",
      {
          // hot  partner shown  pinned active checked
          {MoveToCircle, true, true, true, false, true, false},
          {MoveToBoard, false, false, false, false, false, false},
          {MoveToCircle, true, true, true, false, true, false},
          {MoveIntoPopup, true, true, true, true, true, true},
          {MoveToBoard, false, false, false, true, false, false},  // leaves the popup: it closes
          {MoveToCircle, true, true, true, false, true, false},     // shown again, unpinned
          {ClickCircle, true, true, true, true, true, true},
          {MoveToBoard, true, true, true, true, true, true},  // pinned: stays
          {PressDone, false, false, false, true, false, false},
      });
}

TEST_F(HoverSteps, LinkedPairShareOnePopup) {
  Start();
  TBoardHighlight* power = MainForm->PowerHighlight;
  TBoardHighlight* dcin = MainForm->DCINHighlight;
  // Entering DCIN first makes it the owner; the partner shows its popup.
  Run(dcin, power, dcin, "&Settings",
      {
          {MoveToCircle, true, true, true, false, true, false},
          {MoveToBoard, false, false, false, false, false, false},
          {MoveToPartner, true, true, true, false, true, false},
          {MoveToBoard, false, false, false, false, false, false},
          {ClickPartner, true, true, true, true, true, true},  // the member without the popup pins the owner's
          {MoveToBoard, true, true, true, true, true, true},
      });
  // The partner never creates a popup of its own; the pair keeps sharing the owner's.
  EXPECT_EQ(power->Popup(), nullptr);
}

TEST_F(HoverTest, ReenteringAfterCloseShowsTheSameWindowWhereTheUserLeftIt) {
  Start();
  TBoardHighlight* h = MainForm->VCCHighlight;
  ClickOn(h);
  TPopupForm* p = h->Popup();
  ASSERT_NE(p, nullptr);
  auto* w = WindowOf(p);
  Desk->UserMoveWindow(w->Id(), 40, 50);
  Settle();
  TRect moved = p->BoundsRect();
  // The close box only hides the popup and also clears the circle's hot state.
  Desk->RequestClose(w->Id());  // the close box hides it
  Settle();
  EXPECT_FALSE(p->Visible());
  EXPECT_FALSE(h->Hot());
  // The pointer goes to the board first, so moving onto the circle counts as a new enter.
  MoveOnto(OnBoard());
  MoveOnto(h);
  EXPECT_EQ(h->Popup(), p);
  EXPECT_TRUE(p->Visible());
  EXPECT_FALSE(h->Pinned());
  EXPECT_EQ(p->BoundsRect(), moved);
}

TEST_F(HoverTest, ActivatingTheMainWindowDimsTheGroupAndThePopupBrightensItAgain) {
  Start();
  TBoardHighlight* h = MainForm->PowerHighlight;
  ClickOn(h);
  // The owner is whichever member of the pair holds the popup after the click.
  TBoardHighlight* owner = h->Popup() ? h : MainForm->DCINHighlight;
  ASSERT_TRUE(owner->Popup()->Active());
  // The lambda reads the main window's screen pixel at one sixteenth of the circle's width, in its
  // middle row, converting screen coordinates to the window's client coordinates.
  auto pixelOfRing = [&](TBoardHighlight* c) {
    // A point on the ring's centre line at the left of the middle row.
    TPoint s = c->ClientToScreen({c->Width() / 16, c->Height() / 2});
    auto* mw = WindowOf(MainForm);
    return mw->Pixel(s.X - mw->ClientBounds().Left, s.Y - mw->ClientBounds().Top);
  };
  auto expectImage = [&](TBoardHighlight* c, const TBitmap& image) {
    // Canvas is called through a non-const reference, so the bitmap's pixel at the same point can
    // be compared with the screen.
    TColor want = const_cast<TBitmap&>(image).Canvas().Pixels(c->Width() / 16, c->Height() / 2);
    EXPECT_EQ(pixelOfRing(c), want) << c->Name();
  };
  for (TBoardHighlight* c : {MainForm->PowerHighlight, MainForm->DCINHighlight}) expectImage(c, c->HotActiveBitmap());

  // Focusing the main window takes the activity from the popup. Both circles stay hot but switch
  // to the hot-or-active image.
  MainForm->SetFocus();
  Settle();
  EXPECT_FALSE(owner->PopupActive());
  for (TBoardHighlight* c : {MainForm->PowerHighlight, MainForm->DCINHighlight}) {
    EXPECT_TRUE(c->Hot());
    expectImage(c, c->HotOrActiveBitmap());
  }
  owner->Popup()->SetFocus();
  Settle();
  for (TBoardHighlight* c : {MainForm->PowerHighlight, MainForm->DCINHighlight}) expectImage(c, c->HotActiveBitmap());
}

TEST_F(HoverTest, PopupActiveBringsTheGroupToTheFrontEachOnce) {
  Start();
  TWinControl* board = MainForm->BoardImage1;
  MoveOnto(MainForm->DCINHighlight);
  // The group ends on top of the other circles: the owner first, then its partner.
  const int n = board->ControlCount();
  std::vector<TControl*> order;
  for (int i = 0; i < n; ++i) order.push_back(board->Controls(i));
  EXPECT_EQ(order.size(), 7u);
  EXPECT_EQ(order[5], MainForm->DCINHighlight);
  EXPECT_EQ(order[6], MainForm->PowerHighlight);
  // The set checks that bringing the pair to the front moved them rather than adding them a second
  // time.
  std::set<TControl*> unique(order.begin(), order.end());
  EXPECT_EQ(unique.size(), 7u);
}

TEST_F(HoverTest, EqualTitlesOfDifferentKindsAreNotLinked) {
  Start();
  TBoardHighlight* a = MainForm->USBHighlight;  // htOptions
  auto* b = new TBoardHighlight(MainForm);
  b->SetParent(MainForm->BoardImage1);
  b->SetBounds(200, 300, 40, 40);
  b->SetTitle(a->Title());
  // The new circle has the same title but a different kind, so it must neither link with the
  // existing one nor share its popup.
  b->SetHighlightType(htSettings);
  Settle();
  EXPECT_FALSE(a->IsLinkedTo(b));
  MoveOnto(b);
  EXPECT_TRUE(b->Hot());
  EXPECT_FALSE(a->Hot());
  ASSERT_NE(b->Popup(), nullptr);
  MoveOnto(OnBoard());
  MoveOnto(a);
  EXPECT_TRUE(a->Hot());
  ASSERT_NE(a->Popup(), nullptr);
  EXPECT_NE(a->Popup(), b->Popup());
  // Each kind has its own menu item.
  EXPECT_NE(ItemOf("&Options", a->Title()), nullptr);
  EXPECT_NE(ItemOf("&Settings", a->Title()), nullptr);
}

TEST_F(HoverTest, PropagatedNotificationsAreNotPassedOn) {
  Start();
  TBoardHighlight* power = MainForm->PowerHighlight;
  // With a non-zero first parameter the enter makes Power hot without passing it on to DCIN.
  power->Perform(CM_MOUSEENTER, 1, 0);
  EXPECT_TRUE(power->Hot());
  EXPECT_FALSE(MainForm->DCINHighlight->Hot());
  // A hot highlight ignores a second enter.
  power->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_FALSE(MainForm->DCINHighlight->Hot());
}

TEST_F(HoverTest, ClickingACircleWhosePopupWasClosedFromTheKeyboardOpensItPinned) {
  Start();
  TBoardHighlight* h = MainForm->VCCHighlight;
  MoveOnto(h);
  TPopupForm* p = h->Popup();
  ASSERT_TRUE(p && p->Visible());
  p->Close();  // as Alt+F4 or Esc would, with the mouse still on the circle
  Settle();
  ASSERT_FALSE(p->Visible());
  // The window count before the click lets the last check show that the click opened no extra
  // window.
  int boxes = static_cast<int>(Desk->Windows().size());
  ClickOn(h);
  EXPECT_TRUE(p->Visible());
  EXPECT_TRUE(p->Active());
  EXPECT_TRUE(h->Pinned());
  EXPECT_TRUE(ItemOf("&Settings", h->Title())->Checked());
  EXPECT_EQ(static_cast<int>(Desk->Windows().size()), boxes);  // no error report
}

}  // namespace

namespace {

TEST_F(HoverTest, AGroupWithoutPopupsGoesBackToNormalWhenLeft) {
  Start();
  // With popups turned off for both members, hovering still lights the pair together but shows no
  // popup, and leaving returns both to normal.
  for (TBoardHighlight* h : {MainForm->PowerHighlight, MainForm->DCINHighlight}) h->SetCreatePopup(false);
  MoveOnto(MainForm->PowerHighlight);
  EXPECT_TRUE(MainForm->PowerHighlight->Hot());
  EXPECT_TRUE(MainForm->DCINHighlight->Hot());
  EXPECT_EQ(ShownPopups(), 0);
  MoveOnto(OnBoard());
  EXPECT_FALSE(MainForm->PowerHighlight->Hot());
  EXPECT_FALSE(MainForm->DCINHighlight->Hot());
}

}  // namespace
