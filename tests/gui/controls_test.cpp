// Controls on a form: mouse enter and leave from idle processing, the paint
// order in the form's back buffer, option buttons, anchors and alignment.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "gui/widgets/button.h"
#include "gui/graphics/canvas.h"
#include "gui/controls/custom_panel.h"
#include "gui/controls/menu.h"
#include "gui/widgets/radio_button.h"
#include "gui_fixture.h"
#include "gui_probes.h"

namespace {

class ControlsTest : public GuiTest {
 protected:
  // Registers the form with App and places it at 100,100 with a size of 400 x 300. The log may be
  // null, as the paint tests pass.
  TProbeForm* MakeForm(TMessageLog* log) {
    auto* f = new TProbeForm(App.get(), log, "form");
    App->RegisterCreatedForm(f);
    f->SetBounds(100, 100, 400, 300);
    return f;
  }
};

TEST_F(ControlsTest, MouseEnterAndLeaveFollowThePointer) {
  TMessageLog log;
  TProbeForm* form = MakeForm(&log);
  auto* panel = new TProbeWindow(form, &log, "panel");
  panel->SetParent(form);
  panel->SetBounds(10, 10, 200, 100);
  auto* a = new TProbeGraphic(form, &log, "a");
  a->SetParent(panel);
  a->SetBounds(10, 10, 50, 30);
  auto* b = new TProbeGraphic(form, &log, "b");
  b->SetParent(panel);
  b->SetBounds(70, 10, 50, 30);
  form->Show();
  Settle();
  MoveTo(5, 5);  // the bare desktop
  log.Clear();

  // Turns a point in a control's client coordinates into a screen point for MoveTo.
  auto at = [&](TControl* c, int x, int y) { return ScreenOf(c, x, y); };
  struct Step {
    const char* What;
    TPoint Where;
    std::vector<std::string> Want;
    TControl* Under;
  };
  // Leave events run from the innermost control outwards, then enter events from the new innermost
  // outwards. Ancestors shared by the old and new controls still get both events: from a to b, the
  // panel and the form leave and then enter again. A move within one control logs nothing.
  const Step steps[] = {
      {"onto the form", at(form, 300, 200), {"form enter"}, form},
      {"onto the panel", at(panel, 150, 80), {"form leave", "panel enter", "form enter"}, panel},
      {"onto a", at(a, 5, 5), {"panel leave", "form leave", "a enter", "panel enter", "form enter"}, a},
      {"within a", at(a, 20, 20), {}, a},
      {"a to its sibling b",
       at(b, 5, 5),
       {"a leave", "panel leave", "form leave", "b enter", "panel enter", "form enter"},
       b},
      {"off the window", {900, 700}, {"b leave", "panel leave", "form leave"}, nullptr},
      {"back onto b", at(b, 10, 10), {"b enter", "panel enter", "form enter"}, b},
  };
  for (const Step& s : steps) {
    // The log is cleared before each move so that each step sees only its own events.
    log.Clear();
    MoveTo(s.Where.X, s.Where.Y);
    EXPECT_EQ(log.Lines, s.Want) << s.What;
    EXPECT_EQ(App->MouseControl(), s.Under) << s.What;
  }

  // A control freed under the pointer is forgotten, and the next move finds
  // what is under it now.
  delete b;
  log.Clear();
  // Panel point 121,21 lies just right of where b was (x 70–119) and clear of a (x 10–59), so only
  // the panel is there now.
  MoveTo(at(panel, 121, 21).X, at(panel, 121, 21).Y);
  EXPECT_EQ(App->MouseControl(), panel);
}

TEST_F(ControlsTest, PaintOrderPutsWindowedChildrenAboveDrawnOnes) {
  TProbeForm* form = MakeForm(nullptr);
  // White is the colour that shows wherever no control paints.
  form->SetColor(clWhite);
  // The windowed panel is created first; the drawn controls later still lie below it.
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(clBlue);
  // The panel covers form pixels 40–79 on both axes. Red covers 20–59 and green covers 30–69.
  panel->SetBounds(40, 40, 40, 40);
  auto* red = new TProbeGraphic(form, nullptr, "red");
  red->SetParent(form);
  red->Fill = clRed;
  red->SetBounds(20, 20, 40, 40);
  auto* green = new TProbeGraphic(form, nullptr, "green");
  green->SetParent(form);
  green->Fill = clLime;
  green->SetBounds(30, 30, 40, 40);
  // A drawn child of the panel paints over the panel's own background.
  auto* inner = new TProbeGraphic(form, nullptr, "inner");
  inner->SetParent(panel);
  // Inner sits at form pixels 70–79, inside the panel.
  inner->SetBounds(30, 30, 10, 10);
  form->Show();
  Settle();
  auto* w = WindowOf(form);

  struct Probe {
    int X, Y;
    TColor Want;
  };
  auto check = [&](const char* when, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes)
      EXPECT_EQ(w->Pixel(p.X, p.Y), p.Want) << when << " at " << p.X << "," << p.Y;
  };
  // At 25,25 only red is present. At 35,35 green is later in z-order and covers red. At 45,45 the
  // windowed panel wins over green even though green overlaps it. At 65,65 inner has not begun (it
  // starts at 70), so the panel's blue shows.
  check("first paint", {{5, 5, clWhite}, {25, 25, clRed}, {35, 35, clLime}, {45, 45, clBlue}, {65, 65, clBlue}});
  // Beneath holds the colour already under the control when it painted, which shows what was drawn
  // before it.
  EXPECT_EQ(inner->Beneath, ColorToRGB(clBlue)) << "a drawn control reads what its parent painted";
  EXPECT_EQ(green->Beneath, ColorToRGB(clRed)) << "drawn controls paint in z-order";
  EXPECT_EQ(red->Beneath, ColorToRGB(clWhite));

