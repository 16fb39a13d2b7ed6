// The program in the dark and both high-contrast schemes: the header line,
// the help window with its document's colour words, a jumper popup with its
// drawing, labels and focus marks, and the circles' focus mark, each
// measured on the pixels its window shows, as one table per scheme; and the
// photograph with its rings, which look the same in every scheme, also after
// a change of scheme while the program runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/setup_ctrls/help_form.h"
#include "app/setup_ctrls/radio_panel.h"
#include "app/setup_ctrls/three_jumper.h"
#include "app_fixture.h"
#include "gui/core/color_scheme.h"
#include "gui/scheme_contrast.h"
#include "gui/widgets/button.h"
#include "gui/widgets/memo.h"
#include "gui/widgets/rich_edit.h"

namespace {

using namespace scheme_contrast;

class SchemeLookTest : public MainWindowTest, public ::testing::WithParamInterface<TColorScheme> {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    // Other tests share the process.
    SetColorScheme(TColorScheme::Light);
  }
  static TPoint At(const TControl* c, const platform::HeadlessWindow& w, int x, int y) {
    const TPoint p = c->ClientToScreen({x, y});
    const TRect cb = w.ClientBounds();
    return {p.X - cb.Left, p.Y - cb.Top};
  }
  static TRect At(const TControl* c, const platform::HeadlessWindow& w, const TRect& r) {
    const TPoint p = At(c, w, r.Left, r.Top);
    return Bounds(p.X, p.Y, r.Width(), r.Height());
  }
  static TRect Whole(const TControl* c, const platform::HeadlessWindow& w) {
    return At(c, w, Rect(0, 0, c->Width(), c->Height()));
  }
  static TColor Px(const TControl* c, const platform::HeadlessWindow& w, int x, int y) {
    const TPoint p = At(c, w, x, y);
    return w.Pixel(p.X, p.Y);
  }
  static void AddButton(TContrastTable& t, const std::string& kind, const platform::HeadlessWindow& w, const TButton* b) {
    const int wd = b->Width(), h = b->Height();
    t.Add(kind, "caption on face", TNeed::Text, TextContrast(w, At(b, w, Rect(5, 5, wd - 5, h - 5))));
    // Top and bottom: a popup's buttons stand side by side.
    t.Add(kind, "top edge", TNeed::Edge, EdgeContrast(w, At(b, w, 8, -3), At(b, w, 8, 5)));
    t.Add(kind, "bottom edge", TNeed::Edge, EdgeContrast(w, At(b, w, 8, h + 2), At(b, w, 8, h - 6)));
    if (b->Focused()) t.Add(kind, "focus mark", TNeed::Edge, DotsContrast(w, At(b, w, Rect(4, 4, wd - 4, 5))));
  }
  // The pixels of the main window's client area, or of one of its controls.
  std::vector<TColor> Pixels(const TControl* c) const {
    const platform::HeadlessWindow& w = *WindowOf(MainForm);
    std::vector<TColor> v;
    for (int y = 0; y < c->ClientHeight(); ++y)
      for (int x = 0; x < c->ClientWidth(); ++x) v.push_back(Px(c, w, x, y));
    return v;
  }
};

