// The menus the circles generate and the guided tour through them: which
// categories and items the circles add as they first paint, what choosing an
// item does, and the popups' Previous, Next and Done buttons, as step tables
// with the state of every circle, popup and check mark after each step.

#include <algorithm>
#include <set>

#include "app/setup_ctrls/board_image.h"
#include "app/setup_ctrls/ring_blend.h"
#include "app_fixture.h"
#include "gui/widgets/button.h"

namespace {

enum TAct {
  StartTour,    // the help window's Start button: the start message to the board image
  NextButton,   // a button of the popup of On's group, clicked with the mouse
  PreviousButton,
  DoneButton,
  HoverCircle,  // the mouse moves onto On
  EnterCircle,  // On is told the mouse entered it, wherever the mouse is
  ClickCircle,  // the mouse moves onto On and clicks
  ChooseItem,   // On's menu item is chosen
  MoveToBoard,  // the mouse moves onto the photograph, on no circle
  FocusMain,    // the user activates the window of the board
};

struct TStep {
  TAct Act;
  int On;              // index into Circles
  const char* Active;  // caption of the active popup, or none
  bool Pinned;         // of the active popup's owner
  int Shown;           // popups shown
  int Closes;          // popup closings so far
  int Clicks;          // OnClick events of the circles so far
};

class MenuTourTest : public MainWindowTest {
 protected:
  // ---- A board of our own: a window with a menu bar holding "&File", a
  // "&Settings" category with the given items when asked (put there by the
  // layout: no handlers), "&Help" when asked, or no menu at all.
  void Make(bool withMenu, bool withHelp = true, const std::vector<std::string>& layoutSettings = {}) {
    Form = new TForm(App.get());
    Form->SetBounds(0, 0, 600, 400);
    Menu = nullptr;
    if (withMenu) {
      Menu = new TMainMenu(Form);
      AddItem(Menu->Items(), "&File", "File1");
      if (!layoutSettings.empty()) {
        TMenuItem* s = AddItem(Menu->Items(), "&Settings", "Settings1");
        for (const std::string& caption : layoutSettings) AddItem(s, caption, MakeIdentifier(caption) + "1");
      }
      if (withHelp) AddItem(Menu->Items(), "&Help", "Help1");
      Form->SetMenu(Menu);
    }
    Board = new TBoardImage(Form);
    Board->SetParent(Form);
    Board->SetAutoSize(false);
    Board->SetCenterOnForm(false);
    Board->SetBounds(0, 0, 560, 200);
    Board->SetMenu(Menu);
    Form->Show();
    Settle();
    Circles.clear();
    Watched.clear();  // the popups of an earlier board went with its window
  }
  TMenuItem* AddItem(TMenuItem* parent, const std::string& caption, const std::string& name) {
    auto* m = new TMenuItem(Form);
    m->SetCaption(caption);
    m->SetName(name);
    parent->Add(m);
    return m;
  }
  // A circle that paints, and so registers, before the next one is added.
  TBoardHighlight* Add(const std::string& title, THighlightType type) {
    auto* h = new TBoardHighlight(Form);
    h->SetParent(Board);
    h->SetBounds(10 + 60 * static_cast<int>(Circles.size()), 10, 40, 40);
    h->SetTitle(title);
    h->SetHighlightType(type);
    Settle();
    EXPECT_TRUE(h->Rendered()) << title;
    Circles.push_back(h);
    CountClicks(h);
    return h;
  }
  // The menu bar as "caption name {item name, ...}", categories split by " | ".
  std::string Describe() const {
    std::string s;
    TMenuItem* bar = Menu->Items();
    for (int i = 0; i < bar->Count(); ++i) {
      TMenuItem* m = bar->Items(i);
      s += (i ? " | " : "") + m->Caption() + " " + m->Name() + " {";
      for (int k = 0; k < m->Count(); ++k) s += (k ? ", " : "") + m->Items(k)->Caption() + " " + m->Items(k)->Name();
      s += "}";
    }
    return s;
  }

  // ---- The main window.
  void StartMain() {
    Start();
    Board = MainForm->BoardImage1;
    Menu = MainForm->MainMenu1;
    Circles = {MainForm->PullHighlight, MainForm->PowerHighlight, MainForm->DCINHighlight, MainForm->VCCHighlight};
    for (int i = 0; i < Board->ControlCount(); ++i)
      if (auto* h = dynamic_cast<TBoardHighlight*>(Board->Controls(i))) CountClicks(h);
  }
  // A circle added to the main window's photograph after the start.
  TBoardHighlight* AddToMain(const std::string& title, THighlightType type) {
    auto* h = new TBoardHighlight(MainForm);
    h->SetParent(Board);
    h->SetBounds(200, 300, 40, 40);
    h->SetTitle(title);
    h->SetHighlightType(type);
    Settle();
    Circles.push_back(h);
    CountClicks(h);
    return h;
  }

