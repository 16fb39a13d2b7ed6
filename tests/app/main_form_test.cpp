// The main window as the program builds it from its layout: maximised over
// the work area, white, with its menu, the photograph centred on the window's
// outer size, the option panels hidden, and the commands that end the program.

#include <gtest/gtest.h>

#include "app/main_form.h"
#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/tech_form.h"
#include "app/setup_ctrls/ring_blend.h"
#include "gui/gui_fixture.h"
#include "gui/graphics/canvas.h"
#include "gui/controls/menu.h"
#include "gui/core/resources.h"
#include "gui/platform/headless/headless_platform.h"

namespace {

// Shared by every test below: it only registers the program's resources, and each test builds the
// main window itself, so a test can first set the screen, work area or pixels per inch that the
// window will be built against.
class MainFormTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Needed before any form is made: the layout's pictures and the photograph test's own
    // FindResource("board.jpg") look them up.
    RegisterAppResources();
  }
  // What the program entry does, up to the message loop.
  void Start() {
    // CreateForm fills the global MainForm; Settle after Show runs the pending idle work, which is
    // what creates the supporter's help and technical support windows.
    App->CreateForm(MainForm);
    MainForm->Show();
    Settle();
  }
  void TearDown() override {
    GuiTest::TearDown();
    // Cleared after the base TearDown so that no later test starts with this test's window still
    // in the global.
    MainForm = nullptr;
  }
};

TEST_F(MainFormTest, MaximisedOverTheWorkAreaWhateverItsDesignBounds) {
  Desk->SetScreenSize(1280, 1024);
  // The work area is smaller than the 1280x1024 screen and starts at x 40, so the bounds below
  // show that maximising fills the work area, not the screen.
  Desk->SetWorkArea(Rect(40, 0, 1280, 990));
  Start();
  EXPECT_EQ(MainForm->Caption(), "Setup");
  EXPECT_EQ(MainForm->BoundsRect(), Rect(40, 0, 1280, 990));
  EXPECT_EQ(MainForm->WindowState(), wsMaximized);
  EXPECT_EQ(MainForm->Color(), clWhite);
  auto* w = WindowOf(MainForm);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsShown());
  EXPECT_TRUE(w->IsMaximized());
  // The platform window's outer bounds match the form's BoundsRect, so BoundsRect is the outer
  // size, frame included.
  EXPECT_EQ(w->OuterBounds(), Rect(40, 0, 1280, 990));
  EXPECT_EQ(w->Title(), "Setup");
  EXPECT_TRUE(MainForm->Active());
}

