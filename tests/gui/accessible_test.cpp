// What an assistive technology learns of the library's classes: the model
// the accessibility adaptor publishes, checked without any bus. Each class's
// role, name, states and action; the tree from the application down to a
// text box's scroll bar; actions that run from the loop; and the
// notifications that tell the adaptor what changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/accessibility/accessible_tree.h"
#include "gui/widgets/button.h"
#include "gui/controls/custom_panel.h"
#include "gui/widgets/image.h"
#include "gui/widgets/label.h"
#include "gui/widgets/memo.h"
#include "gui/controls/menu.h"
#include "gui/core/text_units.h"
#include "gui/dialogs/message_box.h"
#include "gui/widgets/radio_button.h"
#include "gui/widgets/rich_edit.h"
#include "gui/widgets/status_bar.h"
#include "gui_fixture.h"
#include "gui_probes.h"

namespace {

// Keeps every notification in arrival order. Tests either search the list with Saw or read it
// directly: the last entry, or only the Focus events.
struct TRecorder : TAccessibleListener {
  std::vector<std::pair<TAccNode, TAccEvent>> Events;
  void Notify(const TAccNode& Node, TAccEvent Event) override { Events.emplace_back(Node, Event); }
  // Matches the exact object, part and event, so a part-0 query does not match a part's event. For
  // example, Saw(Form, ChildrenChanged) misses an event on {Form, AccPartMenuBar}.
  bool Saw(TComponent* Object, TAccEvent Event, int Part = 0) const {
    return std::find(Events.begin(), Events.end(), std::make_pair(TAccNode{Object, Part}, Event)) != Events.end();
  }
};

class AccessibleTest : public GuiTest {
 protected:
  // Builds the form the tests describe: a File menu holding Exit, an Options menu holding a
  // checkable USB Connector, a button, two options, a label, a read-only wrapped memo with a
  // vertical bar, and a status bar in simple mode. The menu is attached only once its items exist,
  // and Settle lets the shown form finish before any test asks.
  void SetUp() override {
    GuiTest::SetUp();
    Form = new TForm(App.get());
    App->RegisterCreatedForm(Form);
    Form->SetCaption("Setup");
    Form->SetBounds(100, 100, 400, 300);
    Menu = new TMainMenu(Form);
    File = AddItem(Menu->Items(), "&File");
    Exit = AddItem(File, "E&xit");
    Exit->OnClick = [this](TObject*) { ++Exits; };
    Options = AddItem(Menu->Items(), "&Options");
    Check = AddItem(Options, "USB &Connector");
    Check->Checkable = true;
    Form->SetMenu(Menu);

    Button = new TButton(Form);
    Button->SetParent(Form);
    Button->SetCaption("&Done");
    Button->OnClick = [this](TObject*) { ++Clicks; };
    Up = Radio("Pulled &Up", 10);
    Down = Radio("Pulled Down", 30);
    Label = new TLabel(Form);
    Label->SetParent(Form);
    Label->SetCaption("PORT X");
    Memo = new TMemo(Form);
    Memo->SetParent(Form);
    Memo->SetBounds(10, 60, 200, 40);
    Memo->ReadOnly = true;
    Memo->SetScrollBars(ssVertical);
    Memo->SetWordWrap(true);
    Memo->Lines().Add("First paragraph.");
    Memo->Lines().Add("Second paragraph, long enough to wrap in a narrow box and so to need its scroll bar too.");
    Status = new TStatusBar(Form);
    Status->SetParent(Form);
    Status->SetSimplePanel(true);
    Status->SetSimpleText("Ready");
    Form->Show();
    Settle();
  }
  // The pointer is cleared before the base teardown because tests point it at a recorder that
  // lives on their own stack, and that recorder is gone by the time the fixture's windows are
  // taken down.
  void TearDown() override {
    AccessibleListener = nullptr;
    GuiTest::TearDown();
  }
  // Each item is owned by the form but hangs under Parent, which is either the bar's Items or
  // another item, so the same helper makes top-level menus and their entries.
  TMenuItem* AddItem(TMenuItem* Parent, const std::string& Caption) {
    auto* i = new TMenuItem(Form);
    i->SetCaption(Caption);
    Parent->Add(i);
    return i;
  }
  TRadioButton* Radio(const std::string& Caption, int Top) {
    auto* r = new TRadioButton(Form);
    r->SetParent(Form);
    r->SetBounds(200, Top, 120, 17);
    r->SetCaption(Caption);
    return r;
  }
  // Part 0 stands for the component itself; other parts such as AccPartMenuBar or AccPartScrollBar
  // name pieces drawn inside it.
  static TAccessibleInfo Info(TComponent* C, int Part = 0) { return Accessible::Describe({C, Part}); }

