// The board from the keyboard: Tab and Shift+Tab walk the circles in the
// menus' order with a linked group as one stop, the arrows go to the nearest
// circle that way, Enter and Space open the focused circle's popup pinned,
// Esc in a popup closes it and gives the keyboard back to its circle, and F1
// shows the help window from any window. The focus mark shows only once the
// keyboard has been used.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/setup_ctrls/board_image.h"
#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/radio_panel.h"
#include "app/setup_ctrls/three_jumper.h"
#include "gui/widgets/radio_button.h"
#include "app/setup_ctrls/setup_supporter.h"
#include "app_fixture.h"
#include "gui/platform/platform.h"

namespace {

using platform::kDown;
using platform::kEscape;
using platform::kF1;
using platform::kLeft;
using platform::kReturn;
using platform::kRight;
using platform::kSpace;
using platform::kTab;
using platform::kUp;

class BoardKeyboardTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    Start();
    Board = MainForm->BoardImage1;
    // The help window opens by itself a moment after the start; it is put
    // away, and the user comes back to the board with a click beside the
    // circles (which does not count as using the keyboard).
    Advance(3000);
    if (THelpForm* help = MainForm->SetSup->FHelpForm; help && help->Visible()) help->SetVisible(false);
    ClickAt(OnBoard().X, OnBoard().Y);
  }
  // The stop holding the keyboard, by its circle's name.
  std::string Focus() const { return Board->KeyFocus() ? Board->KeyFocus()->Name() : "none"; }
  std::vector<std::string> MarkedCircles() const {
    std::vector<std::string> out;
    for (int i = 0; i < Board->ControlCount(); ++i) {
      auto* h = dynamic_cast<TBoardHighlight*>(Board->Controls(i));
      if (h && Board->ShowsFocusMark(h)) out.push_back(h->Name());
    }
    return out;
  }
  TCustomForm* Active() const { return App->ActiveForm(); }
  TBoardImage* Board = nullptr;
};

TEST_F(BoardKeyboardTest, TabWalksTheStopsInTheMenusOrderAndTheMarkWaitsForTheKeyboard) {
  // A click put the focus on the board, but no mark shows until a key is used.
  ASSERT_TRUE(Board->Focused());
  EXPECT_TRUE(MarkedCircles().empty());
  // The top edge of a circle's box and its middle, as the window shows them.
  auto* w = WindowOf(MainForm);
  auto look = [&](const TControl* c) {
    const TPoint o = MainForm->ScreenToClient(c->ClientToScreen({0, 0}));
    const int y0 = o.Y + MainForm->MenuBarHeight();
    std::vector<TColor> edge;
    for (int x = 0; x < c->Width(); ++x) edge.push_back(w->Pixel(o.X + x, y0));
    return std::make_pair(edge, w->Pixel(o.X + c->Width() / 2, y0 + c->Height() / 2));
  };
  const auto unmarked = look(MainForm->DCINHighlight);
  const std::vector<std::string> order = {"PullHighlight", "PowerHighlight", "VCCHighlight",
                                          "USBHighlight",  "DataHighlight",  "LedHighlight"};
  std::vector<std::string> stops;
  for (TBoardHighlight* h : Board->KeyStops()) stops.push_back(h->Name());
  EXPECT_EQ(stops, order);
  for (std::size_t i = 0; i <= order.size(); ++i) {
    Press(kTab);
    EXPECT_EQ(Focus(), order[i % order.size()]) << "Tab " << i + 1;
  }
  // The linked group is one stop, and both of its circles carry the mark.
  Press(kTab);
  EXPECT_EQ(Focus(), "PowerHighlight");
  EXPECT_EQ(MarkedCircles(), (std::vector<std::string>{"PowerHighlight", "DCINHighlight"}));
  // The mark frames the circle's box and leaves the photograph inside alone.
  const auto marked = look(MainForm->DCINHighlight);
  EXPECT_NE(marked.first, unmarked.first);
  EXPECT_EQ(marked.second, unmarked.second);
  for (TColor c : marked.first) EXPECT_TRUE(c == clWhite || c == clBlack) << std::hex << c;
  Press(kTab, platform::kModShift);
  Press(kTab, platform::kModShift);
  EXPECT_EQ(Focus(), "LedHighlight");
  // Away from the window the mark goes; back, it returns.
  MainForm->SetSup->FHelpForm->Show();
  Settle();
  EXPECT_TRUE(MarkedCircles().empty());
  MainForm->SetFocus();
  Settle();
  EXPECT_EQ(MarkedCircles(), (std::vector<std::string>{"LedHighlight"}));
}