TEST_F(MainFormTest, PhotographCentredOnTheOuterSizeAndDrawn) {
  Desk->SetScreenSize(1280, 800);
  Desk->SetWorkArea(Rect(0, 0, 1280, 770));
  Start();
  TBoardImage* b = MainForm->BoardImage1;
  // The layout's design position is kept in FDesignLeft and FDesignTop even though Left and Top
  // are recomputed.
  EXPECT_EQ(b->Width(), 600);
  EXPECT_EQ(b->Height(), 500);
  EXPECT_EQ(b->FDesignLeft, 142);
  EXPECT_EQ(b->FDesignTop, 2);
  // Centred on the maximised outer size 1280x770: Left is (1280 - 600) / 2 = 340 and Top is (770 -
  // 500) / 2 = 135.
  EXPECT_EQ(b->Left(), (1280 - 600) / 2);
  EXPECT_EQ(b->Top(), (770 - 500) / 2);
  // Off the client centre: right by one frame width, lower by half of caption,
  // menu bar and the top and bottom frames together.
  auto f = platform::HeadlessPlatform::FrameFor(platform::WindowKind::Normal);
  // The client width is the outer width minus both side frames. With 8-pixel frames the client is
  // 1264 wide, (1264 - 600) / 2 = 332, and 340 - 332 = 8 = (8 + 8) / 2.
  EXPECT_EQ(b->Left() - (MainForm->ClientWidth() - 600) / 2, (f.left + f.right) / 2);
  int nonClientH = f.top + f.bottom + MainForm->MenuBarHeight();
  EXPECT_EQ(b->Top() - (MainForm->ClientHeight() - 500) / 2, nonClientH / 2);

  // The photograph's pixels are on screen where the control sits.
  TPicture photo;
  photo.LoadFromBytes(FindResource("board.jpg"));
  TBitmap expected(600, 500);
  // The expected pixels are the same resource drawn onto a 600x500 bitmap, the control's own size.
  expected.Canvas().Draw(0, 0, *photo.Graphic());
  auto* w = WindowOf(MainForm);
  TPoint o = b->ClientToScreen({0, 0});
  TRect cb = w->ClientBounds();
  // Window pixels are read in client coordinates, so the screen point loses the client origin. The
  // points include both corners, so the whole image is in place.
  for (TPoint p : {TPoint{0, 0}, TPoint{300, 250}, TPoint{599, 499}, TPoint{17, 433}}) {
    EXPECT_EQ(w->Pixel(o.X - cb.Left + p.X, o.Y - cb.Top + p.Y), expected.Canvas().Pixels(p.X, p.Y))
        << p.X << "," << p.Y;
  }
  // White around it.
  EXPECT_EQ(w->Pixel(o.X - cb.Left - 2, o.Y - cb.Top + 100), clWhite);

  // Seven circles, each the photograph beneath it with its ring blended in:
  // yellow on the four settings, blue on the three information features.
  struct Circle {
    // PowerHighlight and DCINHighlight share PowerPanel and one title; that is the linked group
    // that the menus and the tour treat as one.
    TBoardHighlight* h;
    THighlightType type;
    TRadioPanel* panel;
    const char* title;
  } circles[] = {
      {MainForm->PullHighlight, htSettings, MainForm->PullPanel, "&Pull-Up Configuration"},
      {MainForm->PowerHighlight, htSettings, MainForm->PowerPanel, "&External Power"},
      {MainForm->USBHighlight, htOptions, MainForm->USBPanel, "&USB Connector"},
      {MainForm->DCINHighlight, htSettings, MainForm->PowerPanel, "&External Power"},
      {MainForm->DataHighlight, htOptions, MainForm->DataPanel, "&Digital/Counter Connector"},
      {MainForm->LedHighlight, htOptions, MainForm->LEDPanel, "LED Light"},
      {MainForm->VCCHighlight, htSettings, MainForm->VCCPanel, "&VCC Level"},
  };
  // First is the circle that starting the tour clicks.
  EXPECT_EQ(b->First(), MainForm->PullHighlight);
  for (const Circle& c : circles) {
    SCOPED_TRACE(c.h->Name());
    EXPECT_EQ(c.h->Parent(), b);
    EXPECT_EQ(c.h->HighlightType(), c.type);
    EXPECT_EQ(c.h->RadioPanel(), c.panel);
    EXPECT_EQ(c.h->Title(), c.title);
    ASSERT_TRUE(c.h->Rendered());
    const int hw = c.h->Width(), hh = c.h->Height();
    TBitmap ring(hw, hh);
    // BoundsRect is relative to the board, so it indexes the expected bitmap directly and copies
    // the photograph under the circle.
    ring.Canvas().CopyRect(Rect(0, 0, hw, hh), expected.Canvas(), c.h->BoundsRect());
    BlendRing(ring, hw - 1, hh - 1, c.h->NormalStrength(), c.h->RingColor(), false);
    TBitmap shown;
    shown.Assign(c.h->NormalBitmap());
    int differing = 0;
    for (int y = 0; y < hh; ++y)
      for (int x = 0; x < hw; ++x) differing += shown.Canvas().Pixels(x, y) != ring.Canvas().Pixels(x, y);
    // The circle's normal bitmap must match the blended ring exactly, pixel for pixel.
    EXPECT_EQ(differing, 0);
    // On screen: a point of the ring on the middle row, near the left edge.
    TPoint p = c.h->ClientToScreen({(hw - 1) / 16, (hh - 1) / 2});
    TColor onScreen = w->Pixel(p.X - cb.Left, p.Y - cb.Top);
    EXPECT_EQ(onScreen, ring.Canvas().Pixels((hw - 1) / 16, (hh - 1) / 2));
    // The ring really changes that pixel, so an unblended photograph could not pass.
    EXPECT_NE(onScreen, expected.Canvas().Pixels(c.h->Left() + (hw - 1) / 16, c.h->Top() + (hh - 1) / 2));
  }
}

