// One scale factor for every screen: at 96, 120, 144 and 192 dots per inch
// each size fixed in pixels (the popup's, the menus', a message box's, the
// help window's) is its 96-dpi value times the factor of the layout's
// text-height rule, so that at 96 everything keeps its exact pixels and
// elsewhere the windows grow together with the photograph and the text.

#include <memory>

#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/radio_panel.h"
#include "app/setup_ctrls/three_jumper.h"
#include "gui/core/resources.h"
#include "gui/graphics/canvas.h"
#include "gui/graphics/jpeg_image.h"
#include "gui/graphics/picture.h"
#include "app_fixture.h"
#include "gui/widgets/button.h"
#include "gui/widgets/memo.h"
#include "gui/dialogs/message_box.h"
#include "gui/widgets/rich_edit.h"
#include "gui/widgets/status_bar.h"

namespace {

class ScaleTest : public MainWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void StartAt(int ppi) {
    // A screen large enough for the window at every factor.
    Desk->SetScreenSize(2560, 1600);
    Desk->SetPixelsPerInch(ppi);
    Start();
    N = Screen->ScaleNumerator();
  }
  // A size chosen for 96 dots per inch, at this screen's factor.
  int S(int px) const { return MulDiv(px, N, 13); }
  // A layout's control edge, scaled as the layout scales it.
  TRect LayoutScaled(const TRect& r) const { return Rect(S(r.Left), S(r.Top), S(r.Right), S(r.Bottom)); }
  int N = 13;
};

INSTANTIATE_TEST_SUITE_P(Dpi, ScaleTest, ::testing::Values(96, 120, 144, 192),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param); });

TEST_P(ScaleTest, TheFactorIsTheLayoutsOwnAndExactlyOneAt96) {
  StartAt(GetParam());
  // The layout's rule scales the photograph and its circles by the same ratio.
  EXPECT_EQ(N, TFont::TextHeightOf(MainForm->Font()));
  if (GetParam() == 96) {
    EXPECT_EQ(N, 13);
  } else {
    EXPECT_GT(N, 13);
  }
  EXPECT_EQ(MainForm->Font().Height(), MulDiv(-11, GetParam(), 96));
  EXPECT_EQ(MainForm->BoardImage1->Width(), S(742) - S(142));
  EXPECT_EQ(MainForm->USBHighlight->BoundsRect(), LayoutScaled(Bounds(0, 176, 105, 89)));
  EXPECT_EQ(MainForm->PullJumper->BoundsRect(), LayoutScaled(Bounds(67, 23, 43, 18)));
  // A picture's pixels are 96-dpi pixels too: the power-jack symbol grows.
  EXPECT_EQ(MainForm->Image1->Width(), S(112));
  EXPECT_EQ(MainForm->Image1->Height(), S(48));
}