TEST_F(BoardKeyboardTest, TabIntoTheBoardLandsOnTheFirstOrLastCircleWithTheMark) {
  for (bool back : {false, true}) {
    MainForm->FocusControl(nullptr);
    Board->SetKeyFocus(nullptr, false);
    Settle();
    Press(kTab, back ? unsigned{platform::kModShift} : 0u);
    EXPECT_TRUE(Board->Focused());
    EXPECT_EQ(Focus(), back ? "LedHighlight" : "PullHighlight");
    EXPECT_FALSE(MarkedCircles().empty());
  }
}

TEST_F(BoardKeyboardTest, ArrowsGoToTheNearestCircleThatWay) {
  struct Case {
    const char* From;
    int Key;
    const char* To;
  };
  const Case cases[] = {
      {"PullHighlight", kLeft, "VCCHighlight"},   {"PullHighlight", kRight, "DataHighlight"},
      {"PullHighlight", kDown, "DataHighlight"},  {"PullHighlight", kUp, "PullHighlight"},
      {"USBHighlight", kDown, "PowerHighlight"},  {"USBHighlight", kUp, "LedHighlight"},
      {"LedHighlight", kRight, "VCCHighlight"},   {"DataHighlight", kLeft, "PowerHighlight"},
  };
  for (const Case& c : cases) {
    Board->SetKeyFocus(dynamic_cast<TBoardHighlight*>(MainForm->FindComponent(c.From)), false);
    Press(c.Key);
    EXPECT_EQ(Focus(), c.To) << c.From << " key " << c.Key;
  }
}

TEST_F(BoardKeyboardTest, EnterAndSpaceOpenThePopupPinnedAndEscGivesTheKeyboardBack) {
  for (int key : {kReturn, kSpace}) {
    SCOPED_TRACE(key == kReturn ? "Enter" : "Space");
    Board->SetKeyFocus(MainForm->USBHighlight, false);
    Press(key);
    TPopupForm* popup = MainForm->USBHighlight->Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->Visible());
    EXPECT_TRUE(MainForm->USBHighlight->Pinned());
    EXPECT_EQ(Active(), popup);
    // The pointer is elsewhere: nothing closes the pinned popup by itself.
    Advance(1000);
    EXPECT_TRUE(popup->Visible());
    Press(kEscape);
    EXPECT_FALSE(popup->Visible());
    EXPECT_EQ(Active(), MainForm);
    EXPECT_TRUE(Board->Focused());
    EXPECT_EQ(Focus(), "USBHighlight");
    EXPECT_EQ(MarkedCircles(), (std::vector<std::string>{"USBHighlight"}));
  }
  // Esc on the second circle of a linked group comes back to the group.
  Board->SetKeyFocus(MainForm->DCINHighlight, false);
  EXPECT_EQ(Focus(), "PowerHighlight");
  Press(kReturn);
  ASSERT_NE(Active(), MainForm);
  Press(kEscape);
  EXPECT_EQ(Focus(), "PowerHighlight");
  EXPECT_EQ(ShownPopups(), 0);
}

TEST_F(BoardKeyboardTest, InAPopupTabReachesTheJumperDrawingWhichSpaceAndEnterClick) {
  Board->SetKeyFocus(MainForm->PullHighlight, false);
  Press(kReturn);
  TPopupForm* popup = MainForm->PullHighlight->Popup();
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(Active(), popup);
  TRadioPanel* panel = MainForm->PullPanel;
  // Opened, the popup's focus is on the option panel: the drawing's stop.
  EXPECT_EQ(popup->ActiveControl(), panel);
  // Tab goes round the drawing, the option buttons and the tour buttons.
  std::vector<std::string> round;
  for (int i = 0; i < 12; ++i) {
    Press(kTab);
    round.push_back(popup->ActiveControl() ? popup->ActiveControl()->Name() : "none");
    if (popup->ActiveControl() == panel) break;
  }
  for (const char* stop : {"PreviousButton", "NextButton", "DoneButton", "PullPanel"})
    EXPECT_NE(std::find(round.begin(), round.end(), stop), round.end()) << stop;
  EXPECT_TRUE(std::any_of(round.begin(), round.end(), [](const std::string& n) { return n.find("Radio") != std::string::npos; }));
  EXPECT_TRUE(panel->ShowsJumperFocus());
  // Space and Enter do what a click on the drawing does: the shunt moves on
  // and the option buttons follow it.
  auto checked = [&] {
    for (TRadioButton* r : {MainForm->PullUpRadio, MainForm->PullDownRadio, MainForm->PullNoRadio})
      if (r->Checked()) return r->Name();
    return std::string("none");
  };
  std::vector<std::pair<int, std::string>> seen;
  for (int key : {kSpace, kReturn, kSpace}) {
    Press(key);
    seen.emplace_back(MainForm->PullJumper->JumperState(), checked());
  }
  EXPECT_NE(seen[0].first, seen[1].first);
  EXPECT_NE(seen[1].first, seen[2].first);
  for (const auto& [state, radio] : seen) EXPECT_NE(radio, "none");
  EXPECT_NE(seen[0].second, seen[1].second);
  EXPECT_TRUE(popup->Visible());
  EXPECT_EQ(popup->ActiveControl(), panel);
}