  TForm* Form = nullptr;
  TMainMenu* Menu = nullptr;
  TMenuItem *File = nullptr, *Exit = nullptr, *Options = nullptr, *Check = nullptr;
  TButton* Button = nullptr;
  TRadioButton *Up = nullptr, *Down = nullptr;
  TLabel* Label = nullptr;
  TMemo* Memo = nullptr;
  TStatusBar* Status = nullptr;
  // These count OnClick runs, so a test can tell whether a queued action has run yet.
  int Clicks = 0, Exits = 0;
};

TEST_F(AccessibleTest, EachClassGivesItsRoleNameStatesAndAction) {
  Up->SetChecked(true);
  struct Case {
    const char* What;
    TAccNode Node;
    TAccRole Role;
    std::string Name;
    std::uint32_t Has, HasNot;
    std::vector<std::string> Actions;
  } cases[] = {
      {"main window", {Form, 0}, TAccRole::Frame, "Setup", acc::Showing | acc::Active | acc::Resizable, 0, {}},
      {"menu bar", {Form, AccPartMenuBar}, TAccRole::MenuBar, "", acc::Showing, 0, {}},
      {"menu", {File, 0}, TAccRole::Menu, "File", acc::Enabled | acc::Showing, 0, {"click"}},
      {"item", {Exit, 0}, TAccRole::MenuItem, "Exit", acc::Enabled, acc::Showing | acc::Checkable, {"click"}},
      {"check item", {Check, 0}, TAccRole::CheckMenuItem, "USB Connector", acc::Checkable, acc::Checked, {"click"}},
      {"button", {Button, 0}, TAccRole::PushButton, "Done", acc::Enabled | acc::Focusable | acc::Showing, 0, {"click"}},
      {"checked option", {Up, 0}, TAccRole::RadioButton, "Pulled Up", acc::Checkable | acc::Checked, 0, {"click"}},
      {"other option", {Down, 0}, TAccRole::RadioButton, "Pulled Down", acc::Checkable, acc::Checked, {"click"}},
      {"label", {Label, 0}, TAccRole::Label, "PORT X", acc::Showing, acc::Focusable, {}},
      {"text box", {Memo, 0}, TAccRole::Text, "", acc::MultiLine | acc::ReadOnly | acc::Focusable, 0, {}},
      {"its scroll bar", {Memo, AccPartScrollBar}, TAccRole::ScrollBar, "", acc::Vertical | acc::Showing, 0, {}},
      {"status bar", {Status, 0}, TAccRole::StatusBar, "Ready", acc::Showing, acc::Focusable, {}},
  };
  // Every bit in Has must be set and no bit in HasNot may be. For example, Exit must be Enabled
  // but not Showing, because its menu is closed. Actions are compared as whole lists, order
  // included.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const TAccessibleInfo info = Accessible::Describe(c.Node);
    EXPECT_EQ(info.Role, c.Role);
    EXPECT_EQ(info.Name, c.Name);
    EXPECT_EQ(info.States & c.Has, c.Has);
    EXPECT_EQ(info.States & c.HasNot, 0u);
    EXPECT_EQ(info.Actions, c.Actions);
  }
  // The top-level "&File" needs Alt, while the entry "E&xit" is bound to its letter alone.
  EXPECT_EQ(Info(File).KeyBinding, "<Alt>f");
  EXPECT_EQ(Info(Exit).KeyBinding, "x");
  const TAccessibleInfo memo = Info(Memo);
  EXPECT_TRUE(memo.HasText);
  // The lines are joined by one line feed, with none after the last.
  EXPECT_EQ(memo.Text, Memo->Lines().Strings(0) + "\n" + Memo->Lines().Strings(1));
  const TAccessibleInfo bar = Info(Memo, AccPartScrollBar);
  EXPECT_TRUE(bar.HasValue);
  EXPECT_GT(bar.Maximum, 0);
  // Extents are screen coordinates: the client origin mapped to the screen, plus the control's
  // size.
  EXPECT_EQ(Info(Button).Extents, Bounds(Button->ClientToScreen({0, 0}).X, Button->ClientToScreen({0, 0}).Y,
                                         Button->Width(), Button->Height()));
  // A role given to a control wins over its class's.
  Label->AccessibleRole = TAccRole::Heading;
  EXPECT_EQ(Info(Label).Role, TAccRole::Heading);
  // A doubled ampersand stays as one literal ampersand; a lone one is dropped with no letter lost.
  EXPECT_EQ(Accessible::StripAccelerator("A && B &Co"), "A & B Co");
}

