// The colour schemes on the library's controls: each control kind rendered in
// the dark and both high-contrast schemes, with its text, its boundaries and
// its focus mark measured on the pixels its window shows, as one table per
// scheme; a scheme changed while the windows are up shows, once they are
// repainted, exactly as it does in windows made in it; and the contrast
// helpers the palettes are tuned with.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gui/core/color_scheme.h"
#include "gui/dialogs/message_box.h"
#include "gui/controls/custom_panel.h"
#include "gui/controls/menu.h"
#include "gui/graphics/bitmap.h"
#include "gui/widgets/button.h"
#include "gui/widgets/image.h"
#include "gui/widgets/label.h"
#include "gui/widgets/memo.h"
#include "gui/widgets/radio_button.h"
#include "gui/widgets/rich_edit.h"
#include "gui/widgets/status_bar.h"
#include "gui_fixture.h"
#include "gui_probes.h"
#include "scheme_contrast.h"

namespace {

using namespace scheme_contrast;

// The help document's colour table: its grey text and the words for the
// yellow, blue and red circles, on the help box's grey.
const char* const kColourWords =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Verdana;}}"
    "{\\colortbl\\red64\\green64\\blue64;\\red255\\green255\\blue64;\\red64\\green64\\blue255;\\red255\\green64\\blue64;}"
    "\\pard\\f0\\fs24\\cf0 Grey body text\\par{\\cf1\\b Yellow circles}\\par{\\cf2\\b Blue circles}\\par"
    "{\\cf3\\b Red circles}\\par{\\cf3 red words}\\par}";
constexpr int kColourWordLines = 5;
const TColor kHelpGrey = 14540253;

// One of each control kind on a form with a menu, as the program builds them.
struct TSampler {
  TForm* Form = nullptr;
  TLabel *Label = nullptr, *LabelOff = nullptr, *PlainHue = nullptr;
  TPanel *Plain = nullptr, *Raised = nullptr;
  TButton *Focus = nullptr, *Button = nullptr, *ButtonOff = nullptr;
  TRadioButton *Checked = nullptr, *Unchecked = nullptr, *RadioOff = nullptr;
  TMemo *Memo = nullptr, *MemoOff = nullptr;
  TRichEdit* Rich = nullptr;
  TStatusBar* Status = nullptr;
  TMenuItem *File = nullptr, *Off = nullptr;
  TImage *Drawing = nullptr, *Colours = nullptr;

