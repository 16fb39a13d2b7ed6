// The colour scheme follows the desktop's preference as the desktop tells
// it, before the first frame and while the program runs: every window paints
// again in the new scheme, and nothing the user did is lost. The program's
// own choice on the command line holds whatever the desktop says.
#include <cstdint>

#include "app_fixture.h"
#include "app/setup_ctrls/help_form.h"
#include "gui/core/color_scheme.h"

namespace {

using platform::Appearance;
using Scheme = Appearance::Scheme;

class ColorSchemeTest : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    SetColorScheme(TColorScheme::Light);
  }
  // A digest of what a window shows.
  std::uint64_t Digest(const platform::HeadlessWindow* w) const {
    std::uint64_t h = 1469598103934665603u;
    for (int y = 0; y < w->ClientBounds().Height(); ++y)
      for (int x = 0; x < w->ClientBounds().Width(); ++x)
        h = (h ^ static_cast<std::uint32_t>(w->Pixel(x, y))) * 1099511628211u;
    return h;
  }
  std::uint64_t Digest(const TCustomForm* f) const { return Digest(WindowOf(f)); }
  const platform::HeadlessWindow* PullDown() const {
    for (auto* w : Desk->Windows())
      if (w->Kind() == platform::WindowKind::PullDown && w->IsShown()) return w;
    return nullptr;
  }
};

TEST_F(ColorSchemeTest, EachChoiceUnderEachPreference) {
  const Appearance none{}, dark{Scheme::PreferDark, false}, light{Scheme::PreferLight, false},
      contrast{Scheme::NoPreference, true}, darkContrast{Scheme::PreferDark, true};
  struct Case {
    TColorSchemeChoice Choice;
    Appearance Desktop;
    TColorScheme Want;
  } cases[] = {
      {TColorSchemeChoice::Auto, none, TColorScheme::Light},
      {TColorSchemeChoice::Auto, light, TColorScheme::Light},
      {TColorSchemeChoice::Auto, dark, TColorScheme::Dark},
      {TColorSchemeChoice::Auto, contrast, TColorScheme::HighContrast},
      {TColorSchemeChoice::Auto, darkContrast, TColorScheme::HighContrastDark},
      {TColorSchemeChoice::Light, darkContrast, TColorScheme::Light},
      {TColorSchemeChoice::Dark, none, TColorScheme::Dark},
      {TColorSchemeChoice::Dark, contrast, TColorScheme::Dark},
      {TColorSchemeChoice::HighContrast, none, TColorScheme::HighContrast},
      {TColorSchemeChoice::HighContrast, dark, TColorScheme::HighContrastDark},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SchemeFor(c.Choice, c.Desktop), c.Want)
        << "choice " << static_cast<int>(c.Choice) << ", desktop " << static_cast<int>(c.Desktop.ColorScheme) << "/"
        << c.Desktop.HighContrast;
  }
}

TEST_F(ColorSchemeTest, TheFirstFrameIsAlreadyInTheDesktopsScheme) {
  // The desktop's answer comes while the program builds its window (after
  // the choice was made): the main window is dark from its first frame on,
  // and tells the window manager so as it opens.
  App->SetColorSchemeChoice(TColorSchemeChoice::Auto);
  EXPECT_EQ(ColorScheme(), TColorScheme::Light);
  App->CreateForm(MainForm);
  Desk->SetDesktopAppearance({Scheme::PreferDark, false});
  MainForm->Show();
  platform::HeadlessWindow* w = WindowOf(MainForm);
  ASSERT_NE(w, nullptr);
  while (w->Presents() == 0 && App->Step()) {
  }
  ASSERT_GE(w->Presents(), 1);
  EXPECT_EQ(ColorScheme(), TColorScheme::Dark);
  EXPECT_EQ(w->Pixel(2, 2), ColorToRGB(clMenu)) << "the menu bar of the first frame";
  EXPECT_NE(w->Pixel(2, 2), SchemeSystemColor(TColorScheme::Light, clMenu & 0xFF));
}

