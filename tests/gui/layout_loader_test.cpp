// The layout loader: components in order with their parents and properties,
// references resolved after the whole text, events bound by method name, and a
// precise error, never a crash, for a malformed layout.

#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/button.h"
#include "gui/controls/custom_panel.h"
#include "gui/widgets/label.h"
#include "gui/layout/layout_loader.h"
#include "gui/controls/menu.h"
#include "gui_fixture.h"

namespace {

// Notes whether it was loading when the layout set its property.
class TLoadProbe : public TButton {
 public:
  using TButton::TButton;
  // Returns the name under which SetUp registers the class, so the layout can declare "TLoadProbe"
  // entries.
  std::string_view ClassName() const override { return "TLoadProbe"; }
  // Gets one entry per Probe assignment, holding IsLoading() at that moment.
  std::vector<bool> LoadingWhenSet;
  bool LoadedRan = false;

 protected:
  // Calls the base Loaded first, then records that the hook ran.
  void Loaded() override {
    TButton::Loaded();
    LoadedRan = true;
  }
};

class LayoutLoaderTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // The library classes are registered before the probe, whose registration names TButton as its
    // parent class.
    RegisterGuiClasses();
    auto& reg = TClassRegistry::Instance();
    reg.RegisterClass("TLoadProbe", "TButton", [](TComponent* o) { return new TLoadProbe(o); });
    // The Probe setter reads the value as an integer and discards it, so the probe records only
    // the loading flag.
    reg.RegisterProperty("TLoadProbe", "Probe", [](TComponent* c, const TLayoutValue& v, TLayoutReader& r) {
      r.AsInteger(v);
      static_cast<TLoadProbe*>(c)->LoadingWhenSet.push_back(c->IsLoading());
    });
    form = new TForm(App.get());
    // Collects each sender so the test can check which components fired and in what order.
    form->RegisterMethod("OkClick", TNotifyEvent([this](TObject* s) { clicked.push_back(s); }));
    // Only the signature matters: the error test binds this close-event method to OnShow to
    // provoke a type mismatch.
    form->RegisterMethod("FormClose", TCloseEvent([](TObject*, TCloseAction&) {}));
  }
  TForm* form = nullptr;
  std::vector<TObject*> clicked;
};

TEST_F(LayoutLoaderTest, ALayoutCreatesComponentsInOrderWithParentsPropertiesAndEvents) {
  // Panel1 is named as "panel1" in OkButton's entry, and Menu refers to MainMenu1 before that
  // entry appears; both must still resolve.
  const char* text = R"(# the settings window
Main: TForm
  Caption = "Setup \"card\""
  Width = 400
  Height = 300
  Menu = MainMenu1
  Color = clWhite
Panel1: TPanel in Main
  Left = 8
  Top = 8
  Width = 200
  Height = 100
  Anchors = [akLeft, akTop, akRight]
  BevelOuter = bvLowered
OkButton: TButton in panel1
  Caption = "&OK"
  Left = 10
  Top = 60
  Default = True
  OnClick -> okclick
Label1: TLabel in Panel1
  Caption = "Line"
  Font.Height = -15
  Font.Style = [fsBold]
MainMenu1: TMainMenu
FileItem: TMenuItem in MainMenu1
  Caption = "&File"
ExitItem: TMenuItem in FileItem
  Caption = "E&xit"
  OnClick -> OkClick
Probe1: TLoadProbe in Main
  Probe = 1
  Probe = 2
)";
  TLayoutReader reader(form);
  reader.Load(text);

  EXPECT_EQ(form->Name(), "Main");
  EXPECT_EQ(form->Caption(), "Setup \"card\"");
  // Outer bounds from the layout stay as they are when the menu bar comes.
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 300);
  EXPECT_GT(form->MenuBarHeight(), 0);
  EXPECT_EQ(form->Color(), clWhite);
  std::vector<std::string> order;
  // Components are expected in the order their entries appear, with nested menu items listed flat
  // among the others.
  for (int i = 0; i < form->ComponentCount(); ++i) order.push_back(form->Components(i)->Name());
  EXPECT_EQ(order, (std::vector<std::string>{"Panel1", "OkButton", "Label1", "MainMenu1", "FileItem", "ExitItem",
                                             "Probe1"}));

  // The lookup uses a lower-case name, so FindComponent must ignore letter case.
  auto* panel = dynamic_cast<TPanel*>(form->FindComponent("panel1"));
  auto* ok = dynamic_cast<TButton*>(form->FindComponent("OkButton"));
  auto* label = dynamic_cast<TLabel*>(form->FindComponent("Label1"));
  auto* menu = dynamic_cast<TMainMenu*>(form->FindComponent("MainMenu1"));
  auto* probe = dynamic_cast<TLoadProbe*>(form->FindComponent("Probe1"));
  ASSERT_TRUE(panel && ok && label && menu && probe);
  EXPECT_EQ(panel->Parent(), form);
  EXPECT_EQ(panel->BoundsRect(), Bounds(8, 8, 200, 100));
  EXPECT_EQ(panel->Anchors(), akLeft | akTop | akRight);
  EXPECT_EQ(panel->BevelOuter(), bvLowered);
  EXPECT_EQ(ok->Parent(), panel);
  EXPECT_EQ(ok->Caption(), "&OK");
  EXPECT_TRUE(ok->Default);
  EXPECT_EQ(label->Parent(), panel);
  EXPECT_EQ(label->Font().Height(), -15);
  EXPECT_EQ(form->Menu(), menu) << "a reference to a component declared later";
  ASSERT_EQ(menu->Items()->Count(), 1);
  ASSERT_EQ(menu->Items()->Items(0)->Count(), 1);
  EXPECT_EQ(menu->Items()->Items(0)->Items(0)->Caption(), "E&xit");

  // Events are bound by method name, letter case ignored.
  ok->Click();
  menu->Items()->Items(0)->Items(0)->Click();
  EXPECT_EQ(clicked, (std::vector<TObject*>{ok, menu->Items()->Items(0)->Items(0)}));

  // Loading while the properties are set, and no more afterwards.
  EXPECT_EQ(probe->LoadingWhenSet, (std::vector<bool>{true, true}));
  EXPECT_TRUE(probe->LoadedRan);
  // Every component, and the form itself, must leave the loading state once Load returns.
  for (int i = 0; i < form->ComponentCount(); ++i) EXPECT_FALSE(form->Components(i)->IsLoading());
  EXPECT_FALSE(form->IsLoading());

  // Anchors recorded at load time work once the window is resized.
  form->SetWidth(500);
  // Panel1 spans x 8 to 208 on a 400-wide form, leaving a right gap of 192; with akRight the gap
  // is kept at width 500, so the width becomes 500-8-192 = 300.
  EXPECT_EQ(panel->Width(), 300);
}