  // ---- Counting and looking up.
  void CountClicks(TBoardHighlight* h) {
    auto old = h->OnClick;
    h->OnClick = [this, old](TObject* s) {
      ++Clicks;
      if (old) old(s);
    };
  }
  // Counts the closings of every popup that exists by now.
  void WatchPopups() {
    for (int i = 0; i < Screen->FormCount(); ++i) {
      auto* p = dynamic_cast<TPopupForm*>(Screen->Forms(i));
      if (!p || !Watched.insert(p).second) continue;
      auto old = p->OnClose;
      p->OnClose = [this, old](TObject* s, TCloseAction& a) {
        ++Closes;
        if (old) old(s, a);
      };
    }
  }
  std::vector<TBoardHighlight*> BoardCircles() const {
    std::vector<TBoardHighlight*> out;
    for (int i = 0; i < Board->ControlCount(); ++i)
      if (auto* h = dynamic_cast<TBoardHighlight*>(Board->Controls(i))) out.push_back(h);
    return out;
  }
  // The popup of h's group, or null.
  TPopupForm* PopupOf(const TBoardHighlight* h) const {
    for (TBoardHighlight* c : BoardCircles())
      if (h->IsLinkedTo(c) && c->Popup()) return c->Popup();
    return h->Popup();
  }
  TMenuItem* ItemFor(const TBoardHighlight* h) const {
    if (!Menu) return nullptr;
    TMenuItem* bar = Menu->Items();
    for (int i = 0; i < bar->Count(); ++i)
      if (bar->Items(i)->Caption() == CategoryCaption(h->HighlightType())) return bar->Items(i)->Find(h->Title());
    return nullptr;
  }
  TPopupForm* ActivePopup() const {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (auto* p = dynamic_cast<TPopupForm*>(Screen->Forms(i)); p && p->Active()) return p;
    return nullptr;
  }
  void Press(TBoardHighlight* h, const char* button) {
    TPopupForm* p = PopupOf(h);
    ASSERT_TRUE(p && p->Visible()) << button;
    auto* b = dynamic_cast<TButton*>(p->FindComponent(button));
    ASSERT_NE(b, nullptr) << button;
    ClickOn(b);
  }

  // Runs the steps on Board, checking after each, besides the step's own
  // columns, that every circle is hot exactly while its group's popup shows,
  // and that every item of a category is checked exactly while the popup of
  // its group shows pinned.
  void Run(const std::vector<TStep>& steps) {
    int n = 0;
    for (const TStep& s : steps) {
      SCOPED_TRACE("step " + std::to_string(n++));
      WatchPopups();
      TBoardHighlight* on = s.On >= 0 ? Circles.at(static_cast<std::size_t>(s.On)) : nullptr;
      switch (s.Act) {
        case StartTour: Board->Perform(StartTourMessage, 0, 0); Settle(); break;
        case NextButton: Press(on, "NextButton"); break;
        case PreviousButton: Press(on, "PreviousButton"); break;
        case DoneButton: Press(on, "DoneButton"); break;
        case HoverCircle: MoveOnto(on); break;
        case EnterCircle: on->Perform(CM_MOUSEENTER, 0, 0); Settle(); break;
        case ClickCircle:
          MoveOnto(on);
          ClickOn(on);
          break;
        case ChooseItem: {
          TMenuItem* item = ItemFor(on);
          ASSERT_NE(item, nullptr);
          item->Click();
          Settle();
          break;
        }
        case MoveToBoard: MoveOnto(OnBoard()); break;
        case FocusMain: Board->GetParentForm()->SetFocus(); Settle(); break;
      }
      WatchPopups();
      TPopupForm* active = ActivePopup();
      if (s.Active) {
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->Caption(), s.Active);
        EXPECT_TRUE(active->Visible());
        EXPECT_EQ(active->FHighlight->Pinned(), s.Pinned);
      } else {
        EXPECT_EQ(active, nullptr);
      }
      EXPECT_EQ(ShownPopups(), s.Shown);
      EXPECT_EQ(Closes, s.Closes);
      EXPECT_EQ(Clicks, s.Clicks);
      for (TBoardHighlight* h : BoardCircles()) {
        TPopupForm* p = PopupOf(h);
        const bool shown = p && p->Visible();
        EXPECT_EQ(h->Hot(), shown) << h->Title();
        EXPECT_EQ(h->PopupActive(), shown && p->Active()) << h->Title();
      }
      if (!Menu) continue;
      TMenuItem* bar = Menu->Items();
      for (int i = 0; i < bar->Count(); ++i) {
        for (int k = 0; k < bar->Items(i)->Count(); ++k) {
          TMenuItem* item = bar->Items(i)->Items(k);
          bool pinnedOpen = false;
          for (TBoardHighlight* h : BoardCircles()) {
            if (h->Title() != item->Caption() || CategoryCaption(h->HighlightType()) != bar->Items(i)->Caption()) continue;
            TPopupForm* p = h->Popup();
            pinnedOpen = pinnedOpen || (p && p->Visible() && h->Pinned());
          }
          EXPECT_EQ(item->Checked(), pinnedOpen) << item->Caption();
        }
      }
    }
  }