  explicit TSampler(TApplication* App, int Left) {
    Form = new TForm(App);
    App->RegisterCreatedForm(Form);
    Form->SetBounds(Left, 20, 470, 400);
    auto label = [&](const char* caption, int x, int y) {
      auto* l = new TLabel(Form);
      l->SetCaption(caption);
      l->SetLeft(x);
      l->SetTop(y);
      l->SetParent(Form);
      return l;
    };
    Label = label("Label text", 10, 8);
    LabelOff = label("Disabled label", 110, 8);
    LabelOff->SetEnabled(false);
    PlainHue = label("Blue label", 220, 8);
    PlainHue->Font().SetColor(clBlue);
    // A plain white strip with black text, as the program's header line is.
    Plain = new TPanel(Form);
    Plain->SetBevelOuter(bvNone);
    Plain->SetBounds(300, 2, 160, 26);
    Plain->SetColor(clWhite);
    Plain->Font().SetColor(clBlack);
    Plain->SetCaption("Header line");
    Plain->SetParent(Form);
    Raised = new TPanel(Form);
    Raised->SetBevelOuter(bvRaised);
    Raised->SetBounds(350, 92, 100, 40);
    Raised->SetCaption("");
    Raised->SetParent(Form);

    auto button = [&](const char* caption, int x) {
      auto* b = new TButton(Form);
      b->SetCaption(caption);
      b->SetBounds(x, 36, 75, 25);
      b->SetParent(Form);
      return b;
    };
    Focus = button("Focused", 10);
    Button = button("Button", 95);
    ButtonOff = button("Disabled", 180);
    ButtonOff->SetEnabled(false);

    auto radio = [&](const char* caption, int x) {
      auto* r = new TRadioButton(Form);
      r->SetCaption(caption);
      r->SetBounds(x, 68, 113, 17);
      r->SetParent(Form);
      return r;
    };
    Checked = radio("Checked", 10);
    Checked->SetChecked(true);
    Unchecked = radio("Unchecked", 130);
    RadioOff = radio("Disabled", 250);
    RadioOff->SetEnabled(false);

    Memo = new TMemo(Form);
    Memo->SetBounds(10, 92, 200, 58);
    Memo->ReadOnly = true;
    Memo->SetScrollBars(ssVertical);
    Memo->SetParent(Form);
    Memo->Lines().Clear();
    for (int i = 1; i <= 20; ++i) Memo->Lines().Add("Memo line " + std::to_string(i));
    MemoOff = new TMemo(Form);
    MemoOff->SetBounds(220, 92, 130, 40);
    MemoOff->SetParent(Form);
    MemoOff->SetText("Disabled memo");
    MemoOff->SetEnabled(false);

    Rich = new TRichEdit(Form);
    Rich->SetBounds(10, 156, 330, 130);
    Rich->ReadOnly = true;
    Rich->SetParent(Form);
    Rich->SetColor(kHelpGrey);
    Rich->LoadFromString(kColourWords);

    // A black line drawing on white, and a picture in colours.
    auto image = [&](int x, bool grey) {
      TBitmap b(40, 30);
      TCanvas& c = b.Canvas();
      c.Brush().SetColor(grey ? clBlack : clRed);
      c.FillRect(Rect(4, 4, 36, 8));
      c.Brush().SetColor(grey ? clGray : clBlue);
      c.FillRect(Rect(4, 14, 36, 26));
      auto* i = new TImage(Form);
      i->SetBounds(x, 290, 40, 30);
      i->Picture().SetGraphic(&b);
      i->SetParent(Form);
      return i;
    };
    Drawing = image(10, true);
    Colours = image(60, false);

    Status = new TStatusBar(Form);
    Status->SetParent(Form);
    Status->SetAlign(alBottom);
    TStatusPanel* p = Status->Panels().Add();
    p->SetText("Lowered");
    p->SetWidth(100);
    Status->Panels().Add()->SetBevel(pbRaised);

    auto* menu = new TMainMenu(Form);
    auto item = [&](TMenuItem* parent, const char* caption) {
      auto* i = new TMenuItem(Form);
      i->SetCaption(caption);
      parent->Add(i);
      return i;
    };
    File = item(menu->Items(), "&File");
    item(File, "&Open");
    item(File, "-");
    Off = item(File, "&Disabled");
    Off->SetEnabled(false);
    item(File, "E&xit");
    item(item(menu->Items(), "&Help"), "&About");
    Form->SetMenu(menu);
  }
};

class SchemeTest : public GuiTest, public ::testing::WithParamInterface<TColorScheme> {
 protected:
  void TearDown() override {
    GuiTest::TearDown();
    // Other tests share the process.
    SetColorScheme(TColorScheme::Light);
  }

  // A client point of c in its window's image.
  static TPoint At(const TControl* c, const platform::HeadlessWindow& w, int x, int y) {
    const TPoint p = c->ClientToScreen({x, y});
    const TRect cb = w.ClientBounds();
    return {p.X - cb.Left, p.Y - cb.Top};
  }
  static TRect At(const TControl* c, const platform::HeadlessWindow& w, const TRect& r) {
    const TPoint p = At(c, w, r.Left, r.Top);
    return Bounds(p.X, p.Y, r.Width(), r.Height());
  }
  platform::HeadlessWindow* PullDown() const {
    for (auto* w : Desk->ZOrder())
      if (w->Kind() == platform::WindowKind::PullDown) return w;
    return nullptr;
  }