TEST_F(MainFormTest, OptionPanelsNeverVisibleAndLoadingFiresNoHandlers) {
  Start();
  for (TRadioPanel* p : {MainForm->PowerPanel, MainForm->PullPanel, MainForm->USBPanel, MainForm->DataPanel,
                         MainForm->LEDPanel, MainForm->VCCPanel}) {
    // Showing is checked too, so no panel can reach the screen through a visible parent.
    EXPECT_FALSE(p->Visible()) << p->Name();
    EXPECT_FALSE(p->Showing()) << p->Name();
    EXPECT_EQ(p->BevelOuter(), bvNone);
    EXPECT_EQ(p->Lines().Count(), 1);
    EXPECT_EQ(p->MemoHeight(), 58);
  }
  // The layout's negative Left and its small Height are kept as they are loaded.
  EXPECT_EQ(MainForm->USBPanel->Left(), -120);
  EXPECT_EQ(MainForm->USBPanel->Height(), 9);
  EXPECT_EQ(MainForm->VCCPanel->Lines().Strings(0).substr(0, 18), "A digital \"high\" c");
  // The initial option buttons are those of the layout.
  EXPECT_TRUE(MainForm->BusPowerRadio->Checked());
  EXPECT_FALSE(MainForm->ExtPowerRadio->Checked());
  EXPECT_TRUE(MainForm->PullUpRadio->Checked());
  EXPECT_TRUE(MainForm->VCC5Radio->Checked());
  EXPECT_EQ(MainForm->Label1->Caption(), "VEXT");
  // The picture's width and the control's width are both 112.
  EXPECT_EQ(MainForm->Image1->Picture().Width(), 112);
  EXPECT_EQ(MainForm->Image1->Width(), 112);
}

TEST_F(MainFormTest, MenuBarAndItsCommands) {
  Start();
  // Once the board has painted, the highlights have added their categories.
  struct Entry {
    const char* Caption;
    const char* Name;
  };
  const std::vector<std::pair<Entry, std::vector<Entry>>> expected = {
      {{"&File", "File1"},
       {{"&Save Sheet...", "SaveSheet1"}, {"&Print Sheet...", "PrintSheet1"}, {"-", "N1"}, {"&Exit", "Exit2"}}},
      {{"&Settings", "Settings1"},
       {{"&Pull-Up Configuration", "PullUpConfiguration1"},
        {"&External Power", "ExternalPower1"},
        {"&VCC Level", "VCCLevel1"}}},
      {{"&Options", "Options1"},
       {{"&USB Connector", "USBConnector1"},
        {"&Digital/Counter Connector", "DigitalCounterConnector1"},
        {"LED Light", "LEDLight1"}}},
      {{"&Help", "Help1"},
       {{"H&ow to use this program", "Howtousethisprogram1"}, {"&Technical Support", "TechnicalSupport1"}}},
  };
  TMenuItem* root = MainForm->MainMenu1->Items();
  // Asserted first, so the loop never indexes past the end of the expected table.
  ASSERT_EQ(root->Count(), static_cast<int>(expected.size()));
  for (int i = 0; i < root->Count(); ++i) {
    const auto& [top, items] = expected[static_cast<std::size_t>(i)];
    TMenuItem* m = root->Items(i);
    EXPECT_EQ(m->Caption(), top.Caption);
    EXPECT_EQ(m->Name(), top.Name);
    ASSERT_EQ(m->Count(), static_cast<int>(items.size())) << top.Caption;
    for (int k = 0; k < m->Count(); ++k) {
      EXPECT_EQ(m->Items(k)->Caption(), items[static_cast<std::size_t>(k)].Caption);
      EXPECT_EQ(m->Items(k)->Name(), items[static_cast<std::size_t>(k)].Name);
      // Each item's name resolves through the form to that same item, so the generated items are
      // registered under their names.
      EXPECT_EQ(MainForm->FindComponent(items[static_cast<std::size_t>(k)].Name), m->Items(k));
    }
  }
  EXPECT_GT(MainForm->MenuBarHeight(), 0);

  // Loading and checking the menus does not trigger any of the commands that end the program.
  EXPECT_FALSE(App->Terminated());
}

TEST_F(MainFormTest, HelpCommandsShowTheSupportersWindows) {
  App->CreateForm(MainForm);
  // Before the first idle moment the windows do not exist: nothing happens.
  MainForm->Howtousethisprogram1->Click();
  MainForm->TechnicalSupport1->Click();
  EXPECT_EQ(MainForm->SetSup->FHelpForm, nullptr);
  MainForm->Show();
  Settle();
  TCustomForm* help = MainForm->SetSup->FHelpForm;
  TCustomForm* tech = MainForm->SetSup->FTechForm;
  ASSERT_NE(help, nullptr);
  ASSERT_NE(tech, nullptr);
  EXPECT_FALSE(tech->Visible());
  MainForm->TechnicalSupport1->Click();
  Settle();
  EXPECT_TRUE(tech->Visible());
  // Showing an open window again changes nothing; a closed one shows again.
  Advance(100);
  // The help window has opened by itself by now.
  ASSERT_TRUE(help->Visible());
  TRect where = help->BoundsRect();
  MainForm->Howtousethisprogram1->Click();
  EXPECT_TRUE(help->Visible());
  // Unchanged bounds show that clicking again does not move a window that is already shown.
  EXPECT_EQ(help->BoundsRect(), where);
  help->Close();
  EXPECT_FALSE(help->Visible());
  MainForm->Howtousethisprogram1->Click();
  EXPECT_TRUE(help->Visible());
}

