// The print dialog of our own and its spin edit: the printers as option
// buttons with the default one checked, the copies, Print and Cancel, all
// from the keyboard as a user would.

#include <gtest/gtest.h>

#include "gui/core/accessible.h"
#include "gui/dialogs/print_dialog.h"
#include "gui/widgets/spin_edit.h"
#include "gui_fixture.h"
#include "gui_probes.h"

namespace {

class PrintDialogTest : public GuiTest {};

TEST_F(PrintDialogTest, TheKeyboardChoosesThePrinterAndTheCopies) {
  auto* main = new TForm(App.get());
  App->RegisterCreatedForm(main);
  main->Show();
  Settle();
  using platform::kDown;
  using platform::kEscape;
  using platform::kReturn;
  using platform::kTab;
  using platform::kUp;
  struct Case {
    const char* Name;
    std::vector<int> Keys;
    std::optional<TPrintChoice> Want;
  };
  const Case cases[] = {
      {"Enter prints on the default printer", {kReturn}, TPrintChoice{1, 1}},
      {"Down moves to the next printer", {kDown, kReturn}, TPrintChoice{2, 1}},
      {"Up goes round to the first", {kUp, kUp, kReturn}, TPrintChoice{2, 1}},
      {"Tab reaches the copies, Up adds one", {kTab, kUp, kUp, kReturn}, TPrintChoice{1, 3}},
      {"Esc cancels", {kDown, kEscape}, std::nullopt},
      {"Cancel by its button", {kTab, kTab, kTab, kReturn}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<TBoxSeen> seen;
    AnswerBoxes(App.get(), Desk, "Print Sheet", c.Keys, &seen);
    const auto choice = ShowPrintDialog("Print Sheet", {"Office", "Lab", "Sheet PDF"}, 1);
    App->OnIdle = nullptr;
    ASSERT_EQ(choice.has_value(), c.Want.has_value()) << c.Name;
    if (choice) {
      EXPECT_EQ(choice->Printer, c.Want->Printer) << c.Name;
      EXPECT_EQ(choice->Copies, c.Want->Copies) << c.Name;
    }
    ASSERT_FALSE(seen.empty()) << c.Name;
    EXPECT_TRUE(seen[0].Dialog) << c.Name;
    EXPECT_TRUE(seen[0].StayOnTop) << c.Name << ": above the program's windows that stay on top";
    EXPECT_EQ(FindBox("Print Sheet"), nullptr) << c.Name;
    EXPECT_EQ(App->ActiveForm(), main) << c.Name;
  }
  // No printer: nothing to choose, no dialog.
  EXPECT_FALSE(ShowPrintDialog("Print Sheet", {}, 0));
}

TEST_F(PrintDialogTest, TheSpinEditStepsTypesAndStaysInItsRange) {
  auto* form = new TForm(App.get());
  App->RegisterCreatedForm(form);
  auto* spin = new TSpinEdit(form);
  spin->SetParent(form);
  spin->SetRange(1, 99);
  spin->SetBounds(10, 10, 60, 21);
  form->Show();
  Settle();
  spin->SetFocus();
  Settle();
  int changes = 0;
  spin->OnChange = [&](TObject*) { ++changes; };
  struct Step {
    int Key;        // or 0 with Text
    const char* Text;
    int Want;
  };
  using namespace platform;
  const Step steps[] = {
      {kUp, nullptr, 2},      {kPageUp, nullptr, 12}, {kEnd, nullptr, 99},  {kUp, nullptr, 99},
      {kHome, nullptr, 1},    {kDown, nullptr, 1},    {0, "4", 4},          {0, "2", 42},
      {0, "7", 7},            // 427 is past the greatest: the digit starts again
      {kBack, nullptr, 1},    // nothing left: the least, and typing starts afresh
      {0, "3", 3},            {kBack, nullptr, 1},
      {0, "0", 1},            {0, "9", 9},            // a leading 0 begins nothing
      {0, "5", 95},           {kBack, nullptr, 9},    {kPageDown, nullptr, 1},
  };
  for (const Step& s : steps) {
    if (s.Key) Press(s.Key);
    else Desk->Type(s.Text);
    Settle();
    EXPECT_EQ(spin->Value(), s.Want) << (s.Text ? s.Text : std::to_string(s.Key));
  }
  EXPECT_GT(changes, 0);
  // The arrows: the upper half adds one, the lower takes one.
  const TPoint o = spin->ClientToScreen({0, 0});
  ClickAt(o.X + 52, o.Y + 4);
  ClickAt(o.X + 52, o.Y + 4);
  EXPECT_EQ(spin->Value(), 3);
  ClickAt(o.X + 52, o.Y + 17);
  EXPECT_EQ(spin->Value(), 2);
  // Heard as a spin button with its value and range.
  TAccessibleInfo info;
  spin->DescribeAccessible(info);
  EXPECT_EQ(info.Role, TAccRole::SpinButton);
  EXPECT_TRUE(info.HasValue);
  EXPECT_EQ(info.Value, 2);
  EXPECT_EQ(info.Minimum, 1);
  EXPECT_EQ(info.Maximum, 99);
}

}  // namespace
