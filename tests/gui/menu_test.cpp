// Menus: the bar in the form's non-client area, pull-downs by mouse and by
// keyboard, check marks, and items added while the program runs.

#include <gtest/gtest.h>

#include "gui/controls/menu.h"
#include "gui_fixture.h"
#include "gui_probes.h"

namespace {

class MenuTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = new TForm(App.get());
    App->RegisterCreatedForm(form);
    form->SetBounds(100, 100, 400, 300);
    form->SetColor(clWhite);
    menu = new TMainMenu(form);
    file = Item(menu->Items(), "&File");
    open = Item(file, "&Open");
    Item(file, "-");
    exitItem = Item(file, "&Exit");
    help = Item(menu->Items(), "&Help");
    about = Item(help, "&About");
    clientBefore = form->ClientHeight();
    form->SetMenu(menu);
    form->Show();
    Settle();
  }
  TMenuItem* Item(TMenuItem* parent, const std::string& caption) {
    auto* i = new TMenuItem(form);
    i->SetCaption(caption);
    i->OnClick = [this, caption](TObject*) { chosen.push_back(caption); };
    parent->Add(i);
    return i;
  }
  platform::HeadlessWindow* PullDown() const {
    for (auto* w : Desk->ZOrder())
      if (w->Kind() == platform::WindowKind::PullDown) return w;
    return nullptr;
  }
  // The screen point of a top-level item's middle.
  TPoint BarPoint(int index) const {
    TRect r = form->MenuBar()->ItemRect(index);
    TPoint o = form->ClientOrigin();
    return {o.X + (r.Left + r.Right) / 2, o.Y - form->MenuBarHeight() + r.Height() / 2};
  }
  // The screen point of the pull-down's n-th row (separators count).
  TPoint PullPoint(int row) const {
    TRect r = form->MenuBar()->PullDownRect();
    int y = r.Top + 2;
    for (int i = 0; i < row; ++i) y += file->Items(i)->IsLine() ? 8 : 20;
    return {r.Left + 30, y + (file->Items(row)->IsLine() ? 4 : 10)};
  }
  int CountDark(platform::HeadlessWindow* w, TRect r) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        TColor c = w->Pixel(x, y);
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100) ++n;
      }
    return n;
  }

  TForm* form = nullptr;
  TMainMenu* menu = nullptr;
  TMenuItem *file = nullptr, *open = nullptr, *exitItem = nullptr, *help = nullptr, *about = nullptr;
  int clientBefore = 0;
  std::vector<std::string> chosen;
};

TEST_F(MenuTest, TheBarLiesInTheNonClientAreaWithItsItemsDrawn) {
  int bar = form->MenuBarHeight();
  ASSERT_GT(bar, 0);
  EXPECT_EQ(form->ClientHeight(), clientBefore) << "setting a menu keeps the client area";
  EXPECT_EQ(form->Height(), 300 + bar);
  form->SetBounds(100, 100, 400, 300);
  EXPECT_EQ(form->ClientHeight(), clientBefore - bar) << "at a fixed size the bar takes room from the client";
  Settle();
  auto* w = WindowOf(form);
  EXPECT_EQ(w->Pixel(200, bar + 5), ColorToRGB(clWhite)) << "the client area starts below the bar";
  EXPECT_GT(CountDark(w, form->MenuBar()->ItemRect(0)), 5) << "the caption of File is drawn";
  EXPECT_GT(CountDark(w, form->MenuBar()->ItemRect(1)), 5) << "the caption of Help is drawn";
  EXPECT_EQ(CountDark(w, Bounds(300, 0, 60, bar)), 0) << "the bar right of the items is empty";
}