  // A button: its caption, its four sides against the face round it, and
  // the focus mark when it has the focus.
  static void AddButton(TContrastTable& t, const std::string& kind, const platform::HeadlessWindow& w, const TButton* b) {
    const int wd = b->Width(), h = b->Height();
    t.Add(kind, b->Enabled() ? "caption on face" : "disabled caption on face", TNeed::Text,
          TextContrast(w, At(b, w, Rect(5, 5, wd - 5, h - 5))));
    if (!b->Enabled()) return;
    const std::string how = b->Focused() ? " (focused)" : "";
    t.Add(kind, "left edge" + how, TNeed::Edge, EdgeContrast(w, At(b, w, -3, h / 2), At(b, w, 5, h / 2)));
    t.Add(kind, "right edge" + how, TNeed::Edge, EdgeContrast(w, At(b, w, wd + 2, h / 2), At(b, w, wd - 6, h / 2)));
    t.Add(kind, "top edge" + how, TNeed::Edge, EdgeContrast(w, At(b, w, 8, -3), At(b, w, 8, 5)));
    t.Add(kind, "bottom edge" + how, TNeed::Edge, EdgeContrast(w, At(b, w, 8, h + 2), At(b, w, 8, h - 6)));
    if (b->Focused()) t.Add(kind, "focus mark", TNeed::Edge, DotsContrast(w, At(b, w, Rect(4, 4, wd - 4, 5))));
  }
};