TEST_P(SchemeLookTest, ThePartsOfTheProgramReachTheSchemesContrast) {
  UseScheme(GetParam());
  Start();
  Advance(100);
  TContrastTable t(GetParam());
  const platform::HeadlessWindow& main = *WindowOf(MainForm);

  ASSERT_NE(MainForm->SetSup->FHeaderLabel, nullptr);
  t.Add("header line", "title on window", TNeed::Text, TextContrast(main, Whole(MainForm->SetSup->FHeaderLabel, main)));
  t.Add("main menu", "item on menu", TNeed::Text, TextContrast(main, MainForm->MenuBar()->ItemRect(0)));

  // The help window, as it opens by itself.
  THelpForm* help = MainForm->SetSup->FHelpForm;
  ASSERT_TRUE(help->Visible());
  const platform::HeadlessWindow& hw = *WindowOf(help);
  t.Add("help window", "heading on face", TNeed::Text, TextContrast(hw, Whole(help->HelpLabel, hw)));
  AddButton(t, "help window button", hw, help->StartButton);
  {
    // The body text, and each colour word where its paragraph begins with
    // it, each scrolled to the top of the box.
    TRichEdit* rich = help->HelpRich;
    const TRect area = rich->TextArea();
    std::vector<std::string> found;
    for (int i = 0; i < rich->LineCount(); ++i) {
      const std::string text = rich->LineInfo(i).Text;
      auto top = [&](int width) {
        rich->SetTopLine(i);
        Settle();
        EXPECT_EQ(rich->TopLine(), i) << text;
        return At(rich, hw, Rect(area.Left, area.Top, area.Left + width, area.Top + rich->LineInfo(i).Height));
      };
      for (const char* word : {"Yellow circles", "Blue circles", "Red circles"}) {
        if (text.rfind(word, 0) != 0) continue;
        // The first 30 pixels lie on the coloured word alone.
        t.Add("help document", std::string(word) + " on box", TNeed::Text, TextContrast(hw, top(30)));
        found.push_back(word);
      }
      if (text.rfind("This program", 0) == 0)
        t.Add("help document", "body text on box", TNeed::Text, TextContrast(hw, top(area.Width())));
    }
    EXPECT_EQ(found.size(), 3u) << "the colour words show in the help window";
    rich->SetTopLine(0);
  }
  help->SetVisible(false);
  Settle();

  // The power jack's diagram in the external power popup, on its panel.
  ClickAt(OnBoard().X, OnBoard().Y);
  MoveOnto(MainForm->DCINHighlight);
  if (TPopupForm* power = MainForm->DCINHighlight->Popup(); power != nullptr) {
    const platform::HeadlessWindow& ow = *WindowOf(power);
    const TImage* jack = MainForm->Image1;
    t.Add("picture", "power jack diagram on panel", TNeed::Text, TextContrast(ow, Whole(jack, ow)));
    EXPECT_EQ(Histogram(ow, Whole(jack, ow)).front().first, Px(MainForm->PowerPanel, ow, 2, 2)) << "its paper is the panel";
  } else {
    ADD_FAILURE() << "no external power popup";
  }
  MoveOnto(OnBoard());

  // A jumper popup opened from the keyboard, the focus taken round to its drawing.
  TBoardImage* board = MainForm->BoardImage1;
  ClickAt(OnBoard().X, OnBoard().Y);
  board->SetKeyFocus(MainForm->VCCHighlight, true);
  Settle();
  t.Add("circle", "focus mark on the photograph", TNeed::Edge,
        DotsContrast(main, At(MainForm->VCCHighlight, main, Rect(0, 0, MainForm->VCCHighlight->Width(), 1))));
  Press(platform::kReturn);
  TPopupForm* popup = MainForm->VCCHighlight->Popup();
  ASSERT_NE(popup, nullptr);
  TRadioPanel* panel = MainForm->VCCPanel;
  for (int i = 0; i < 12; ++i) {
    Press(platform::kTab);
    if (popup->ActiveControl() == panel) break;
  }
  ASSERT_TRUE(panel->ShowsJumperFocus());
  const platform::HeadlessWindow& pw = *WindowOf(popup);
  for (const TLabel* l : {MainForm->Label3, MainForm->Label5, MainForm->Label6})
    t.Add("jumper label", "\"" + l->Caption() + "\" on panel", TNeed::Text, TextContrast(pw, Whole(l, pw)));
  for (const TRadioButton* r : {MainForm->VCC5Radio, MainForm->VCC3Radio})
    t.Add("popup option", "caption on panel", TNeed::Text, TextContrast(pw, At(r, pw, Rect(17, 0, r->Width(), r->Height()))));
  {
    // The drawing upright, 43 x 18, the shunt on the right two pins
    // (5 volts): pins at 10, 21 and 33 on row 9, the shunt from 15 on.
    const TThreeJumper* j = MainForm->VCCJumper;
    ASSERT_EQ(j->Orientation(), otUp);
    ASSERT_EQ(j->JumperState(), jsRight);
    const TJumperGeometry g = JumperGeometry(j->Width(), j->Height());
    ASSERT_EQ(g.xM - g.s, 15);
    t.Add("jumper drawing", "outline against panel", TNeed::Edge, EdgeContrast(pw, At(j, pw, -3, g.yC), At(j, pw, 4, g.yC)));
    t.Add("jumper drawing", "base against panel", TNeed::Edge, ContrastRatio(Px(j, pw, 4, g.yC), Px(j, pw, -3, g.yC)));
    t.Add("jumper drawing", "shunt against base", TNeed::Edge, ContrastRatio(Px(j, pw, 18, 3), Px(j, pw, 12, 3)));
    t.Add("jumper drawing", "pin on base", TNeed::Edge, ContrastRatio(Px(j, pw, g.xL, g.yC), Px(j, pw, 4, g.yC)));
    t.Add("jumper drawing", "pin on shunt", TNeed::Edge, ContrastRatio(Px(j, pw, g.xR, g.yC), Px(j, pw, 38, 3)));
    // Its bottom edge: the label above the drawing paints over the top one.
    const int below = j->Top() + j->Height() + 1;
    t.Add("jumper drawing", "focus mark round it", TNeed::Edge,
          DotsContrast(pw, At(panel, pw, Rect(j->Left() - 2, below, j->Left() + j->Width() + 2, below + 1))));
  }
  if (auto* memo = dynamic_cast<TMemo*>(popup->FindComponent("StatusMemo")))
    t.Add("popup memo", "text on box", TNeed::Text, TextContrast(pw, At(memo, pw, memo->TextArea())));
  if (auto* next = dynamic_cast<TButton*>(popup->FindComponent("NextButton"))) AddButton(t, "popup button", pw, next);

  t.Check();
  EXPECT_GE(t.Size(), 25u);
}