TEST_F(MainFormTest, AltFThenEEndsTheProgram) {
  Start();
  // Alt+F opens File. E then chooses "&Exit" by its accelerator.
  Press('F', platform::kModAlt);
  EXPECT_TRUE(MainForm->MenuBar()->Tracking());
  Press('E');
  EXPECT_TRUE(App->Terminated());
}

TEST_F(MainFormTest, EscClosesAnOpenMenu) {
  Start();
  Press('F', platform::kModAlt);
  ASSERT_TRUE(MainForm->MenuBar()->Tracking());
  Press(platform::kEscape);
  // Esc works in two levels: the first press closes only the pull-down, and the second leaves the
  // bar.
  EXPECT_FALSE(MainForm->MenuBar()->PullDownShown()) << "the first Esc closes the pull-down";
  EXPECT_TRUE(MainForm->MenuBar()->Tracking()) << "and leaves File highlighted on the bar";
  Press(platform::kEscape);
  EXPECT_FALSE(MainForm->MenuBar()->Tracking());
  EXPECT_FALSE(App->Terminated());
}

TEST_F(MainFormTest, CloseBoxEndsTheProgram) {
  Start();
  // This is the platform's close request for the window, the same as pressing the close box.
  Desk->RequestClose(WindowOf(MainForm)->Id());
  Settle();
  EXPECT_TRUE(App->Terminated());
}

TEST_F(MainFormTest, ExitByMouse) {
  Start();
  // Click File on the bar, then Exit, the last item of its pull-down.
  TRect file = MainForm->MenuBar()->ItemRect(0);
  TPoint o = MainForm->ClientOrigin();
  // The menu bar sits above the client origin, so subtracting MenuBarHeight puts the click 5
  // pixels into the File item.
  ClickAt(o.X + file.Left + 5, o.Y - MainForm->MenuBarHeight() + 5);
  ASSERT_TRUE(MainForm->MenuBar()->Tracking());
  TRect pull = MainForm->MenuBar()->PullDownRect();
  ASSERT_FALSE(pull.IsEmpty());
  // Ten pixels above the pull-down's bottom lands in its last item, Exit.
  ClickAt(pull.Left + 20, pull.Bottom - 10);
  EXPECT_TRUE(App->Terminated());
}

TEST_F(MainFormTest, LayoutScaledWhenTheTextHeightIsNot13) {
  // At 120 dots per inch the font grows, and with it every position and size.
  Desk->SetPixelsPerInch(120);
  Start();
  int th = TFont::TextHeightOf(MainForm->Font());
  ASSERT_NE(th, 13);
  EXPECT_EQ(MainForm->Font().Height(), -14);
  // The width comes from the scaled right edge (142 + 600 = 742) minus the scaled left edge. At a
  // text height of 26 that is 1484 - 284 = 1200.
  EXPECT_EQ(MainForm->BoardImage1->Width(), MulDiv(742, th, 13) - MulDiv(142, th, 13));
  EXPECT_EQ(MainForm->BoardImage1->FDesignLeft, MulDiv(142, th, 13));
  EXPECT_EQ(MainForm->PowerPanel->Left(), MulDiv(305, th, 13));
  EXPECT_EQ(MainForm->PowerPanel->Width(), MulDiv(305 + 296, th, 13) - MulDiv(305, th, 13));
  EXPECT_EQ(MainForm->ExtPowerRadio->Top(), MulDiv(80, th, 13));
}

TEST_F(MainFormTest, NotScaledAtTheDesignResolution) {
  Start();
  // At the default resolution the text height is 13, so the design values 305 and 296 stay
  // unscaled.
  EXPECT_EQ(TFont::TextHeightOf(MainForm->Font()), 13);
  EXPECT_EQ(MainForm->PowerPanel->Left(), 305);
  EXPECT_EQ(MainForm->PowerPanel->Width(), 296);
}

}  // namespace