TEST_F(MenuTest, MouseOpensAPullDownAndAnItemRunsAndClosesIt) {
  struct Step {
    const char* What;
    std::function<void()> Do;
    int Open;  // the open menu's index, -1 none
    std::vector<std::string> Chosen;
  };
  const Step steps[] = {
      {"click File", [&] { ClickAt(BarPoint(0).X, BarPoint(0).Y); }, 0, {}},
      {"move to Help", [&] { MoveTo(BarPoint(1).X, BarPoint(1).Y); }, 1, {}},
      {"back to File", [&] { MoveTo(BarPoint(0).X, BarPoint(0).Y); }, 0, {}},
      {"click on the separator", [&] { ClickAt(PullPoint(1).X, PullPoint(1).Y); }, 0, {}},
      {"click Exit", [&] { ClickAt(PullPoint(2).X, PullPoint(2).Y); }, -1, {"&Exit"}},
      {"click File again", [&] { ClickAt(BarPoint(0).X, BarPoint(0).Y); }, 0, {}},
      {"click File to close", [&] { ClickAt(BarPoint(0).X, BarPoint(0).Y); }, -1, {}},
      {"open, click the client area", [&] {
         ClickAt(BarPoint(0).X, BarPoint(0).Y);
         ClickAt(ScreenOf(form, 200, 150).X, ScreenOf(form, 200, 150).Y);
       }, -1, {}},
  };
  for (const Step& s : steps) {
    chosen.clear();
    s.Do();
    EXPECT_EQ(form->MenuBar()->OpenIndex(), s.Open) << s.What;
    EXPECT_EQ(form->MenuBar()->Tracking(), s.Open >= 0) << s.What;
    EXPECT_EQ(PullDown() != nullptr, s.Open >= 0) << s.What;
    EXPECT_EQ(chosen, s.Chosen) << s.What;
    if (PullDown()) {
      TRect r = form->MenuBar()->PullDownRect();
      EXPECT_EQ(PullDown()->ClientBounds(), r) << s.What;
      EXPECT_EQ(r.Top, form->ClientOrigin().Y) << s.What << ": just below the bar";
    }
  }
  EXPECT_EQ(App->ActiveForm(), form);
}

TEST_F(MenuTest, AltAndTheLetterOpenAMenuAndTheItemsLetterChoosesIt) {
  // Open: the highlighted top-level item; Pulled: whether its pull-down is
  // shown; Hot: the highlighted item in it (a menu opened from the keyboard
  // highlights its first item). Esc in a pull-down goes back to the bar, a
  // second Esc leaves the menus.
  struct Step {
    int Key;
    unsigned Mods;
    int Open;
    bool Pulled;
    int Hot;
    std::vector<std::string> Chosen;
  };
  using platform::kModAlt;
  const Step steps[] = {
      {'F', kModAlt, 0, true, 0, {}},
      {'E', 0, -1, false, -1, {"&Exit"}},
      {'F', kModAlt, 0, true, 0, {}},
      {platform::kEscape, 0, 0, false, -1, {}},
      {platform::kRight, 0, 1, false, -1, {}},
      {platform::kDown, 0, 1, true, 0, {}},
      {platform::kEscape, 0, 1, false, -1, {}},
      {platform::kEscape, 0, -1, false, -1, {}},
      {'H', kModAlt, 1, true, 0, {}},
      {platform::kLeft, 0, 0, true, 0, {}},
      {'H', kModAlt, 1, true, 0, {}},
      {'A', 0, -1, false, -1, {"&About"}},
      {'Q', kModAlt, -1, false, -1, {}},  // no such menu
      {platform::kF10, 0, 0, true, 0, {}},
      {platform::kDown, 0, 0, true, 2, {}},  // past the separator
      {platform::kReturn, 0, -1, false, -1, {"&Exit"}},
  };
  for (const Step& s : steps) {
    chosen.clear();
    Press(s.Key, s.Mods);
    EXPECT_EQ(form->MenuBar()->OpenIndex(), s.Open) << "key " << s.Key;
    EXPECT_EQ(form->MenuBar()->Tracking(), s.Open >= 0) << "key " << s.Key;
    EXPECT_EQ(PullDown() != nullptr, s.Pulled) << "key " << s.Key;
    EXPECT_EQ(form->MenuBar()->HotItem(), s.Hot) << "key " << s.Key;
    EXPECT_EQ(chosen, s.Chosen) << "key " << s.Key;
  }
}