  // Red goes to the front of the drawn controls but stays under the panel: 45,45 stays blue. 65,35
  // lies outside red and the panel, so it shows green.
  red->BringToFront();
  Settle();
  check("red to the front", {{35, 35, clRed}, {65, 35, clLime}, {45, 45, clBlue}});
  red->SendToBack();
  Settle();
  // Green is over red again at 35,35. Red is painted first, so white is beneath it once more.
  check("red to the back", {{35, 35, clLime}, {25, 25, clRed}});
  EXPECT_EQ(red->Beneath, ColorToRGB(clWhite));

  // Hidden controls leave their place to what is beneath.
  green->Hide();
  Settle();
  // Green was the only control at 65,35, so white shows through once it is hidden.
  check("green hidden", {{35, 35, clRed}, {65, 35, clWhite}});
}

TEST_F(ControlsTest, AnchorsKeepDistancesAsTheParentResizes) {
  TProbeForm* form = MakeForm(nullptr);
  auto* host = new TPanel(form);
  host->SetParent(form);
  host->SetBounds(0, 0, 200, 100);
  struct Case {
    const char* Name;
    TAnchors Anchors;
    TRect Start;
    TRect After;  // the host grown to 300 x 160
  };
  // "right bottom" keeps gaps of 200−190=10 and 100−90=10, so in 300 x 160 its left edge becomes
  // 240 and its top becomes 130. "none" moves by half the growth of 100 x 60: 75+50=125 and
  // 40+30=70.
  const Case cases[] = {
      {"left top", akLeft | akTop, Bounds(10, 10, 50, 20), Bounds(10, 10, 50, 20)},
      {"right bottom", akRight | akBottom, Bounds(140, 70, 50, 20), Bounds(240, 130, 50, 20)},
      {"left right", akLeft | akRight | akTop, Bounds(10, 10, 180, 20), Bounds(10, 10, 280, 20)},
      {"top bottom", akLeft | akTop | akBottom, Bounds(10, 10, 30, 80), Bounds(10, 10, 30, 140)},
      {"none: centred", 0, Bounds(75, 40, 50, 20), Bounds(125, 70, 50, 20)},
  };
  std::vector<TControl*> controls;
  for (const Case& k : cases) {
    auto* c = new TButton(form);
    c->SetParent(host);
    // The bounds are set while the host is 200 x 100, and the expected values measure the
    // distances against that size.
    c->SetBounds(k.Start.Left, k.Start.Top, k.Start.Width(), k.Start.Height());
    c->SetAnchors(k.Anchors);
    controls.push_back(c);
  }
  host->SetBounds(0, 0, 300, 160);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(controls[i]->BoundsRect(), cases[i].After) << cases[i].Name;

  // Dragging the border pixel by pixel ends where one big step does.
  host->SetBounds(0, 0, 200, 100);
  // The width grows one pixel at a time from 201 to 300, and the height grows by one up to 160.
  // Rounding in the centred case must not pile up over these 100 small steps.
  for (int w = 201, h = 101; w <= 300; ++w, h = std::min(h + 1, 160)) host->SetBounds(0, 0, w, h);
  host->SetBounds(0, 0, 300, 160);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(controls[i]->BoundsRect(), cases[i].After) << cases[i].Name << " after small steps";
  // And back.
  host->SetBounds(0, 0, 200, 100);
  // Shrinking back in one step must restore each starting rectangle exactly.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(controls[i]->BoundsRect(), cases[i].Start) << cases[i].Name << " shrunk again";
}