TEST_P(SchemeTest, EveryControlKindReachesTheSchemesContrast) {
  UseScheme(GetParam());
  TSampler s(App.get(), 20);
  s.Form->Show();
  s.Focus->SetFocus();
  Settle();
  const platform::HeadlessWindow& w = *WindowOf(s.Form);
  TContrastTable t(GetParam());
  auto whole = [&](const TControl* c) { return At(c, w, Rect(0, 0, c->Width(), c->Height())); };

  t.Add("label", "text on face", TNeed::Text, TextContrast(w, whole(s.Label)));
  t.Add("label", "disabled text on face", TNeed::Text, TextContrast(w, whole(s.LabelOff)));
  t.Add("label", "blue text on face", TNeed::Text, TextContrast(w, whole(s.PlainHue)));
  t.Add("panel", "black caption on white", TNeed::Text, TextContrast(w, whole(s.Plain)));
  {
    const int x = s.Raised->Width() / 2, y = s.Raised->Height() / 2;
    t.Add("panel", "raised bevel, top", TNeed::Edge, EdgeContrast(w, At(s.Raised, w, x, -3), At(s.Raised, w, x, 4)));
    t.Add("panel", "raised bevel, right", TNeed::Edge,
          EdgeContrast(w, At(s.Raised, w, s.Raised->Width() + 2, y), At(s.Raised, w, s.Raised->Width() - 5, y)));
  }

  AddButton(t, "button", w, s.Focus);
  AddButton(t, "button", w, s.Button);
  AddButton(t, "button", w, s.ButtonOff);

  // Option buttons: the glyph (13 pixels, on the left) and the caption right of it.
  for (const TRadioButton* r : {s.Checked, s.Unchecked, s.RadioOff}) {
    const int cy = (r->Height() - 13) / 2 + 6;
    t.Add("radio button", r->Enabled() ? "caption on face" : "disabled caption on face", TNeed::Text,
          TextContrast(w, At(r, w, Rect(17, 0, r->Width(), r->Height()))));
    if (r == s.Unchecked) {
      t.Add("radio button", "glyph ring against face and box", TNeed::Edge,
            EdgeContrast(w, At(r, w, -3, cy), At(r, w, 3, cy)));
    }
    if (r == s.Checked) {
      t.Add("radio button", "check dot on box", TNeed::Edge,
            ContrastRatio(w.Pixel(At(r, w, 6, cy).X, At(r, w, 6, cy).Y), w.Pixel(At(r, w, 2, cy).X, At(r, w, 2, cy).Y)));
    }
  }

  {
    // The focus mark round the caption: its top row is the first one the
    // caption's side shows anything on.
    s.Checked->SetFocus();
    Settle();
    const TRadioButton* r = s.Checked;
    int y = 0;
    while (y < r->Height() && Histogram(w, At(r, w, Rect(16, y, r->Width(), y + 1))).size() < 2) ++y;
    ASSERT_LT(y, r->Height());
    t.Add("radio button", "focus mark", TNeed::Edge, DotsContrast(w, At(r, w, Rect(16, y, r->Width(), y + 1))));
    s.Focus->SetFocus();
    Settle();
  }

  {
    const TMemo* m = s.Memo;
    const TRect area = m->TextArea();
    t.Add("memo", "text on box", TNeed::Text, TextContrast(w, At(m, w, area)));
    t.Add("memo", "border, left", TNeed::Edge, EdgeContrast(w, At(m, w, -3, m->Height() / 2), At(m, w, 2, m->Height() / 2)));
    t.Add("memo", "border, top", TNeed::Edge, EdgeContrast(w, At(m, w, 100, -3), At(m, w, 100, 2)));
    t.Add("memo", "border, bottom", TNeed::Edge, EdgeContrast(w, At(m, w, 8, m->Height() + 2), At(m, w, 8, m->Height() - 3)));
    t.Add("memo", "disabled text on box", TNeed::Text, TextContrast(w, At(s.MemoOff, w, s.MemoOff->TextArea())));

    TScrollBarLayout L = s.Memo->ScrollBarLayout();
    ASSERT_FALSE(L.Thumb.IsEmpty());
    const int x = (L.Bar.Left + L.Bar.Right) / 2;
    t.Add("scroll bar", "thumb against track", TNeed::Edge,
          EdgeContrast(w, At(m, w, x, L.Thumb.Bottom + 2), At(m, w, x, L.Thumb.Bottom - 4)));
    t.Add("scroll bar", "arrow button against track", TNeed::Edge,
          EdgeContrast(w, At(m, w, L.Bar.Left + 2, L.DownArrow.Top - 2), At(m, w, L.Bar.Left + 2, L.DownArrow.Top + 4)));
    t.Add("scroll bar", "arrow on button", TNeed::Edge,
          TextContrast(w, At(m, w, Rect(L.UpArrow.Left + 3, L.UpArrow.Top + 3, L.UpArrow.Right - 3, L.UpArrow.Bottom - 3))));
  }

  {
    // Each line of the colour words on the help box's own background.
    TRichEdit* r = s.Rich;
    ASSERT_EQ(r->LineCount(), kColourWordLines);
    const char* what[] = {"grey text", "yellow words", "blue words", "red words", "red plain words"};
    const TRect area = r->TextArea();
    for (int i = 0; i < kColourWordLines; ++i) {
      const auto line = r->LineInfo(i);
      t.Add("rich edit", std::string(what[i]) + " on box", TNeed::Text,
            TextContrast(w, At(r, w, Rect(area.Left, area.Top + line.Top, area.Right, area.Top + line.Top + line.Height))));
    }
  }

  {
    // The line drawing's black on its white, which is the face it stands on
    // now; the picture in colours as it is.
    t.Add("image", "line drawing on face", TNeed::Text, TextContrast(w, whole(s.Drawing)));
    const auto ground = Histogram(w, whole(s.Drawing)).front().first;
    EXPECT_EQ(ground, w.Pixel(At(s.Drawing, w, 0, 0).X, At(s.Drawing, w, 0, 0).Y - 3)) << "the drawing's paper is the face";
    const TPoint red = At(s.Colours, w, 10, 5), blue = At(s.Colours, w, 10, 20), white = At(s.Colours, w, 1, 1);
    EXPECT_EQ(w.Pixel(red.X, red.Y), clRed);
    EXPECT_EQ(w.Pixel(blue.X, blue.Y), clBlue);
    EXPECT_EQ(w.Pixel(white.X, white.Y), clWhite);
  }

  {
    const TStatusBar* b = s.Status;
    const TRect p0 = b->PanelRect(0), p1 = b->PanelRect(1);
    t.Add("status bar", "panel text on face", TNeed::Text, TextContrast(w, At(b, w, p0)));
    const int x = (p1.Left + p1.Right) / 2;
    t.Add("status bar", "raised panel, top", TNeed::Edge, EdgeContrast(w, At(b, w, x, 0), At(b, w, x, p1.Top + 3)));
    const TRect g = b->GripRect();
    ASSERT_FALSE(g.IsEmpty());
    t.Add("status bar", "size grip on face", TNeed::Edge, TextContrast(w, At(b, w, g)));
  }

  // The menu bar, then File pulled down from the keyboard (its first item highlighted).
  const TRect fileItem = s.Form->MenuBar()->ItemRect(0);
  t.Add("menu bar", "item on menu", TNeed::Text, TextContrast(w, fileItem));
  Press('F', platform::kModAlt);
  t.Add("menu bar", "open item on highlight", TNeed::Text, TextContrast(w, fileItem));
  const platform::HeadlessWindow* pull = PullDown();
  ASSERT_NE(pull, nullptr);
  {
    const int pw = pull->ClientBounds().Width(), ph = pull->ClientBounds().Height();
    auto row = [&](int top) { return Rect(5, top + 3, pw - 5, top + 17); };
    t.Add("pull-down", "highlighted item", TNeed::Text, TextContrast(*pull, row(2)));
    t.Add("pull-down", "disabled item", TNeed::Text, TextContrast(*pull, row(2 + 20 + 8)));
    t.Add("pull-down", "item", TNeed::Text, TextContrast(*pull, row(2 + 20 + 8 + 20)));
    t.Add("pull-down", "border against menu", TNeed::Edge,
          ContrastRatio(pull->Pixel(0, ph / 2), pull->Pixel(4, ph / 2)));
  }
  Press(platform::kEscape);
  Press(platform::kEscape);

  // A message box, measured while it waits for its answer.
  bool measured = false;
  App->OnIdle = [&](TObject*, bool&) {
    TCustomForm* box = FindBox("Scheme");
    if (!box || measured || Desk->PendingEvents() != 0) return;
    measured = true;
    const platform::HeadlessWindow& bw = *WindowOf(box);
    for (TControl* c : box->DrawnControls())
      if (auto* l = dynamic_cast<TLabel*>(c)) t.Add("message box", "text on face", TNeed::Text, TextContrast(bw, At(l, bw, Rect(0, 0, l->Width(), l->Height()))));
    for (TWinControl* c : box->WinControls())
      if (auto* b = dynamic_cast<TButton*>(c)) AddButton(t, "message box button", bw, b);
    Desk->PressKey(platform::kReturn);
  };
  EXPECT_EQ(ShowMessageBox("Measured in the scheme.", "Scheme", MB_OKCANCEL | MB_ICONINFORMATION), IDOK);
  App->OnIdle = nullptr;
  EXPECT_TRUE(measured);

  t.Check();
  EXPECT_GE(t.Size(), 45u);
}

