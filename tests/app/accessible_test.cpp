// The card's own controls as an assistive technology learns them: each
// circle a push button named by its popup's caption and described by its
// explanation, checked while pinned, focused with the keyboard, its action
// doing what a click does; the jumper drawing named by the checked option;
// the header line a heading. The model the adaptor publishes, without a bus.

#include <algorithm>

#include "app/setup_ctrls/radio_panel.h"
#include "app/setup_ctrls/setup_supporter.h"
#include "app/setup_ctrls/three_jumper.h"
#include "app_fixture.h"
#include "gui/accessibility/accessible_tree.h"
#include "gui/widgets/label.h"

namespace {

using AccessibleCardTest = MainWindowTest;

TAccessibleInfo Info(TComponent* C) { return Accessible::Describe({C, 0}); }

TEST_F(AccessibleCardTest, CirclesArePushButtonsNamedAndDescribed) {
  Start();
  struct Case {
    TBoardHighlight* Circle;
    const char* Name;
    const char* DescriptionStart;
  } cases[] = {
      {MainForm->PullHighlight, "Pull-Up Configuration", "Each port's digital bits"},
      {MainForm->PowerHighlight, "External Power", "If you have ordered the -P version"},
      {MainForm->DCINHighlight, "External Power", "If you have ordered the -P version"},
      {MainForm->USBHighlight, "USB Connector", "The USB connector"},
      {MainForm->DataHighlight, "Digital/Counter Connector", "The digital and counter pins"},
      {MainForm->LedHighlight, "LED Light", "The LED is on"},
      {MainForm->VCCHighlight, "VCC Level", "A digital \"high\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TAccessibleInfo info = Info(c.Circle);
    EXPECT_EQ(info.Role, TAccRole::PushButton);
    EXPECT_EQ(info.Name, c.Name);
    EXPECT_EQ(info.Description.rfind(c.DescriptionStart, 0), 0u) << info.Description;
    EXPECT_EQ(info.Actions, std::vector<std::string>{"click"});
    EXPECT_TRUE(info.States & acc::Focusable);
    EXPECT_FALSE(info.States & (acc::Checked | acc::Focused));
  }
  // A circle without an explanation is described by its kind.
  auto* bare = new TBoardHighlight(MainForm);
  bare->SetParent(MainForm->BoardImage1);
  bare->SetHighlightType(htCalibration);
  EXPECT_EQ(Info(bare).Description, "calibration");
  // The header line is a heading.
  auto* header = dynamic_cast<TLabel*>(MainForm->FindComponent("HeaderLabel"));
  Settle();
  if (!header) {
    Advance(150);
    header = dynamic_cast<TLabel*>(MainForm->FindComponent("HeaderLabel"));
  }
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(Info(header).Role, TAccRole::Heading);
}

TEST_F(AccessibleCardTest, ACircleIsCheckedWhilePinnedAndFocusedWithTheKeyboard) {
  Start();
  TBoardHighlight* usb = MainForm->USBHighlight;
  ASSERT_TRUE(Accessible::DoAction({usb, 0}, 0));
  Settle();
  ASSERT_NE(usb->Popup(), nullptr);
  EXPECT_TRUE(usb->Popup()->Visible()) << "the action opens the popup, as a click does";
  EXPECT_TRUE(usb->Pinned());
  EXPECT_TRUE(Info(usb).States & acc::Checked);
  usb->Popup()->Close();
  Settle();
  EXPECT_FALSE(Info(usb).States & acc::Checked);

  // Linked circles share their popup, so both are checked.
  ASSERT_TRUE(Accessible::DoAction({MainForm->PowerHighlight, 0}, 0));
  Settle();
  EXPECT_TRUE(Info(MainForm->PowerHighlight).States & acc::Checked);
  EXPECT_TRUE(Info(MainForm->DCINHighlight).States & acc::Checked);

  // The keyboard's place on the board.
  TBoardImage* board = MainForm->BoardImage1;
  MainForm->SetFocus();
  board->SetFocus();
  board->SetKeyFocus(MainForm->VCCHighlight, true);
  Settle();
  EXPECT_TRUE(Info(MainForm->VCCHighlight).States & acc::Focused);
  EXPECT_FALSE(Info(MainForm->USBHighlight).States & acc::Focused);
}

TEST_F(AccessibleCardTest, TheJumperDrawingIsNamedByItsCheckedOptionAndItsActionTurnsIt) {
  Start();
  TThreeJumper* jumper = MainForm->PullJumper;
  const TAccessibleInfo info = Info(jumper);
  EXPECT_EQ(info.Role, TAccRole::PushButton);
  EXPECT_EQ(info.Actions, std::vector<std::string>{"click"});
  EXPECT_EQ(info.Name, "Pulled Up");
  // Changed through an option button's action, the drawing follows, and so does its name.
  ASSERT_TRUE(Accessible::DoAction({MainForm->PullNoRadio, 0}, 0));
  Settle();
  EXPECT_EQ(jumper->JumperState(), jsOpen);
  EXPECT_EQ(Info(jumper).Name, "Floating");
  ASSERT_TRUE(Accessible::DoAction({jumper, 0}, 0));
  Settle();
  EXPECT_EQ(jumper->JumperState(), jsLeft);
  EXPECT_EQ(Info(jumper).Name, Accessible::StripAccelerator(MainForm->PullUpRadio->Caption()));
}

TEST_F(AccessibleCardTest, InItsPopupTheOptionPanelIsNamedAndHoldsTheFocusForTheDrawing) {
  Start();
  ClickOn(MainForm->PullHighlight);
  ASSERT_NE(MainForm->PullHighlight->Popup(), nullptr);
  const TAccessibleInfo panel = Info(MainForm->PullPanel);
  EXPECT_EQ(panel.Name, "Pull-Up Configuration");
  EXPECT_EQ(panel.Description.rfind("Each port's digital bits", 0), 0u);
  // The popup gives the panel the focus: a screen reader hears the drawing.
  ASSERT_TRUE(MainForm->PullPanel->Focused());
  EXPECT_TRUE(Info(MainForm->PullJumper).States & acc::Focused);
  EXPECT_TRUE(Info(MainForm->PullJumper).States & acc::Focusable);
  // On the main window, hidden, a panel has no popup's name.
  EXPECT_EQ(Info(MainForm->VCCPanel).Name, "");
}

TEST_F(AccessibleCardTest, NamesChangeAreToldWhenTheJumperTurns) {
  Start();
  struct TRecorder : TAccessibleListener {
    std::vector<std::pair<TAccNode, TAccEvent>> Events;
    void Notify(const TAccNode& Node, TAccEvent Event) override { Events.emplace_back(Node, Event); }
  } rec;
  AccessibleListener = &rec;
  MainForm->PullJumper->Click();
  TBoardImage* board = MainForm->BoardImage1;
  MainForm->SetFocus();
  board->SetFocus();
  board->SetKeyFocus(MainForm->LedHighlight, true);
  AccessibleListener = nullptr;
  auto saw = [&](TComponent* c, TAccEvent e) {
    return std::find(rec.Events.begin(), rec.Events.end(), std::make_pair(TAccNode{c, 0}, e)) != rec.Events.end();
  };
  EXPECT_TRUE(saw(MainForm->PullJumper, TAccEvent::NameChanged));
  EXPECT_TRUE(saw(MainForm->LedHighlight, TAccEvent::Focus));
}

}  // namespace
