// The owner tree and the parent tree: who frees what, who hears of it, and how
// names are found.

#include <gtest/gtest.h>

#include "gui/widgets/button.h"
#include "gui/controls/custom_panel.h"
#include "gui/controls/form.h"
#include "gui/widgets/image.h"
#include "gui/widgets/label.h"
#include "gui/controls/menu.h"
#include "gui/widgets/radio_button.h"
#include "gui_fixture.h"

namespace {

// Holds a reference to another component and drops it when told it is freed.
class THolder : public TComponent {
 public:
  using TComponent::TComponent;
  // The component this holder points at; Notification clears it when that component is removed.
  TComponent* Ref = nullptr;
  // Counts the removal notifications that matched Ref, so a check can tell that it fired exactly
  // once.
  int Told = 0;

 protected:
  // The base handler runs first so its own work is kept. Only an opRemove for the referenced
  // component is acted on, and removals of any other component are ignored.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Ref) {
      Ref = nullptr;
      ++Told;
    }
  }
};

class ComponentTest : public GuiTest {};

// The form owns both the panel and the button, but the panel is the button's parent, so the two
// trees give different answers for the same objects.
TEST_F(ComponentTest, OwnerTreeAndParentTreeAreDifferentTrees) {
  auto* form = new TForm(App.get());
  auto* panel = new TPanel(form);
  auto* button = new TButton(form);
  panel->SetParent(form);
  button->SetParent(panel);

  // The form owns the panel and the button, so its count is 2. Its only direct control is the
  // panel, yet ContainsControl still finds the button one level down.
  EXPECT_EQ(form->ComponentCount(), 2);
  EXPECT_EQ(panel->ComponentCount(), 0) << "a parent does not own what it holds";
  EXPECT_EQ(button->Owner(), form);
  EXPECT_EQ(button->Parent(), panel);
  ASSERT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(panel->Controls(0), button);
  EXPECT_EQ(form->ControlCount(), 1);
  EXPECT_TRUE(form->ContainsControl(button));

  // Moving to another parent changes only the parent tree.
  button->SetParent(form);
  // After the move, the form's controls are the panel and the button. The owner list is untouched.
  EXPECT_EQ(panel->ControlCount(), 0);
  EXPECT_EQ(form->ControlCount(), 2);
  EXPECT_EQ(button->Owner(), form);
}

TEST_F(ComponentTest, OwnerFreesWhatItOwnsAndAFreedComponentLeavesItsOwner) {
  auto* owner = new TComponent(nullptr);
  auto* a = new TComponent(owner);
  auto* b = new TComponent(owner);
  auto* c = new TComponent(owner);
  auto* grandchild = new TComponent(b);
  // Weak references show which objects were freed without keeping any of them alive.
  TWeakRef<TComponent> ra(a), rb(b), rc(c), rg(grandchild);

  // Freeing b also frees the grandchild it owns. The owner's list closes up, so c moves from index
  // 2 to index 1.
  delete b;
  EXPECT_FALSE(rb);
  EXPECT_FALSE(rg) << "b freed what it owned";
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(owner->Components(1), c);
  EXPECT_EQ(c->ComponentIndex(), 1);

  // Freeing the owner frees the two components it still owns.
  delete owner;
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rc);
}

TEST_F(ComponentTest, FreeNotificationLetsAHolderDropItsReference) {
  // Holder and target with different owners: only the explicit request tells.
  auto* holder = new THolder(App.get());
  // The target has no owner, so no shared owner can pass on its removal.
  auto* target = new TComponent(nullptr);
  holder->Ref = target;
  // Asks the target to tell the holder when the target is freed.
  target->FreeNotification(holder);
  delete target;
  EXPECT_EQ(holder->Ref, nullptr);
  EXPECT_EQ(holder->Told, 1);

  // The request is symmetric: a holder freed first is not called afterwards.
  auto* target2 = new TComponent(nullptr);
  holder->Ref = target2;
  target2->FreeNotification(holder);
  // Freeing the holder first must take it off target2's list of components to notify. The next
  // delete depends on that.
  delete holder;
  delete target2;  // must not reach the freed holder
}

// The holder and the target share an owner and FreeNotification is never called, yet the holder
// still clears its reference.
TEST_F(ComponentTest, SiblingsHearOfAFreedComponentThroughTheirOwner) {
  auto* owner = new TComponent(nullptr);
  auto* holder = new THolder(owner);
  auto* target = new TComponent(owner);
  holder->Ref = target;
  delete target;
  EXPECT_EQ(holder->Ref, nullptr);
  delete owner;
}

TEST_F(ComponentTest, AFormDropsItsMenuAndFocusedControlWhenTheyAreFreed) {
  auto* form = new TForm(App.get());
  auto* menu = new TMainMenu(App.get());  // owned elsewhere on purpose
  auto* item = new TMenuItem(menu);
  item->SetCaption("&File");
  menu->Items()->Add(item);
  form->SetMenu(menu);
  // The button is owned by App but parented by the form, so the form does not free it. The form
  // only has to forget it.
  auto* button = new TButton(App.get());
  button->SetParent(form);
  form->Show();
  button->SetFocus();
  ASSERT_EQ(form->ActiveControl(), button);
  // The menu bar takes room only while a menu is set. After the menu is freed, its height must
  // drop back to 0.
  ASSERT_GT(form->MenuBarHeight(), 0);

  delete menu;
  EXPECT_EQ(form->Menu(), nullptr);
  EXPECT_EQ(form->MenuBarHeight(), 0);
  // Freeing the focused button takes it out of the form's controls and clears ActiveControl.
  delete button;
  EXPECT_EQ(form->ActiveControl(), nullptr);
  EXPECT_EQ(form->ControlCount(), 0);
  Settle();  // paints without the freed pieces
}