// Everything resolves its colours as it paints: windows made in the light
// scheme and repainted after a change show what windows made in the new
// scheme show, to the pixel, the menu bar and the document's colours
// included.
TEST_P(SchemeTest, AChangedSchemeShowsAtTheNextPaint) {
  TSampler before(App.get(), 10);
  before.Form->Show();
  Settle();
  const auto lightPixel = WindowOf(before.Form)->Pixel(5, before.Form->MenuBarHeight() + 40);

  UseScheme(GetParam());
  before.Form->InvalidateNonClient();
  before.Form->Invalidate();
  TSampler made(App.get(), 10);
  made.Form->Show();
  Settle();

  const platform::HeadlessWindow& a = *WindowOf(before.Form);
  const platform::HeadlessWindow& b = *WindowOf(made.Form);
  ASSERT_EQ(a.ClientBounds().Width(), b.ClientBounds().Width());
  ASSERT_EQ(a.ClientBounds().Height(), b.ClientBounds().Height());
  EXPECT_NE(a.Pixel(5, before.Form->MenuBarHeight() + 40), lightPixel) << "the face changed";
  int differ = 0;
  for (int y = 0; y < a.ClientBounds().Height(); ++y)
    for (int x = 0; x < a.ClientBounds().Width(); ++x) differ += a.Pixel(x, y) != b.Pixel(x, y);
  EXPECT_EQ(differ, 0) << "pixels that still show the light scheme";
}