TEST_F(AccessibleTest, TheTreeRunsFromTheApplicationToEveryPart) {
  // The empty node is the application, the root of the tree.
  const auto top = Accessible::Children({});
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0], (TAccNode{Form, 0}));
  EXPECT_EQ(Accessible::Describe({}).Role, TAccRole::Application);
  const auto kids = Accessible::Children({Form, 0});
  ASSERT_FALSE(kids.empty());
  EXPECT_EQ(kids[0], (TAccNode{Form, AccPartMenuBar})) << "the menu bar comes first";
  EXPECT_EQ(Accessible::Children({Form, AccPartMenuBar}), (std::vector<TAccNode>{{File, 0}, {Options, 0}}));
  EXPECT_EQ(Accessible::Children({Memo, 0}), (std::vector<TAccNode>{{Memo, AccPartScrollBar}}));
  // Every child names its parent, all the way down.
  std::vector<TAccNode> todo{{}};
  int seen = 0;
  while (!todo.empty()) {
    TAccNode n = todo.back();
    todo.pop_back();
    for (const TAccNode& c : Accessible::Children(n)) {
      EXPECT_EQ(Accessible::Parent(c), n) << Accessible::Describe(c).Name;
      todo.push_back(c);
      ++seen;
    }
  }
  EXPECT_GE(seen, 12);
  // A hidden window leaves the application's children.
  Form->Hide();
  // Once the only form is hidden, the root has no children at all.
  EXPECT_TRUE(Accessible::Children({}).empty());
}

TEST_F(AccessibleTest, ActionsRunFromTheLoopAsAClickWould) {
  // True means the click was queued, not run: Clicks stays 0 until Settle lets the loop run it.
  ASSERT_TRUE(Accessible::DoAction({Button, 0}, 0));
  EXPECT_EQ(Clicks, 0) << "not inside the question";
  Settle();
  EXPECT_EQ(Clicks, 1);
  EXPECT_TRUE(Accessible::DoAction({Down, 0}, 0));
  Settle();
  EXPECT_TRUE(Down->Checked());
  EXPECT_TRUE(Accessible::DoAction({Exit, 0}, 0));
  Settle();
  EXPECT_EQ(Exits, 1);
  EXPECT_TRUE(Accessible::DoAction({File, 0}, 0));
  Settle();
  EXPECT_TRUE(Form->MenuBar()->Tracking()) << "a menu's action opens it";
  Form->MenuBar()->CloseMenus();
  EXPECT_FALSE(Accessible::DoAction({Label, 0}, 0)) << "a label has no action";
  // Index 1 is past the button's single "click" action, so it is refused.
  EXPECT_FALSE(Accessible::DoAction({Button, 0}, 1));
  // A control that goes before its turn comes is left alone.
  ASSERT_TRUE(Accessible::DoAction({Button, 0}, 0));
  delete Button;
  Button = nullptr;
  Settle();
  EXPECT_EQ(Clicks, 1);
}