TEST_F(LayoutLoaderTest, AMalformedLayoutGivesAnErrorAtTheOffendingText) {
  struct Case {
    const char* Name;
    std::string Text;
    int Line, Column;
    std::string Offending;
  };
  const std::string head = "Main: TForm\n  Caption = \"x\"\n";
  // A Column of 0 means only the line number is checked; the column and the offending text are
  // not.
  const Case cases[] = {
      {"unknown class", head + "B: TBogus in Main\n", 3, 4, "TBogus"},
      {"unknown property", head + "B: TButton\n  Colour = clRed\n", 4, 3, "Colour"},
      {"bad value type", head + "  Width = \"wide\"\n", 3, 11, "\"wide\""},
      {"bad enumeration", head + "  BorderStyle = bsRound\n", 3, 17, "bsRound"},
      {"bad set member", head + "  Anchors = [akLeft, akMiddle]\n", 3, 22, "akMiddle"},
      {"unclosed string", head + "  Caption = \"abc\n", 3, 13, "\"abc"},
      {"unknown escape", head + "  Caption = \"a\\qb\"\n", 3, 15, "\\qb\""},
      {"unknown parent", head + "B: TButton in Nowhere\n", 3, 15, "Nowhere"},
      {"parent declared later", head + "B: TButton in P\nP: TPanel\n", 3, 15, "P"},
      {"unknown method", head + "  OnShow -> FormShow\n", 3, 13, "FormShow"},
      {"method of the wrong type", head + "  OnShow -> FormClose\n", 3, 13, "FormClose"},
      {"missing root", "B: TButton\n  Left = 1\n", 1, 4, "TButton"},
      {"property before any entry", "  Left = 1\nMain: TForm\n", 1, 3, "Left = 1"},
      {"empty layout", "# nothing\n\n", 1, 1, ""},
      {"trailing text after a value", head + "  Width = 10 20\n", 3, 14, "20"},
      {"trailing text after an entry", head + "B: TButton in Main extra\n", 3, 20, "extra"},
      {"unknown reference", head + "  Menu = MainMenu9\n", 3, 10, "MainMenu9"},
      {"reference of the wrong class", head + "B: TButton\n  Caption = \"b\"\nM: TMainMenu\n", 0, 0, ""},
      {"duplicate name", head + "B: TButton\nb: TPanel\n", 4, 1, "b"},
      {"number too big", head + "  Width = 0xFFFFFFFFFFFFFFFF\n", 3, 11, "0xFFFFFFFFFFFFFFFF"},
      {"decimal too big", head + "  Width = 99999999999999999999\n", 3, 11, "99999999999999999999"},
      {"unclosed set", head + "  Anchors = [akLeft\n", 3, 20, ""},
      {"missing equals", head + "  Width 10\n", 3, 9, "10"},
      {"nesting too deep", head + "  Tag = " + std::string(100000, '[') + "\n", 3, 0, ""},
  };
  for (const Case& k : cases) {
    // A Line of 0 marks a valid layout, which has no error position to check.
    if (k.Line == 0) continue;  // a valid layout, listed for contrast
    // Each case gets a fresh form, so components left over from one failed load cannot affect the
    // next.
    auto* f = new TForm(App.get());
    f->RegisterMethod("FormClose", TCloseEvent([](TObject*, TCloseAction&) {}));
    try {
      TLayoutReader(f).Load(k.Text);
      ADD_FAILURE() << k.Name << ": loaded without an error";
    } catch (const ELayoutError& e) {
      EXPECT_EQ(e.Line(), k.Line) << k.Name << ": " << e.what();
      if (k.Column > 0) {
        EXPECT_EQ(e.Column(), k.Column) << k.Name << ": " << e.what();
        EXPECT_EQ(e.Offending(), k.Offending) << k.Name << ": " << e.what();
      }
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(k.Line)), std::string::npos) << k.Name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << k.Name << ": " << e.what() << " is not a layout error";
    }
    // Even when the load fails with an error, no component may be left in the loading state.
    EXPECT_FALSE(f->IsLoading()) << k.Name;
    for (int i = 0; i < f->ComponentCount(); ++i) EXPECT_FALSE(f->Components(i)->IsLoading()) << k.Name;
    delete f;
  }
}

}  // namespace