// The photograph and its rings look the same in every scheme: the board's
// pixels at the start in the scheme and after a change into it while the
// program runs are those of the light scheme; and the rest of the window,
// repainted after the change, is what a start in the scheme shows.
TEST_P(SchemeLookTest, ThePhotographKeepsItsColoursAndAChangeShowsAsAStartInTheScheme) {
  // The main window with the help window over it, as the program starts.
  auto start = [&] {
    Start();
    Advance(100);
    ASSERT_TRUE(MainForm->SetSup->FHelpForm->Visible());
  };
  // Each window's whole image, the menu bar included.
  auto shot = [&](const TCustomForm* f) {
    const platform::HeadlessWindow& w = *WindowOf(f);
    std::vector<TColor> v;
    for (int y = 0; y < w.ClientBounds().Height(); ++y)
      for (int x = 0; x < w.ClientBounds().Width(); ++x) v.push_back(w.Pixel(x, y));
    return v;
  };
  auto differ = [](const std::vector<TColor>& a, const std::vector<TColor>& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  };

  start();
  const std::vector<TColor> lightBoard = Pixels(MainForm->BoardImage1);
  UseScheme(GetParam());
  for (int i = 0; i < Screen->FormCount(); ++i) {
    Screen->Forms(i)->InvalidateNonClient();
    Screen->Forms(i)->Invalidate();
  }
  Settle();
  EXPECT_EQ(Pixels(MainForm->BoardImage1), lightBoard) << "after the change";
  const std::vector<TColor> changedMain = shot(MainForm), changedHelp = shot(MainForm->SetSup->FHelpForm);

  // Started afresh in the scheme.
  MainForm = nullptr;
  App.reset();
  GuiTest::SetUp();
  RegisterAppResources();
  UseScheme(GetParam());
  start();
  EXPECT_EQ(Pixels(MainForm->BoardImage1), lightBoard) << "from the start";
  EXPECT_EQ(differ(changedMain, shot(MainForm)), 0) << "pixels of the main window that still show the light scheme";
  EXPECT_EQ(differ(changedHelp, shot(MainForm->SetSup->FHelpForm)), 0)
      << "pixels of the help window that still show the light scheme";
}

INSTANTIATE_TEST_SUITE_P(Schemes, SchemeLookTest,
                         ::testing::Values(TColorScheme::Dark, TColorScheme::HighContrast, TColorScheme::HighContrastDark),
                         [](const auto& info) { return std::string(SchemeName(info.param)); });

}  // namespace