TEST_F(MenuTest, ItemsAddedAtRunTimeShowUpAndCheckMarksAreDrawn) {
  auto* recent = new TMenuItem(form);
  recent->SetCaption("&Recent");
  recent->OnClick = [&](TObject*) { chosen.push_back("&Recent"); };
  file->Insert(0, recent);
  auto* last = new TMenuItem(form);
  last->SetCaption("&Last");
  last->OnClick = [&](TObject*) { chosen.push_back("&Last"); };
  file->Add(last);
  auto* view = new TMenuItem(form);
  view->SetCaption("&View");
  menu->Items()->Add(view);
  EXPECT_GT(form->MenuBar()->ItemRect(2).Width(), 0) << "the new top-level item has a place in the bar";

  Press('F', platform::kModAlt);
  ASSERT_NE(PullDown(), nullptr);
  EXPECT_EQ(form->MenuBar()->PullDownRect().Height(), 2 + 4 * 20 + 8 + 2);
  ClickAt(PullPoint(0).X, PullPoint(0).Y);
  EXPECT_EQ(chosen, std::vector<std::string>{"&Recent"});
  chosen.clear();
  Press('F', platform::kModAlt);
  Press('L');
  EXPECT_EQ(chosen, std::vector<std::string>{"&Last"});

  // A check mark: dark pixels in the check column of a checked item only.
  open->SetChecked(true);
  Press('F', platform::kModAlt);
  auto* pull = PullDown();
  ASSERT_NE(pull, nullptr);
  auto checkColumn = [&](int row) {
    int top = 2 + row * 20;  // rows 0 and 1 are items of 20 pixels
    return CountDark(pull, Bounds(4, top + 2, 16, 16));
  };
  EXPECT_GT(checkColumn(1), 5) << "Open is checked";
  EXPECT_EQ(checkColumn(0), 0) << "Recent is not";
  Press(platform::kEscape);
  EXPECT_EQ(PullDown(), nullptr);

  // Removing an item while its menu is closed.
  file->Remove(recent);
  delete recent;
  Press('F', platform::kModAlt);
  EXPECT_EQ(form->MenuBar()->PullDownRect().Height(), 2 + 3 * 20 + 8 + 2);
  Press(platform::kEscape);
}

}  // namespace

// The letter that chooses an item types nothing into the focused control.
// A message box that comes up while a pull-down is open (from a timer, say)
// takes all input: the menu closes, and none of its items can be chosen
// around the box.
TEST_F(MenuTest, AMessageBoxThatComesUpClosesAnOpenMenu) {
  ClickAt(BarPoint(0).X, BarPoint(0).Y);
  ASSERT_TRUE(form->MenuBar()->Tracking());
  const TPoint exitAt = PullPoint(2);
  bool openDuring = true;
  int step = 0;
  App->OnIdle = [&](TObject*, bool&) {
    if (!FindBox("Settings") || Desk->PendingEvents() != 0) return;
    if (step++ == 0) {
      openDuring = form->MenuBar()->Tracking() || PullDown();
      Desk->Click(exitAt.X, exitAt.Y);
      return;
    }
    Desk->PressKey(platform::kEscape);
  };
  App->MessageBox("Text", "Settings", MB_OK);
  App->OnIdle = nullptr;
  EXPECT_FALSE(openDuring);
  EXPECT_EQ(chosen, std::vector<std::string>{});
}

TEST_F(MenuTest, TheChoosingLetterTypesNothing) {
  struct TTypist : public TWinControl {
    using TWinControl::TWinControl;
    std::u32string Typed;
    void KeyPress(char32_t& Key) override { Typed += Key; }
  };
  auto* typist = new TTypist(form);
  typist->SetParent(form);
  typist->TabStop = true;
  typist->SetFocus();
  Press('F', platform::kModAlt);
  Press('E');
  EXPECT_EQ(chosen, std::vector<std::string>{"&Exit"});
  EXPECT_EQ(typist->Typed, U"");
  Press('X');
  EXPECT_EQ(typist->Typed, U"x");
}