TEST_P(ScaleTest, PopupsAndTheirControls) {
  StartAt(GetParam());
  for (TBoardHighlight* h : {MainForm->DCINHighlight, MainForm->USBHighlight}) {
    SCOPED_TRACE(h->Name());
    TRadioPanel* panel = h->RadioPanel();
    ASSERT_NE(panel, nullptr);
    const int panelWidth = panel->Width(), panelHeight = panel->Height();
    ClickOn(h);
    TPopupForm* p = h->Popup();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(panel->MemoHeight(), S(58));
    EXPECT_EQ(p->Font().Height(), MulDiv(-11, GetParam(), 96));
    const int cw = p->ClientWidth(), ch = p->ClientHeight();
    EXPECT_EQ(cw, panelWidth);
    EXPECT_EQ(ch, panelHeight + S(58) + S(51));
    EXPECT_GE(p->Width(), S(194));
    EXPECT_GE(p->Height(), S(122));
    EXPECT_EQ(p->Constraints().MinWidth, p->Width());
    EXPECT_EQ(p->Constraints().MinHeight, p->Height());
    const struct {
      const char* Name;
      TRect Bounds;
    } children[] = {
        {"PopupStatus", Bounds(0, ch - S(19), cw, S(19))},
        {"PreviousButton", Bounds(S(6), ch - S(44), S(58), S(25))},
        {"NextButton", Bounds((cw - S(58)) / 2, ch - S(44), S(58), S(25))},
        {"DoneButton", Bounds(cw - S(64), ch - S(44), S(58), S(25))},
        {"StatusMemo", Bounds(S(6), ch - S(44) - S(6) - S(58), cw - S(12), S(58))},
    };
    for (const auto& c : children) {
      auto* ctl = dynamic_cast<TControl*>(p->FindComponent(c.Name));
      ASSERT_NE(ctl, nullptr) << c.Name;
      EXPECT_EQ(ctl->BoundsRect(), c.Bounds) << c.Name;
    }
    p->Close();
    Settle();
  }
  // Without a panel: the default window, below the board by the scaled gap.
  auto* bare = new TBoardHighlight(MainForm);
  bare->SetParent(MainForm->BoardImage1);
  bare->SetBounds(S(250), S(300), S(30), S(30));
  bare->SetTitle("Bare");
  Settle();
  ClickOn(bare);
  TPopupForm* q = bare->Popup();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Width(), S(194));
  EXPECT_EQ(q->Height(), S(141));
  EXPECT_EQ(static_cast<TMemo*>(q->FindComponent("StatusMemo"))->Height(), S(58));
}

TEST_P(ScaleTest, MenuBarAndPullDown) {
  StartAt(GetParam());
  EXPECT_EQ(MainForm->MenuBarHeight(), S(21));
  Press('F', platform::kModAlt);
  TMenuBar* bar = MainForm->MenuBar();
  ASSERT_TRUE(bar->Tracking());
  // File: its items each 20 high, its lines 8, 2 above and below.
  int items = 0, lines = 0;
  for (int i = 0; i < MainForm->File1->Count(); ++i) {
    if (!MainForm->File1->Items(i)->Visible()) continue;
    (MainForm->File1->Items(i)->IsLine() ? lines : items) += 1;
  }
  ASSERT_GT(items, 0);
  ASSERT_EQ(lines, 1) << "the line under the sheet's commands";
  EXPECT_EQ(bar->PullDownRect().Height(), S(2) + items * S(20) + lines * S(8) + S(2));
  Press(platform::kEscape);
}

TEST_P(ScaleTest, MessageBox) {
  StartAt(GetParam());
  TRect client, ok, icon;
  App->OnIdle = [&](TObject*, bool&) {
    TCustomForm* box = nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      if (Screen->Forms(i)->Visible() && Screen->Forms(i)->Caption() == "Scaled") box = Screen->Forms(i);
    }
    if (!box || Desk->PendingEvents()) return;
    client = Bounds(0, 0, box->ClientWidth(), box->ClientHeight());
    for (int i = 0; i < box->ControlCount(); ++i) {
      if (box->Controls(i)->ClassName() == "TButton") ok = box->Controls(i)->BoundsRect();
      if (box->Controls(i)->ClassName() == "TMessageIcon") icon = box->Controls(i)->BoundsRect();
    }
    Desk->PressKey(platform::kReturn);
  };
  // A short text beside the icon: the box's size is all fixed sizes.
  EXPECT_EQ(ShowMessageBox("Hi", "Scaled", MB_OK | MB_ICONINFORMATION), IDOK);
  App->OnIdle = nullptr;
  EXPECT_EQ(client, Bounds(0, 0, S(160), S(46) + S(16) + S(23) + S(12)));
  EXPECT_EQ(ok, Bounds((S(160) - S(75)) / 2, S(46) + S(16), S(75), S(23)));
  EXPECT_EQ(icon, Bounds(S(12), S(14), S(32), S(32)));
}