TEST_F(ColorSchemeTest, ASwitchRepaintsEveryWindowAndKeepsWhatTheUserDid) {
  Start();
  Advance(100);  // the help window opens by itself
  TCustomForm* help = MainForm->SetSup->FHelpForm;
  ASSERT_TRUE(help && help->Visible());
  // A pinned popup (from its menu item: the help window lies over the
  // photograph) with its jumper moved off its first setting.
  ItemOf("&Settings", MainForm->PullHighlight->Title())->Click();
  Settle();
  TPopupForm* popup = MainForm->PullHighlight->Popup();
  ASSERT_TRUE(popup && popup->Visible());
  ASSERT_TRUE(MainForm->PullHighlight->Pinned());
  MainForm->PullDownRadio->Click();
  Settle();
  const TJumperState jumper = MainForm->PullJumper->JumperState();
  // An open menu.
  MainForm->SetFocus();
  Settle();
  Press('S', platform::kModAlt);
  ASSERT_NE(PullDown(), nullptr);

  // Each window painted whole first: a window that lost the activation
  // keeps its last frame until something in it changes.
  for (TCustomForm* f : {static_cast<TCustomForm*>(MainForm), static_cast<TCustomForm*>(popup), static_cast<TCustomForm*>(help)})
    f->SchemeChanged();
  Settle();
  const std::uint64_t light[] = {Digest(MainForm), Digest(popup), Digest(help), Digest(PullDown())};
  for (const auto& [appearance, scheme] : {std::pair{Appearance{Scheme::PreferDark, false}, TColorScheme::Dark},
                                           std::pair{Appearance{Scheme::NoPreference, true}, TColorScheme::HighContrast}}) {
    SCOPED_TRACE(static_cast<int>(scheme));
    Desk->SetDesktopAppearance(appearance);
    Settle();
    EXPECT_EQ(ColorScheme(), scheme);
    ASSERT_NE(PullDown(), nullptr) << "the menu stays open";
    const std::uint64_t now[] = {Digest(MainForm), Digest(popup), Digest(help), Digest(PullDown())};
    const char* names[] = {"main window", "popup", "help window", "menu"};
    for (int i = 0; i < 4; ++i) EXPECT_NE(now[i], light[i]) << names[i] << " not painted again";
    EXPECT_EQ(WindowOf(MainForm)->IsDarkTheme(), IsDarkScheme(scheme));
    EXPECT_EQ(WindowOf(popup)->IsDarkTheme(), IsDarkScheme(scheme));
    EXPECT_TRUE(popup->Visible());
    EXPECT_TRUE(MainForm->PullHighlight->Pinned());
    EXPECT_EQ(MainForm->PullJumper->JumperState(), jumper);
    EXPECT_TRUE(MainForm->PullDownRadio->Checked());
  }
  // Back to no preference: every window is again exactly what it was.
  Desk->SetDesktopAppearance({});
  Settle();
  EXPECT_EQ(ColorScheme(), TColorScheme::Light);
  const std::uint64_t back[] = {Digest(MainForm), Digest(popup), Digest(help), Digest(PullDown())};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], light[i]) << i;
  EXPECT_FALSE(WindowOf(MainForm)->IsDarkTheme());
}

TEST_F(ColorSchemeTest, AChoiceOnTheCommandLineHoldsWhateverTheDesktopSays) {
  App->SetColorSchemeChoice(TColorSchemeChoice::Light);
  Start();
  Desk->SetDesktopAppearance({Scheme::PreferDark, true});
  Settle();
  EXPECT_EQ(ColorScheme(), TColorScheme::Light);
  // High contrast takes its side, dark or light, from the desktop.
  App->SetColorSchemeChoice(TColorSchemeChoice::HighContrast);
  Settle();
  EXPECT_EQ(ColorScheme(), TColorScheme::HighContrastDark);
  Desk->SetDesktopAppearance({Scheme::PreferLight, false});
  Settle();
  EXPECT_EQ(ColorScheme(), TColorScheme::HighContrast);
}

}  // namespace