// Lookup ignores case but needs the whole name. A prefix such as "OkButto" finds nothing, and so
// does an empty query.
TEST_F(ComponentTest, NamesAreFoundWithoutRegardToCase) {
  auto* owner = new TComponent(nullptr);
  auto* a = new TComponent(owner);
  a->SetName("OkButton");
  auto* b = new TComponent(owner);
  b->SetName("Panel_2");

  struct Case {
    const char* Query;
    TComponent* Want;
  };
  for (const Case& k : {Case{"OkButton", a}, Case{"okbutton", a}, Case{"OKBUTTON", a}, Case{"panel_2", b},
                        Case{"OkButto", nullptr}, Case{"", nullptr}}) {
    EXPECT_EQ(owner->FindComponent(k.Query), k.Want) << k.Query;
  }
  delete owner;
}

// SetName rejects two kinds of name: one that clashes in any case with a sibling's name, and one
// that is not an identifier. A rejected name leaves the old, empty name in place.
TEST_F(ComponentTest, NamesAreCheckedWhenSet) {
  auto* owner = new TComponent(nullptr);
  auto* a = new TComponent(owner);
  a->SetName("OkButton");
  auto* b = new TComponent(owner);

  // The first three clash with a's name. The last three are malformed: a leading digit, a space
  // and a hyphen.
  for (const char* bad : {"okbutton", "OKBUTTON", "OkButton", "1abc", "a b", "a-b"}) {
    EXPECT_THROW(b->SetName(bad), EComponentError) << bad;
    EXPECT_EQ(b->Name(), "") << bad;
  }
  a->SetName("okBUTTON");  // its own name in another case is fine
  EXPECT_EQ(a->Name(), "okBUTTON");
  b->SetName("Cancel");
  EXPECT_EQ(owner->FindComponent("cancel"), b);
  // Components of different owners may share a name.
  auto* other = new TComponent(nullptr);
  auto* c = new TComponent(other);
  // Names need to be unique only among the components of one owner.
  EXPECT_NO_THROW(c->SetName("Cancel"));
  delete other;
  delete owner;
}

// The panel is the parent of controls it does not own. Freeing it must still free them.
TEST_F(ComponentTest, AParentFreesTheControlsItHolds) {
  auto* form = new TForm(App.get());
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  // Owned by the application, held by the panel.
  auto* button = new TButton(App.get());
  button->SetParent(panel);
  auto* label = new TLabel(App.get());
  label->SetParent(panel);
  // The count is taken after the button and the label have joined App's list, so a drop of 2 shows
  // that both left it.
  int appOwned = App->ComponentCount();
  TWeakRef<TControl> rb(button), rl(label);

  delete panel;
  EXPECT_FALSE(rb);
  EXPECT_FALSE(rl);
  EXPECT_EQ(App->ComponentCount(), appOwned - 2) << "the freed controls left their owner";
  EXPECT_EQ(form->ControlCount(), 0);
  // The panel was the only thing the form owned or held, so both counts reach 0.
  EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(ComponentTest, FreeingAFormFreesEverythingOnIt) {
  auto* form = new TForm(App.get());
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* inner = new TButton(form);  // created after the panel, freed first
  inner->SetParent(panel);
  auto* early = new TLabel(form);
  auto* late = new TPanel(form);
  late->SetParent(form);
  early->SetParent(late);  // created before its parent, which frees it first
  auto* foreign = new TButton(App.get());
  // The foreign button is owned by App, so only the parent tree, through the panel, can free it.
  foreign->SetParent(panel);
  form->Show();
  Settle();
  TWeakRef<TControl> r1(panel), r2(inner), r3(early), r4(late), r5(foreign);
  int forms = Screen->FormCount();

  delete form;
  // Each of the five is freed either through the owner tree or through the parent tree.
  EXPECT_FALSE(r1 || r2 || r3 || r4 || r5);
  EXPECT_EQ(Screen->FormCount(), forms - 1);
  EXPECT_EQ(App->ActiveForm(), nullptr);
  Settle();
}

TEST_F(ComponentTest, ClassNamesAreTheLibrarysOwn) {
  auto* form = new TForm(App.get());
  struct Case {
    TComponent* C;
    const char* Name;
  };
  // ClassName must give these exact strings for each type, including the application and screen
  // objects.
  for (const Case& k : {Case{form, "TForm"}, Case{new TButton(form), "TButton"}, Case{new TPanel(form), "TPanel"},
                        Case{new TLabel(form), "TLabel"}, Case{new TRadioButton(form), "TRadioButton"},
                        Case{new TImage(form), "TImage"}, Case{new TMainMenu(form), "TMainMenu"},
                        Case{new TMenuItem(form), "TMenuItem"}, Case{App.get(), "TApplication"},
                        Case{Screen, "TScreen"}}) {
    EXPECT_EQ(k.C->ClassName(), k.Name);
  }
}

}  // namespace