TEST_P(ScaleTest, HelpWindowOnTopOfItsScreenSizeRule) {
  StartAt(GetParam());
  THelpForm* f = MainForm->SetSup->FHelpForm;
  ASSERT_NE(f, nullptr);
  // On a 2560 x 1600 screen the window's own rule grows it 3.2 times more.
  EXPECT_EQ(f->ClientWidth(), RoundHalfEven(S(305) * 3.2));
  EXPECT_EQ(f->ClientHeight(), RoundHalfEven((S(105) + S(25) + S(8)) * 3.2));
  EXPECT_EQ(f->StartButton->Width(), S(173));
  EXPECT_EQ(f->StartButton->Height(), S(25));
  EXPECT_EQ(f->HelpLabel->Font().Size(), 12);
  EXPECT_EQ(f->HelpLabel->Font().Height(), -MulDiv(12, GetParam(), 72));
  EXPECT_EQ(f->HelpRich->Font().PixelsPerInch(), GetParam()) << "the document's point sizes follow the screen";
}

TEST_P(ScaleTest, SupportWindow) {
  StartAt(GetParam());
  auto* f = dynamic_cast<TForm*>(MainForm->FindComponent("TechForm"));
  ASSERT_NE(f, nullptr);
  auto* memo = dynamic_cast<TControl*>(f->FindComponent("TechMemo"));
  auto* close = dynamic_cast<TControl*>(f->FindComponent("CloseButton"));
  ASSERT_TRUE(memo && close);
  EXPECT_EQ(f->ClientWidth(), S(305));
  EXPECT_EQ(f->ClientHeight(), S(105) + S(25) - S(8));
  EXPECT_EQ(memo->BoundsRect(), Bounds(0, 0, S(305), S(89)));
  EXPECT_EQ(close->BoundsRect(), Bounds((S(305) - S(73)) / 2, S(105) - S(8), S(73), S(25)));
}

TEST_P(ScaleTest, TheBoardDrawsFromTheSharpPhotographAbove125) {
  StartAt(GetParam());
  TGraphic* g = MainForm->BoardImage1->ShownGraphic();
  ASSERT_NE(g, nullptr);
  const bool sharp = N * 4 > 13 * 5;
  EXPECT_EQ(g->Width(), sharp ? 1200 : 600);
  EXPECT_EQ(g->Height(), sharp ? 1000 : 500);
  EXPECT_EQ(GetParam() >= 144, sharp) << "120 dpi scales by 16/13, below 1.25";
  // The photograph at its own size takes memory for its pixels only where
  // it is the one shown.
  auto* own = dynamic_cast<TJPEGImage*>(MainForm->BoardImage1->Picture().Graphic());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Decoded(), !sharp);
}

// What the board shows where no circle lies is the photograph it draws from
// scaled to the board's size at the board's place in the window: scaled
// pixels depend on that place (cairo splits the scaling's offset into whole
// pixels and a rest differently for each), so the reference is drawn there.
TEST_P(ScaleTest, TheBoardShowsItsPhotographScaledAtItsPlace) {
  StartAt(GetParam());
  TBoardImage* b = MainForm->BoardImage1;
  const int W = b->Width(), H = b->Height();
  auto* w = WindowOf(MainForm);
  const TRect cb = w->ClientBounds();
  const TPoint o = b->ClientToScreen({0, 0});
  const int ox = o.X - cb.Left, oy = o.Y - cb.Top;
  TPicture photo;
  photo.LoadFromBytes(FindResource(N * 4 > 13 * 5 ? "board@2x.jpg" : "board.jpg"));
  TBitmap painted(ox + W, oy + H);
  {
    TCanvas c(painted.Surface(), {ox, oy}, Bounds(ox, oy, W, H));
    c.StretchDraw(Rect(0, 0, W, H), *photo.Graphic());
  }
  auto underCircle = [&](int x, int y) {
    for (int i = 0; i < b->ControlCount(); ++i) {
      if (b->Controls(i)->ClassName() == "TBoardHighlight" && b->Controls(i)->BoundsRect().Contains({x, y})) return true;
    }
    return false;
  };
  int differ = 0, compared = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (underCircle(x, y)) continue;
      ++compared;
      differ += w->Pixel(ox + x, oy + y) != painted.Canvas().Pixels(ox + x, oy + y);
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(compared, W * H / 2);
}

}  // namespace