TEST_F(ControlsTest, AlignPlacesControlsAndClientFillsWhatIsLeft) {
  TProbeForm* form = MakeForm(nullptr);
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  // The starting size counts only on the axis the alignment leaves alone: the top panel keeps its
  // height 30 and the left panel keeps its width 40.
  auto make = [&](TAlign al, int w, int h) {
    auto* p = new TPanel(form);
    p->SetParent(form);
    p->SetBounds(0, 0, w, h);
    p->SetAlign(al);
    return p;
  };
  TPanel* top = make(alTop, 10, 30);
  TPanel* bottom = make(alBottom, 10, 20);
  TPanel* left = make(alLeft, 40, 10);
  TPanel* client = make(alClient, 10, 10);
  // Top takes rows 0–29 across the full width and bottom takes the last 20 rows. Left takes 40
  // columns of the remaining 150 rows, and client gets the remaining 260 x 150.
  EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 300, 30));
  EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 180, 300, 20));
  EXPECT_EQ(left->BoundsRect(), Bounds(0, 30, 40, 150));
  EXPECT_EQ(client->BoundsRect(), Bounds(40, 30, 260, 150));

  form->Show();
  Desk->UserResizeWindow(WindowOf(form)->Id(), 400, 300);  // the native client holds no menu here
  Settle();
  EXPECT_EQ(form->ClientWidth(), 400);
  // In a 400 x 300 client, bottom moves to 280. Client becomes 360 wide and 300−30−20=250 tall.
  EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 280, 400, 20));
  EXPECT_EQ(client->BoundsRect(), Bounds(40, 30, 360, 250));
  top->Hide();
  EXPECT_EQ(client->BoundsRect(), Bounds(40, 0, 360, 280)) << "a hidden control gives its room up";
}

TEST_F(ControlsTest, FormSizeConstraintsHoldForTheProgramAndTheUser) {
  TProbeForm* form = MakeForm(nullptr);
  // The values read as minimum width, minimum height, maximum width and maximum height: a request
  // of 100 gives 300 x 200, and 900 gives 600 x 500.
  form->SetConstraints({300, 200, 600, 500});
  form->SetBounds(100, 100, 100, 100);
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->Height(), 200);
  form->SetBounds(100, 100, 900, 900);
  EXPECT_EQ(form->Width(), 600);
  EXPECT_EQ(form->Height(), 500);
  form->Show();
  // The frame insets; the window's client area is the form size minus them.
  const auto fr = platform::HeadlessPlatform::kNormalFrame;
  // A drag by the user below the minimum ends at the minimum, just as a call from the program
  // does.
  Desk->UserResizeWindow(WindowOf(form)->Id(), 50, 50);
  Settle();
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->Height(), 200);
  EXPECT_EQ(WindowOf(form)->ClientBounds().Width(), 300 - fr.left - fr.right) << "the window agrees with the form";
  EXPECT_EQ(WindowOf(form)->ClientBounds().Height(), 200 - fr.top - fr.bottom);
}