  TForm* Form = nullptr;
  TMainMenu* Menu = nullptr;
  TBoardImage* Board = nullptr;
  std::vector<TBoardHighlight*> Circles;
  std::set<TPopupForm*> Watched;
  int Closes = 0;
  int Clicks = 0;
};

// ---- The generated menus -------------------------------------------------------

TEST_F(MenuTourTest, CategoriesStandInOrderAheadOfHelpWhateverOrderTheyAreMadeIn) {
  const struct {
    THighlightType Type;
    const char* Title;
  } kinds[] = {{htSettings, "&Jumper"}, {htCalibration, "&Trim"}, {htOptions, "&Port"}};
  const std::string categories =
      "&Settings Settings1 {&Jumper Jumper1} | &Calibration Calibration1 {&Trim Trim1} | &Options Options1 {&Port Port1}";
  for (bool help : {true, false}) {
    std::vector<int> order = {0, 1, 2};
    do {
      SCOPED_TRACE(std::string(help ? "with" : "without") + " Help, order " + std::to_string(order[0]) +
                   std::to_string(order[1]) + std::to_string(order[2]));
      Make(true, help);
      for (int i : order) Add(kinds[i].Title, kinds[i].Type);
      EXPECT_EQ(Describe(), "&File File1 {} | " + categories + (help ? " | &Help Help1 {}" : ""));
      delete Form;
      Settle();
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_F(MenuTourTest, CategoryAndItemNamesAndWhichTitlesShareAnItem) {
  struct Case {
    const char* What;
    std::vector<std::string> Taken;  // names the window's components already have
    std::vector<std::pair<std::string, THighlightType>> Titles;
    std::string Categories;
  } cases[] = {
      {"category names taken in another letter case",
       {"settings1", "OPTIONS1", "Options2"},
       {{"&Jumper", htSettings}, {"&Port", htOptions}},
       "&Settings Settings2 {&Jumper Jumper1} | &Options Options3 {&Port Port1}"},
      {"item names taken in another letter case",
       {"JUMPER1", "jumper2"},
       {{"&Jumper", htSettings}},
       "&Settings Settings1 {&Jumper Jumper3}"},
      {"titles reducing to the same name, in either letter case",
       {},
       {{"&Pull-Up", htSettings}, {"Pull Up", htSettings}, {"PULL UP", htOptions}},
       "&Settings Settings1 {&Pull-Up PullUp1, Pull Up PullUp2} | &Options Options1 {PULL UP PULLUP3}"},
      {"titles without a letter",
       {"ITEM1"},
       {{"123 456", htSettings}, {"7 8", htSettings}},
       "&Settings Settings1 {123 456 Item2, 7 8 Item3}"},
      {"equal titles: one item per kind; linked circles share one",
       {},
       {{"&Jumper", htSettings}, {"&Jumper", htOptions}, {"&Jumper", htSettings}, {"&Jumper", htOptions}},
       "&Settings Settings1 {&Jumper Jumper1} | &Options Options1 {&Jumper Jumper2}"},
      {"captions are compared exactly: letter case and ampersands count",
       {},
       {{"&Jumper", htSettings}, {"Jumper", htSettings}, {"&jumper", htSettings}},
       "&Settings Settings1 {&Jumper Jumper1, Jumper Jumper2, &jumper jumper3}"},
      {"an empty title makes the category but no item",
       {},
       {{"", htCalibration}, {"&Trim", htCalibration}},
       "&Calibration Calibration1 {&Trim Trim1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Make(true);
    for (const std::string& name : c.Taken) (new TComponent(Form))->SetName(name);
    for (const auto& [title, type] : c.Titles) Add(title, type);
    EXPECT_EQ(Describe(), "&File File1 {} | " + c.Categories + " | &Help Help1 {}");

    // Every item opens the popup of its own circle pinned, and closes it again.
    for (TBoardHighlight* h : Circles) {
      SCOPED_TRACE(h->Title() + " " + CategoryCaption(h->HighlightType()));
      TMenuItem* item = ItemFor(h);
      if (h->Title().empty()) {
        EXPECT_EQ(item, nullptr);
        continue;
      }
      ASSERT_NE(item, nullptr);
      item->Click();
      Settle();
      TPopupForm* p = PopupOf(h);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->Visible());
      EXPECT_TRUE(p->Active());
      EXPECT_EQ(p->Caption(), StripAmpersands(h->Title()));
      EXPECT_EQ(p->Tag, h->HighlightType());
      EXPECT_TRUE(p->FHighlight->Pinned());
      EXPECT_TRUE(item->Checked());
      EXPECT_EQ(ShownPopups(), 1);
      item->Click();
      Settle();
      EXPECT_FALSE(p->Visible());
      EXPECT_FALSE(item->Checked());
    }
    delete Form;
    Settle();
  }
}

TEST_F(MenuTourTest, ChoosingAnItemPinsOrClosesTheGroupsPopupWhicheverCircleOwnsIt) {
  StartMain();
  enum { Pull, Power, DCIN, VCC };
  // Power registered the item; entering DCIN first makes DCIN the popup's owner.
  Run({
      // act          on    active popup      pinned shown closes clicks
      {HoverCircle, DCIN, "External Power", false, 1, 0, 0},
      {FocusMain, -1, nullptr, false, 1, 0, 0},
      {ChooseItem, DCIN, "External Power", true, 1, 0, 0},  // pinned and focused, not closed
      {ChooseItem, Power, nullptr, false, 0, 1, 0},         // checked: closes
      {ChooseItem, Power, "External Power", true, 1, 1, 0},  // opened pinned from closed
      {MoveToBoard, -1, "External Power", true, 1, 1, 0},
      {FocusMain, -1, nullptr, false, 1, 1, 0},
      {ChooseItem, DCIN, nullptr, false, 0, 2, 0},
      {HoverCircle, VCC, "VCC Level", false, 1, 2, 0},  // another group: its own item and popup
      {ChooseItem, VCC, "VCC Level", true, 1, 2, 0},
  });
  EXPECT_EQ(MainForm->PowerHighlight->Popup(), nullptr);
  ASSERT_NE(MainForm->DCINHighlight->Popup(), nullptr);
}

TEST_F(MenuTourTest, ATitleChangedAfterRegistrationGetsNoCheckMarkAndTheTourCannotStepFromIt) {
  StartMain();
  enum { Pull, Power, DCIN, VCC, Untitled };
  MainForm->VCCHighlight->SetTitle("&VCC Levels");
  AddToMain("", htSettings);
  Run({
      {ClickCircle, Untitled, "", true, 1, 0, 1},  // an empty title has no item
      {NextButton, Untitled, "", true, 1, 0, 1},   // nothing to step from: nothing happens
      {PreviousButton, Untitled, "", true, 1, 0, 1},
      {ClickCircle, VCC, "VCC Levels", true, 2, 0, 2},  // its item has the old title
      {NextButton, VCC, "VCC Levels", true, 2, 0, 2},
      {PreviousButton, VCC, "VCC Levels", true, 2, 0, 2},
      {DoneButton, VCC, "", true, 1, 1, 2},  // the other popup is active again
      {DoneButton, Untitled, nullptr, false, 0, 2, 2},
  });
  EXPECT_FALSE(ItemOf("&Settings", "&VCC Level")->Checked());
  EXPECT_EQ(ItemOf("&Settings", "&VCC Levels"), nullptr);
}

// ---- The tour -------------------------------------------------------------------

TEST_F(MenuTourTest, TourRunsTheSettingsRingBothWays) {
  StartMain();
  enum { Pull, Power, DCIN, VCC };
  Run({
      {StartTour, -1, "Pull-Up Configuration", true, 1, 0, 1},  // the start clicks First
      {NextButton, Pull, "External Power", true, 1, 1, 1},        // the steps click nothing
      {NextButton, Power, "VCC Level", true, 1, 2, 1},
      {NextButton, VCC, "Pull-Up Configuration", true, 1, 3, 1},  // wraps forwards
      {PreviousButton, Pull, "VCC Level", true, 1, 4, 1},         // and backwards
      {PreviousButton, VCC, "External Power", true, 1, 5, 1},
      {PreviousButton, DCIN, "Pull-Up Configuration", true, 1, 6, 1},
      {DoneButton, Pull, nullptr, false, 0, 7, 1},
  });
}

TEST_F(MenuTourTest, StepsOntoPopupsAlreadyOpenLeaveThemOpenPinnedAndFocused) {
  StartMain();
  enum { Pull, Power, DCIN, VCC };
  Run({
      {ClickCircle, Pull, "Pull-Up Configuration", true, 1, 0, 1},
      {FocusMain, -1, nullptr, false, 1, 0, 1},
      {StartTour, -1, "Pull-Up Configuration", true, 1, 0, 2},  // already pinned: focused, not reopened
      {EnterCircle, VCC, "VCC Level", false, 2, 0, 2},          // open, not pinned
      {NextButton, Pull, "External Power", true, 2, 1, 2},
      {NextButton, Power, "VCC Level", true, 1, 2, 2},  // pinned and focused without closing
      {ClickCircle, Pull, "Pull-Up Configuration", true, 2, 2, 3},
      {NextButton, VCC, "Pull-Up Configuration", true, 1, 3, 3},  // already pinned
  });
}

TEST_F(MenuTourTest, AfterTheTourTheCirclesLightUnderTheMouseAgain) {
  StartMain();
  enum { Pull, Power, DCIN, VCC };
  Run({
      {StartTour, -1, "Pull-Up Configuration", true, 1, 0, 1},
      {NextButton, Pull, "External Power", true, 1, 1, 1},
      {DoneButton, Power, nullptr, false, 0, 2, 1},
      {HoverCircle, VCC, "VCC Level", false, 1, 2, 1},
      {MoveToBoard, -1, nullptr, false, 0, 3, 1},
  });
}

TEST_F(MenuTourTest, ASingleItemCategoryReopensItsOwnPopup) {
  StartMain();
  enum { Pull, Power, DCIN, VCC, Trim };
  Board->SetFirst(AddToMain("&Trim Pot", htCalibration));
  ASSERT_NE(ItemOf("&Calibration", "&Trim Pot"), nullptr);
  Run({
      {StartTour, -1, "Trim Pot", true, 1, 0, 1},
      {NextButton, Trim, "Trim Pot", true, 1, 1, 1},
      {PreviousButton, Trim, "Trim Pot", true, 1, 2, 1},
      {DoneButton, Trim, nullptr, false, 0, 3, 1},
  });
}

TEST_F(MenuTourTest, WithoutAMenuTheStepsDoNothingAndDoneCloses) {
  Make(false);
  enum { A, B };
  Add("&A", htSettings);
  Add("&B", htSettings);
  Board->SetFirst(Circles[A]);
  Run({
      {StartTour, -1, "A", true, 1, 0, 1},
      {NextButton, A, "A", true, 1, 0, 1},
      {PreviousButton, A, "A", true, 1, 0, 1},
      {DoneButton, A, nullptr, false, 0, 1, 1},
  });
}

TEST_F(MenuTourTest, ItemsTheLayoutPutIntoACategoryAreSteppedOver) {
  struct Case {
    const char* What;
    std::vector<std::string> Layout;
    std::vector<std::string> Titles;
    std::vector<TStep> Steps;
  };
  enum { A, B };
  const Case cases[] = {
      {"between two circles",
       {"&Manual"},
       {"&A", "&B"},
       {
           {StartTour, -1, "A", true, 1, 0, 1},
           {PreviousButton, A, "B", true, 1, 1, 1},
           {NextButton, B, "A", true, 1, 2, 1},
           {NextButton, A, "B", true, 1, 3, 1},
       }},
      {"none other has a handler: back to the own item",
       {"&Manual"},
       {"&A"},
       {
           {StartTour, -1, "A", true, 1, 0, 1},
           {NextButton, A, "A", true, 1, 1, 1},
           {PreviousButton, A, "A", true, 1, 2, 1},
       }},
      {"the own item is the layout's, without a handler",
       {"&Manual", "&A"},
       {"&A"},
       {
           {StartTour, -1, "A", true, 1, 0, 1},
           {NextButton, A, "A", true, 1, 1, 1},
           {PreviousButton, A, "A", true, 1, 2, 1},
           {DoneButton, A, nullptr, false, 0, 3, 1},
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Make(true, true, c.Layout);
    for (const std::string& t : c.Titles) Add(t, htSettings);
    Board->SetFirst(Circles[A]);
    Closes = Clicks = 0;
    Run(c.Steps);
    delete Form;
    Settle();
  }
}

}  // namespace