TEST_F(AccessibleTest, ChangesAreToldToTheListener) {
  TRecorder rec;
  AccessibleListener = &rec;
  // No Settle follows any change, so each notification must arrive during the call that made the
  // change.
  Button->SetCaption("Close");
  EXPECT_TRUE(rec.Saw(Button, TAccEvent::NameChanged));
  Down->SetChecked(true);
  Up->SetChecked(true);
  EXPECT_TRUE(rec.Saw(Down, TAccEvent::StateChanged)) << "the option unchecked is told too";
  EXPECT_TRUE(rec.Saw(Up, TAccEvent::StateChanged));
  Check->SetChecked(true);
  EXPECT_TRUE(rec.Saw(Check, TAccEvent::StateChanged));
  AddItem(Options, "LED Light");
  EXPECT_TRUE(rec.Saw(Options, TAccEvent::ChildrenChanged));
  AddItem(Menu->Items(), "&Help");
  // A new top-level menu is reported on the form's menu-bar part, not on the menu object.
  EXPECT_TRUE(rec.Saw(Form, TAccEvent::ChildrenChanged, AccPartMenuBar)) << "a new menu is the bar's child";
  Button->SetFocus();
  EXPECT_TRUE(rec.Saw(Button, TAccEvent::Focus));
  Memo->Lines().Add("Third.");
  EXPECT_TRUE(rec.Saw(Memo, TAccEvent::TextChanged));
  Status->SetSimpleText("Done");
  EXPECT_TRUE(rec.Saw(Status, TAccEvent::NameChanged));
  auto* panel = new TCustomPanel(Form);
  panel->SetParent(Form);
  EXPECT_TRUE(rec.Saw(Form, TAccEvent::ChildrenChanged));
  Label->SetParent(panel);
  EXPECT_TRUE(rec.Saw(panel, TAccEvent::ChildrenChanged));
  Form->Hide();
  EXPECT_TRUE(rec.Saw(Form, TAccEvent::Hidden));
  Form->Show();
  EXPECT_TRUE(rec.Saw(Form, TAccEvent::Shown));
  delete Label;
  Label = nullptr;
  // Destroyed must be the last event, after anything the removal itself reports.
  EXPECT_EQ(rec.Events.back().second, TAccEvent::Destroyed);
}

// The menus as a screen reader follows them: where the keyboard is (the
// focus event and the focused and selected states) at each key, and which
// items are on the screen.
TEST_F(AccessibleTest, TheMenusTellWhereTheKeyboardIs) {
  TRecorder rec;
  AccessibleListener = &rec;
  // With TabStop set, the button takes the focus, and the last Escape must send the focus back
  // there.
  Button->TabStop = true;
  Button->SetFocus();
  Settle();
  // Looks at the newest Focus event only; false when none has been recorded since the last clear.
  auto focusIs = [&](TComponent* c) {
    for (auto it = rec.Events.rbegin(); it != rec.Events.rend(); ++it) {
      if (it->second == TAccEvent::Focus) return it->first.Object == c;
    }
    return false;
  };
  auto showing = [](TMenuItem* i) { return (Info(i).States & acc::Showing) != 0; };
  auto focused = [](TMenuItem* i) { return (Info(i).States & acc::Focused) != 0; };

  EXPECT_TRUE(showing(File));
  EXPECT_FALSE(showing(Exit)) << "an item of a closed menu is not on the screen";

  struct Step {
    const char* What;
    int Key;
    unsigned Mods;
    std::vector<TComponent*> Focus;  // the focus events, in order
    TMenuItem* Focused;              // the item whose state says focused
  };
  // Focus lists every Focus event the key raises, in order. Focused names the one menu object
  // whose state must say focused; nullptr means none should.
  const Step steps[] = {
      {"Alt+O: the menu, then its first item", 'O', platform::kModAlt, {Options, Check}, Check},
      {"Left: the other menu, then its item", platform::kLeft, 0, {File, Exit}, Exit},
      {"Esc: back to the bar's item", platform::kEscape, 0, {File}, File},
      {"Right on the bar: the next bar item", platform::kRight, 0, {Options}, Options},
      {"Esc again: the focused control", platform::kEscape, 0, {Button}, nullptr},
  };
  for (const Step& s : steps) {
    // Cleared per step, so each step sees only its own key's events.
    rec.Events.clear();
    Press(s.Key, s.Mods);
    std::vector<TComponent*> focus;
    for (const auto& e : rec.Events) {
      if (e.second == TAccEvent::Focus) focus.push_back(e.first.Object);
    }
    EXPECT_EQ(focus, s.Focus) << s.What;
    // Exactly one of the four menu objects, or none, may carry Focused.
    for (TMenuItem* i : {File, Exit, Options, Check}) EXPECT_EQ(focused(i), i == s.Focused) << s.What << ": " << i->Caption();
  }
  // The steps end with the menus closed, so Alt+O opens Options again from the bar.
  Press('O', platform::kModAlt);
  EXPECT_TRUE(showing(Check)) << "an open menu's items are on the screen";
  EXPECT_TRUE(Info(Options).States & acc::Selected);
  EXPECT_TRUE(rec.Saw(Options, TAccEvent::SelectionChanged));
  EXPECT_TRUE(focusIs(Check));
  // Alt alone closes the open menu and returns the focus to the button.
  Press(platform::kAlt);
  EXPECT_FALSE(showing(Check));
  EXPECT_TRUE(focusIs(Button));
}