TEST_F(BoardKeyboardTest, TheBoardTellsItsCirclesWhereItsKeyboardIs) {
  // The circles know the keyboard's place from what the board told them.
  auto told = [&] {
    std::vector<std::string> out;
    for (int i = 0; i < Board->ControlCount(); ++i) {
      auto* h = dynamic_cast<TBoardHighlight*>(Board->Controls(i));
      if (!h) continue;
      EXPECT_EQ(h->BoardState().KeyFocus, Board->KeyFocus()) << h->Name();
      EXPECT_EQ(h->ShowsFocusMark(), h->HasKeyFocus()) << h->Name();
      if (h->HasKeyFocus()) out.push_back(h->Name());
    }
    return out;
  };
  while (Focus() != "PowerHighlight") Press(kTab);
  EXPECT_EQ(told(), (std::vector<std::string>{"PowerHighlight", "DCINHighlight"}));
  Board->SetKeyFocus(MainForm->VCCHighlight, false);
  EXPECT_EQ(told(), std::vector<std::string>{"VCCHighlight"});
  // The mark waits for the board to hold the focus; the circle's place does not.
  MainForm->FocusControl(nullptr);
  EXPECT_TRUE(MainForm->VCCHighlight->HasKeyFocus());
  EXPECT_FALSE(MainForm->VCCHighlight->ShowsFocusMark());
}

TEST_F(BoardKeyboardTest, ACircleThatJoinsTheBoardIsToldItsStateAtOnceAndForgetsItWhenItLeaves) {
  Board->SetKeyFocus(MainForm->PowerHighlight, true);
  ASSERT_TRUE(Board->Focused());
  // Linked to the focused stop, and not yet painted.
  auto* late = new TBoardHighlight(MainForm);
  late->SetTitle(MainForm->PowerHighlight->Title());
  late->SetBounds(200, 300, 40, 40);
  late->SetParent(Board);
  EXPECT_EQ(late->BoardState().Menu, Board->Menu());
  EXPECT_EQ(late->BoardState().DesignLeft, Board->FDesignLeft);
  EXPECT_EQ(late->BoardState().DesignTop, Board->FDesignTop);
  EXPECT_TRUE(late->BoardState().KeyboardUsed);
  EXPECT_TRUE(late->HasKeyFocus());
  EXPECT_TRUE(Board->ShowsFocusMark(late));
  EXPECT_TRUE(static_cast<bool>(late->OnReturnKeyboard));
  late->SetParent(MainForm);
  EXPECT_EQ(late->BoardState().Menu, nullptr);
  EXPECT_EQ(late->BoardState().KeyFocus, nullptr);
  EXPECT_FALSE(late->HasKeyFocus());
  EXPECT_FALSE(static_cast<bool>(late->OnReturnKeyboard));
  // A circle holding the keyboard goes: the others hear no more of it.
  late->SetParent(Board);
  late->SetTitle("Late");
  Board->SetKeyFocus(late, true);
  ASSERT_EQ(MainForm->USBHighlight->BoardState().KeyFocus, late);
  delete late;
  EXPECT_EQ(Board->KeyFocus(), nullptr);
  EXPECT_EQ(MainForm->USBHighlight->BoardState().KeyFocus, nullptr);
  Settle();
  EXPECT_TRUE(MarkedCircles().empty());
}

TEST_F(BoardKeyboardTest, F1ShowsTheHelpWindowFromAnyWindow) {
  THelpForm* help = MainForm->SetSup->FHelpForm;
  ASSERT_NE(help, nullptr);
  Press(kF1);
  EXPECT_TRUE(help->Visible());
  EXPECT_EQ(Active(), help);
  help->SetVisible(false);
  Settle();
  Board->SetKeyFocus(MainForm->VCCHighlight, false);
  Press(kReturn);
  ASSERT_EQ(Active(), MainForm->VCCHighlight->Popup());
  Press(kF1);
  EXPECT_TRUE(help->Visible());
  EXPECT_EQ(Active(), help);
  // Shown already but behind the board: F1 brings it to the front.
  MainForm->SetFocus();
  Settle();
  Press(kF1);
  EXPECT_EQ(Active(), help);
}

}  // namespace