namespace {

TEST(ShortCutText, ReadAndWrittenAsMenusShowThem) {
  struct Case {
    const char* Text;
    TShortCut Key;
    const char* Shown;  // as the pull-down writes it back
    const char* Binding;
  };
  const Case cases[] = {
      {"Ctrl+S", static_cast<TShortCut>(scCtrl | 'S'), "Ctrl+S", "<Control>s"},
      {"ctrl+p", static_cast<TShortCut>(scCtrl | 'P'), "Ctrl+P", "<Control>p"},
      {"Control+Shift+F1", static_cast<TShortCut>(scCtrl | scShift | platform::kF1), "Shift+Ctrl+F1",
       "<Shift><Control>F1"},
      {"Alt+Del", static_cast<TShortCut>(scAlt | platform::kDelete), "Alt+Del", "<Alt>Del"},
      {"F10", static_cast<TShortCut>(platform::kF10), "F10", "F10"},
      {"Ctrl+7", static_cast<TShortCut>(scCtrl | '7'), "Ctrl+7", "<Control>7"},
      // Names of no key.
      {"", scNone, "", ""},
      {"Ctrl+", scNone, "", ""},
      {"Hyper+S", scNone, "", ""},
      {"Ctrl+SS", scNone, "", ""},
      {"Ctrl+F13", scNone, "", ""},
      {"Ctrl+!", scNone, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToShortCut(c.Text), c.Key) << c.Text;
    EXPECT_EQ(ShortCutToText(c.Key), c.Shown) << c.Text;
    EXPECT_EQ(ShortCutToKeyBinding(c.Key), c.Binding) << c.Text;
  }
}

TEST_F(MenuTest, AShortCutRunsItsItemFromTheFormWhileNoMenuIsOpen) {
  open->SetShortCut(static_cast<TShortCut>(scCtrl | 'O'));
  about->SetShortCut(static_cast<TShortCut>(scCtrl | scShift | 'A'));
  Settle();
  struct Step {
    int Key;
    unsigned Mods;
    std::vector<std::string> Chosen;
  };
  using platform::kModAlt;
  using platform::kModCtrl;
  using platform::kModShift;
  const Step steps[] = {
      {'O', kModCtrl, {"&Open"}},
      {'O', 0, {}},                        // the key alone is no shortcut
      {'O', kModCtrl | kModShift, {}},     // nor with other modifiers
      {'A', kModCtrl | kModShift, {"&About"}},  // in another menu too
      {'A', kModCtrl, {}},
  };
  for (const Step& s : steps) {
    chosen.clear();
    Press(s.Key, s.Mods);
    Settle();
    EXPECT_EQ(chosen, s.Chosen) << "key " << s.Key << " mods " << s.Mods;
    EXPECT_FALSE(form->MenuBar()->Tracking());
  }
  // A disabled or hidden item does not run.
  open->SetEnabled(false);
  chosen.clear();
  Press('O', kModCtrl);
  Settle();
  EXPECT_TRUE(chosen.empty());
  open->SetEnabled(true);
  open->SetVisible(false);
  Press('O', kModCtrl);
  Settle();
  EXPECT_TRUE(chosen.empty());
  open->SetVisible(true);
  // While a menu is open the shortcut is not taken from it.
  Press('H', kModAlt);
  ASSERT_TRUE(form->MenuBar()->Tracking());
  Press('O', kModCtrl);
  Settle();
  EXPECT_TRUE(chosen.empty());
  Press(platform::kEscape);
  Press(platform::kEscape);
}

TEST_F(MenuTest, APullDownShowsTheShortCutsInAColumnAtItsRight) {
  Press('F', platform::kModAlt);
  const int plain = form->MenuBar()->PullDownRect().Width();
  Press(platform::kEscape);
  Press(platform::kEscape);
  open->SetShortCut(static_cast<TShortCut>(scCtrl | 'O'));
  Press('F', platform::kModAlt);
  Press(platform::kDown);  // the highlight onto Exit, off the Open row
  platform::HeadlessWindow* pull = PullDown();
  ASSERT_NE(pull, nullptr);
  const TRect r = form->MenuBar()->PullDownRect();
  TFont f = TMenuBar::ItemFont();
  // Wider by the gap and the shortcut's text.
  EXPECT_EQ(r.Width(), plain + 20 + f.TextExtent("Ctrl+O").X);
  // "Ctrl+O" ends 24 pixels from the right edge, on the Open row; the Exit
  // row has nothing there.
  const int right = r.Width() - 24, x0 = right - f.TextExtent("Ctrl+O").X;
  EXPECT_GT(CountDark(pull, Rect(x0, 2, right, 22)), 10);
  EXPECT_EQ(CountDark(pull, Rect(x0, 2 + 20 + 8, right, 2 + 20 + 8 + 20)), 0);
  Press(platform::kEscape);
  Press(platform::kEscape);
}

}  // namespace