// A read-only text box tells its caret and where its wrapped lines begin, and
// that the caret moved; the pieces a reader asks for come from the same lines.
TEST_F(AccessibleTest, ATextBoxTellsItsCaretAndLines) {
  TRecorder rec;
  AccessibleListener = &rec;
  Memo->TabStop = true;
  Memo->SetFocus();
  Settle();
  TAccessibleInfo info = Info(Memo);
  EXPECT_EQ(info.Caret, 0);
  ASSERT_GE(info.LineStarts.size(), 3u) << "the second paragraph wraps";
  EXPECT_EQ(info.LineStarts[0], 0);
  // "First paragraph." is 16 characters, and its line feed makes the second paragraph start at 17.
  EXPECT_EQ(info.LineStarts[1], 17) << "after \"First paragraph.\" and its line feed";
  // Down moves the caret from 0 to the start of the next line, 17, and reports CaretMoved.
  Press(platform::kDown);
  EXPECT_TRUE(rec.Saw(Memo, TAccEvent::CaretMoved));
  info = Info(Memo);
  EXPECT_EQ(info.Caret, 17);
  std::u32string text;
  // Each byte is widened on its own, which matches the characters only because the memo holds
  // plain ASCII.
  for (char c : info.Text) text.push_back(static_cast<unsigned char>(c));
  // With the line starts given, the line at 17 runs up to the next start, the end of the second
  // paragraph's first wrapped line.
  const TTextSpan line = TextSpanAt(text, info.Caret, TTextUnit::Line, info.LineStarts);
  EXPECT_EQ(line.Start, 17);
  EXPECT_EQ(line.End, info.LineStarts[2]);
}

TEST_F(AccessibleTest, AMessageBoxIsAnAlert) {
  TAccessibleInfo box;
  // ShowMessageBox runs its own loop, so the check happens from idle. The box is described once,
  // guarded by the Role still being Unknown, and only when no desktop input is waiting. Return
  // then closes it, so the call returns.
  App->OnIdle = [&](TObject*, bool&) {
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (f->Visible() && f->Caption() == "Question" && box.Role == TAccRole::Unknown && !Desk->PendingEvents()) {
        box = Accessible::Describe({f, 0});
        Desk->PressKey(platform::kReturn);
      }
    }
  };
  ShowMessageBox("Go on?", "Question", MB_OKCANCEL);
  // Cleared so later idles do not run a handler that refers to this test's locals.
  App->OnIdle = nullptr;
  EXPECT_EQ(box.Role, TAccRole::Alert);
  EXPECT_EQ(box.Name, "Question");
  EXPECT_TRUE(box.States & acc::Modal);
}

}  // namespace