class RadioTest : public ControlsTest {
 protected:
  // Builds three unchecked radios in the form, and one radio checked from the start in a panel.
  // Every step then checks that the panel's radio stays checked.
  void SetUp() override {
    ControlsTest::SetUp();
    form = MakeForm(nullptr);
    for (int i = 0; i < 3; ++i) {
      auto* r = new TRadioButton(form);
      r->SetParent(form);
      r->SetBounds(10, 10 + 25 * i, 120, 20);
      r->SetCaption("Option " + std::to_string(i));
      // The handler checks that it is the sender and records its index with the pattern seen at
      // that moment.
      r->OnClick = [this, i, r](TObject* s) {
        EXPECT_EQ(s, r);
        // In the handler the siblings are already unchecked.
        clicks.push_back(std::to_string(i) + ":" + CheckedPattern());
      };
      radios.push_back(r);
    }
    // A radio button in another container is in another group.
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(200, 10, 150, 100);
    other = new TRadioButton(form);
    other->SetParent(panel);
    other->SetChecked(true);
    form->Show();
    Settle();
  }
  // Builds one character per radio in index order: 'x' if checked, '.' if not. For example, ".x."
  // means only radio 1 is checked.
  std::string CheckedPattern() const {
    std::string s;
    for (auto* r : radios) s += r->Checked() ? 'x' : '.';
    return s;
  }
  TProbeForm* form = nullptr;
  std::vector<TRadioButton*> radios;
  TRadioButton* other = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(RadioTest, CheckingOneUnchecksItsSiblingsFirstThenClicks) {
  struct Step {
    const char* What;
    std::function<void()> Do;
    std::string Pattern;
    std::vector<std::string> Clicks;
  };
  // The point 5,10 lies inside the radio's 120 x 20 bounds.
  auto click = [&](int i) { ClickAt(ScreenOf(radios[i], 5, 10).X, ScreenOf(radios[i], 5, 10).Y); };
  // OnClick fires only when a radio goes from unchecked to checked. Checking it again, unchecking
  // it by code or clicking the checked one fires nothing.
  const Step steps[] = {
      {"check 0 by code", [&] { radios[0]->SetChecked(true); }, "x..", {"0:x.."}},
      {"check 0 again", [&] { radios[0]->SetChecked(true); }, "x..", {}},
      {"check 2 by code", [&] { radios[2]->SetChecked(true); }, "..x", {"2:..x"}},
      {"uncheck 2", [&] { radios[2]->SetChecked(false); }, "...", {}},
      {"click 1", [&] { click(1); }, ".x.", {"1:.x."}},
      {"click 1 again", [&] { click(1); }, ".x.", {}},
      {"click 0", [&] { click(0); }, "x..", {"0:x.."}},
  };
  for (const Step& s : steps) {
    clicks.clear();
    s.Do();
    EXPECT_EQ(CheckedPattern(), s.Pattern) << s.What;
    EXPECT_EQ(clicks, s.Clicks) << s.What;
    EXPECT_TRUE(other->Checked()) << s.What << ": another group is left alone";
  }
}

TEST_F(RadioTest, KeysCheckTheFocusedOneAndArrowsMoveTheCheck) {
  // None of the radios is checked yet, so the first Space press checks radio 1 and clicks.
  radios[1]->SetFocus();
  struct Step {
    int Key;
    std::string Pattern;
    int Focused;
    std::vector<std::string> Clicks;
  };
  // Space checks the focused radio. Down and Right move the focus and the check to the next radio;
  // Up and Left move them to the previous one, wrapping at both ends.
  const Step steps[] = {
      {platform::kSpace, ".x.", 1, {"1:.x."}},
      {platform::kSpace, ".x.", 1, {}},
      {platform::kDown, "..x", 2, {"2:..x"}},
      {platform::kDown, "x..", 0, {"0:x.."}},  // wraps round
      {platform::kUp, "..x", 2, {"2:..x"}},
      {platform::kLeft, ".x.", 1, {"1:.x."}},
      {platform::kRight, "..x", 2, {"2:..x"}},
  };
  for (const Step& s : steps) {
    clicks.clear();
    Press(s.Key);
    EXPECT_EQ(CheckedPattern(), s.Pattern) << "key " << s.Key;
    EXPECT_EQ(form->ActiveControl(), radios[s.Focused]) << "key " << s.Key;
    EXPECT_EQ(clicks, s.Clicks) << "key " << s.Key;
  }
  EXPECT_TRUE(other->Checked());
}

TEST_F(ControlsTest, ButtonPressedStateFollowsThePointer) {
  TProbeForm* form = MakeForm(nullptr);
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(50, 50, 80, 25);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  form->Show();
  Settle();
  TPoint in = ScreenOf(button, 10, 10), out = ScreenOf(button, 200, 100);
  struct Step {
    const char* What;
    std::function<void()> Do;
    bool Pressed;
    int Clicks;
  };
  // The pressed look follows the pointer while the button is held down. A click comes only from a
  // release over the button, even after leaving it and coming back.
  const Step steps[] = {
      {"move over", [&] { MoveTo(in.X, in.Y); }, false, 0},
      {"press", [&] { Desk->PressButton(); Settle(); }, true, 0},
      {"move away", [&] { MoveTo(out.X, out.Y); }, false, 0},
      {"release away", [&] { Desk->ReleaseButton(); Settle(); }, false, 0},
      {"press again", [&] { MoveTo(in.X, in.Y); Desk->PressButton(); Settle(); }, true, 0},
      {"away and back", [&] { MoveTo(out.X, out.Y); MoveTo(in.X, in.Y); }, true, 0},
      {"release over", [&] { Desk->ReleaseButton(); Settle(); }, false, 1},
  };
  for (const Step& s : steps) {
    s.Do();
    EXPECT_EQ(button->Pressed(), s.Pressed) << s.What;
    EXPECT_EQ(clicks, s.Clicks) << s.What;
  }
}

// A handler may replace itself while it runs, as a calibration host's Stop
// button does when the supporter hands the button back its Start handler:
// the handler running must live until it returns. The handler below looks
// only at what outlives it, and notes whether its own state was still there
// after the replacement.
namespace self_replacing {
// A weak view of the state the handler captured. It expires once the handler that holds the last
// copy is destroyed.
std::weak_ptr<int> State;
// Points at the event slot that the handler overwrites while it runs.
TNotifyEvent* Slot = nullptr;
bool AliveAfterReplacing = false;
}  // namespace self_replacing

TEST_F(ControlsTest, AClickHandlerThatReplacesItselfLivesUntilItReturns) {
  namespace sr = self_replacing;
  TProbeForm* form = MakeForm(nullptr);
  auto* button = new TButton(form);
  button->SetParent(form);
  auto* radio = new TRadioButton(form);
  radio->SetParent(form);
  // The menu item has no parent and is fired directly through Click.
  auto* item = new TMenuItem(form);
  form->Show();
  Settle();
  struct Case {
    const char* What;
    TNotifyEvent* Slot;
    std::function<void()> Fire;
  };
  const Case cases[] = {
      {"button", &button->OnClick, [&] { button->Click(); }},
      {"option button", &radio->OnClick, [&] { radio->SetChecked(true); }},
      {"menu item", &item->OnClick, [&] { item->Click(); }},
  };
  for (const Case& c : cases) {
    auto state = std::make_shared<int>(0);
    sr::State = state;
    sr::Slot = c.Slot;
    sr::AliveAfterReplacing = false;
    *c.Slot = [state](TObject*) {
      *sr::Slot = [](TObject*) {};
      sr::AliveAfterReplacing = !sr::State.expired();
    };
    // After the reset, the copy captured by the handler is the only owner, so State tracks the
    // lifetime of that handler object.
    state.reset();
    // Checking an unchecked radio by code fires its OnClick, so all three cases run the handler.
    c.Fire();
    EXPECT_TRUE(sr::AliveAfterReplacing) << c.What;
  }
}

}  // namespace