INSTANTIATE_TEST_SUITE_P(Schemes, SchemeTest,
                         ::testing::Values(TColorScheme::Dark, TColorScheme::HighContrast, TColorScheme::HighContrastDark),
                         [](const auto& info) { return std::string(SchemeName(info.param)); });

// ---- The contrast helpers -------------------------------------------------------

TEST(ContrastHelpers, RatiosAreTheGuidelinesOnes) {
  EXPECT_NEAR(ContrastRatio(clBlack, clWhite), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(clWhite, clBlack), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(clGray, clGray), 1.0, 1e-9);
  // #777777 on white: the classic 4.48.
  EXPECT_NEAR(ContrastRatio(RGBColor(0x77, 0x77, 0x77), clWhite), 4.48, 0.01);
  // System colours count in the current scheme.
  EXPECT_NEAR(ContrastRatio(clWindowText, clWindow), 21.0, 1e-9);
}

// The hue of a colour in turns, for telling that it was kept.
double HueOf(TColor c) {
  const double r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  return std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b);
}

TEST(ContrastHelpers, ReachContrastKeepsTheHueAndMovesTheShortWay) {
  const TColor dark = RGBColor(0x1E, 0x1E, 0x1E), white = clWhite;
  struct Case {
    const char* What;
    TColor Color, Background;
    double Ratio;
    int Way;  // +1 lighter, -1 darker, 0 as it was
  };
  const Case cases[] = {
      {"yellow on white, darker", RGBColor(255, 255, 64), white, 7, -1},
      {"blue on dark grey, lighter", RGBColor(64, 64, 255), dark, 4.5, +1},
      {"red on the dark face, lighter", RGBColor(255, 64, 64), RGBColor(0x2D, 0x2D, 0x2D), 4.5, +1},
      {"maroon on mid grey, darker", clMaroon, clGray, 3, -1},
      {"yellow on dark grey already stands out", RGBColor(255, 255, 64), dark, 4.5, 0},
      {"grey on black, lighter", RGBColor(64, 64, 64), clBlack, 7, +1},
  };
  for (const Case& c : cases) {
    const TColor got = ReachContrast(c.Color, c.Background, c.Ratio);
    EXPECT_GE(ContrastRatio(got, c.Background), c.Ratio) << c.What;
    const double before = RelativeLuminance(c.Color), after = RelativeLuminance(got);
    if (c.Way == 0) {
      EXPECT_EQ(got, c.Color) << c.What;
    } else {
      EXPECT_EQ(after > before, c.Way > 0) << c.What;
    }
    const bool grey = GetRValue(c.Color) == GetGValue(c.Color) && GetGValue(c.Color) == GetBValue(c.Color);
    if (!grey && c.Way != 0) {
      EXPECT_NEAR(HueOf(got), HueOf(c.Color), 0.05) << c.What;
    }
    // The least move: one step back in lightness falls short.
    if (c.Way != 0) {
      const int step = c.Way > 0 ? -3 : 3;
      const TColor back = RGBColor(std::clamp(GetRValue(got) + step, 0, 255), std::clamp(GetGValue(got) + step, 0, 255),
                                   std::clamp(GetBValue(got) + step, 0, 255));
      EXPECT_LT(ContrastRatio(back, c.Background), c.Ratio) << c.What;
    }
  }
  // Beyond reach (more than 21:1, or more than the mid grey allows): the end
  // that comes nearest.
  EXPECT_EQ(ReachContrast(clGray, RGBColor(0x76, 0x76, 0x76), 5), clBlack);
}

TEST(ContrastHelpers, TheLightSchemeShowsGivenColoursAsTheyAre) {
  ASSERT_EQ(ColorScheme(), TColorScheme::Light);
  for (TColor c : {clWhite, clBlack, RGBColor(255, 255, 64), kHelpGrey, clBtnFace, clWindowText}) {
    EXPECT_EQ(SchemeBackgroundColor(c), c);
    EXPECT_EQ(SchemeTextColor(c, clWindow), c);
  }
}

}  // namespace
