// The three-pin jumper drawing: its measures, the upright picture as it
// reaches the window, the four turns, the deferred exchange of width and
// height, the click cycle, state set from code, the repaint rule of the
// setters and the background taken from an option panel.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/setup_ctrls/radio_panel.h"
#include "app/setup_ctrls/three_jumper.h"
#include "gui/controls/custom_panel.h"
#include "gui/accessibility/accessible_tree.h"
#include "gui/gui_fixture.h"

namespace {

constexpr TColor kPanelColor = 0x00336699;

// Counts the paints the library asks for.
class TCountingJumper : public TThreeJumper {
 public:
  using TThreeJumper::TThreeJumper;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    TThreeJumper::Paint();
  }
};

// A window of our own that holds the keyboard for one drawing.
class TKeyHolderPanel : public TPanel, public TJumperKeyboardHolder {
 public:
  using TPanel::TPanel;
  const TThreeJumper* Held = nullptr;
  bool HoldsKeyboardFor(const TThreeJumper* Drawing) const override { return Drawing == Held; }
};

// An option panel's descendant: not an option panel for the jumper.
class TDerivedRadioPanel : public TRadioPanel {
 public:
  using TRadioPanel::TRadioPanel;
  std::string_view ClassName() const override { return "TDerivedRadioPanel"; }
};

// What a control shows in the window, row by row.
struct Shot {
  int W = 0, H = 0;
  std::vector<TColor> Px;
  TColor At(int x, int y) const { return Px[static_cast<std::size_t>(y * W + x)]; }
  // The smallest box holding every pixel of colour c inside area; empty when none.
  TRect BoxOf(TColor c, TRect area) const {
    area = area.Intersect({0, 0, W, H});
    TRect box{};
    bool any = false;
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x) {
        if (At(x, y) != c) continue;
        box = any ? box.Union({x, y, x + 1, y + 1}) : TRect{x, y, x + 1, y + 1};
        any = true;
      }
    return box;
  }
  TRect BoxOf(TColor c) const { return BoxOf(c, {0, 0, W, H}); }
};

const char* Name(TJumperState s) { return s == jsOpen ? "jsOpen" : s == jsLeft ? "jsLeft" : "jsRight"; }

class ThreeJumperTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Form = new TForm(App.get());
    Form->SetBounds(0, 0, 720, 480);
    Panel = new TRadioPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(0, 0, 700, 440);
    Panel->SetColor(kPanelColor);
    Panel->SetVisible(true);
  }

  template <class T = TThreeJumper>
  T* AddJumper(int x, int y, int w, int h, TWinControl* parent = nullptr) {
    T* j = new T(Form);
    j->SetParent(parent != nullptr ? parent : Panel);
    j->SetBounds(x, y, w, h);
    return j;
  }

  void ShowAll() {
    Form->Show();
    Settle();
  }

  Shot ShotOf(const TControl* c) const {
    Shot s;
    s.W = c->Width();
    s.H = c->Height();
    auto* w = WindowOf(Form);
    const TRect cb = w->ClientBounds();
    for (int y = 0; y < s.H; ++y)
      for (int x = 0; x < s.W; ++x) {
        const TPoint p = c->ClientToScreen({x, y});
        s.Px.push_back(w->Pixel(p.X - cb.Left, p.Y - cb.Top));
      }
    return s;
  }

  void ClickOn(const TControl* c) {
    const TPoint p = ScreenOf(c, c->Width() / 2, c->Height() / 2);
    ClickAt(p.X, p.Y);
  }

  TForm* Form = nullptr;
  TRadioPanel* Panel = nullptr;
};

TEST_F(ThreeJumperTest, NewJumperHasItsDefaults) {
  TThreeJumper j(nullptr);
  EXPECT_EQ(j.ClassName(), "TThreeJumper");
  EXPECT_EQ(j.Width(), 43);
  EXPECT_EQ(j.Height(), 18);
  EXPECT_EQ(j.JumperState(), jsOpen);
  EXPECT_EQ(j.Orientation(), otUp);
  EXPECT_EQ(j.BaseColor(), clGray);
  EXPECT_EQ(j.PinColor(), clYellow);
  EXPECT_EQ(j.JumperColor(), clMaroon);
  EXPECT_EQ(j.BorderStyle(), bsSingle);
  EXPECT_TRUE(j.AllowOpen());
  EXPECT_FALSE(j.SwapPending());
  EXPECT_FALSE(j.PaintedOnce());
  // The drawn control's usual style plus replication onto another canvas.
  EXPECT_EQ(j.ControlStyle(), TGraphicControl(nullptr).ControlStyle() | csReplicatable);
  EXPECT_TRUE(j.ControlStyle() & csClickEvents);
}

// The measures of the standard 43 x 18 and a 60 x 20 jumper, the rounding cases, and
// the pins as they are drawn at each size: each pin's yellow pixels fill
// exactly the box (x - r, yC - r, x + r, yC + r).
TEST_F(ThreeJumperTest, MeasuresAndPinsFollowTheWorkedGeometry) {
  struct Case {
    int w, h;
    TJumperGeometry g;
  } cases[] = {
      {43, 18, {9, 10, 21, 33, 9, 3, 6}},
      {60, 20, {13, 14, 30, 46, 10, 4, 9}},
      // A wide drawing, so the height term decides the radius; halves go to even.
      {100, 16, {22, 23, 50, 77, 8, 4, 14}},   // 3.5 -> 4
      {100, 20, {22, 23, 50, 77, 10, 4, 14}},  // 4.5 -> 4
      {100, 12, {22, 23, 50, 77, 6, 2, 14}},   // 2.5 -> 2
      {100, 18, {22, 23, 50, 77, 9, 4, 14}},   // 4
      {100, 15, {22, 23, 50, 77, 7, 3, 14}},   // 3.25 -> 3
      {30, 40, {6, 7, 15, 23, 20, 2, 5}},      // 6.22 -> 6; the width term decides
  };
  int x = 2;
  std::vector<TThreeJumper*> jumpers;
  for (const Case& c : cases) {
    jumpers.push_back(AddJumper(x, 2, c.w, c.h));
    x += c.w + 2;
  }
  ShowAll();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const TJumperGeometry g = JumperGeometry(c.w, c.h);
    EXPECT_EQ(g.q, c.g.q);
    EXPECT_EQ(g.xL, c.g.xL);
    EXPECT_EQ(g.xM, c.g.xM);
    EXPECT_EQ(g.xR, c.g.xR);
    EXPECT_EQ(g.yC, c.g.yC);
    EXPECT_EQ(g.r, c.g.r);
    EXPECT_EQ(g.s, c.g.s);

    const Shot s = ShotOf(jumpers[i]);
    const int r = c.g.r, y = c.g.yC;
    for (int px : {c.g.xL, c.g.xM, c.g.xR}) {
      SCOPED_TRACE("pin at " + std::to_string(px));
      const TRect strip{px - r - 2, 0, px + r + 2, c.h};
      EXPECT_EQ(s.BoxOf(clYellow, strip), Rect(px - r, y - r, px + r, y + r));
    }
  }
}

// The upright drawing at 43 x 18 and 60 x 20 in each state: background
// outside the rounded base, the base's black outline and gray inside, the
// shunt's box with its black outline, and the pins on top of the shunt.
TEST_F(ThreeJumperTest, UprightDrawingMatchesTheWorkedBoxes) {
  const TColor B = kPanelColor;
  struct Probe {
    int x, y;
    TColor c;
  };
  struct Size {
    int w, h;
    TRect left, right;  // the shunt boxes
    std::vector<TRect> pins;
    std::vector<Probe> base;  // valid wherever the shunt does not lie
  } sizes[] = {
      {43, 18, {0, 0, 27, 18}, {15, 0, 43, 18},
       {{7, 6, 13, 12}, {18, 6, 24, 12}, {30, 6, 36, 12}},
       {{0, 0, B}, {0, 9, B}, {42, 9, B}, {21, 0, B}, {21, 17, B}, {1, 1, B}, {41, 16, B},
        {1, 9, clBlack}, {41, 9, clBlack}, {21, 1, clBlack}, {21, 16, clBlack},
        {2, 9, clGray}, {40, 9, clGray}, {21, 2, clGray}, {21, 15, clGray}, {15, 9, clGray}, {27, 9, clGray}}},
      {60, 20, {0, 0, 39, 20}, {21, 0, 60, 20},
       {{10, 6, 18, 14}, {26, 6, 34, 14}, {42, 6, 50, 14}},
       {{0, 0, B}, {0, 10, B}, {59, 10, B}, {30, 0, B}, {30, 19, B}, {1, 1, B}, {58, 18, B},
        {1, 10, clBlack}, {58, 10, clBlack}, {30, 1, clBlack}, {30, 18, clBlack},
        {2, 10, clGray}, {57, 10, clGray}, {30, 2, clGray}, {22, 10, clGray}, {38, 10, clGray}}},
  };
  const TJumperState states[] = {jsOpen, jsLeft, jsRight};
  std::vector<TThreeJumper*> jumpers;
  int y = 2;
  for (const Size& z : sizes) {
    int x = 2;
    for (TJumperState st : states) {
      TThreeJumper* j = AddJumper(x, y, z.w, z.h);
      j->SetJumperState(st);
      jumpers.push_back(j);
      x += z.w + 4;
    }
    y += z.h + 4;
  }
  ShowAll();

  std::size_t k = 0;
  for (const Size& z : sizes) {
    for (TJumperState st : states) {
      SCOPED_TRACE(std::to_string(z.w) + " x " + std::to_string(z.h) + " " + Name(st));
      const Shot s = ShotOf(jumpers[k++]);
      const TRect shunt = st == jsLeft ? z.left : st == jsRight ? z.right : TRect{};
      if (shunt.IsEmpty()) {
        EXPECT_TRUE(s.BoxOf(clMaroon).IsEmpty());
      } else {
        EXPECT_EQ(s.BoxOf(clMaroon), Rect(shunt.Left + 1, shunt.Top + 1, shunt.Right - 1, shunt.Bottom - 1));
        for (int x = shunt.Left; x < shunt.Right; ++x) {
          EXPECT_EQ(s.At(x, shunt.Top), clBlack) << "top edge at " << x;
          EXPECT_EQ(s.At(x, shunt.Bottom - 1), clBlack) << "bottom edge at " << x;
        }
        for (int y2 = shunt.Top; y2 < shunt.Bottom; ++y2) {
          EXPECT_EQ(s.At(shunt.Left, y2), clBlack) << "left edge at " << y2;
          EXPECT_EQ(s.At(shunt.Right - 1, y2), clBlack) << "right edge at " << y2;
        }
      }
      for (const TRect& pin : z.pins) {
        const TRect strip{pin.Left - 2, 0, pin.Right + 2, z.h};
        EXPECT_EQ(s.BoxOf(clYellow, strip), pin);
      }
      for (const Probe& p : z.base) {
        if (shunt.Contains({p.x, p.y})) continue;
        EXPECT_EQ(s.At(p.x, p.y), p.c) << "at " << p.x << ", " << p.y;
      }
    }
  }
}

// Each turned drawing is the upright one of the same drawing size moved
// pixel by pixel; the shunt over the left pins ends where the turn puts the
// drawing's left edge. Odd sizes make every turn tell apart from a mirror.
TEST_F(ThreeJumperTest, TurnsAreTheUprightDrawingRotated) {
  enum Side { sLeft, sRight, sTop, sBottom };
  struct Case {
    TOrientationType o;
    int w, h;  // the upright drawing's size
    Side shunt;
  } cases[] = {
      {otUp, 43, 17, sLeft},   {otDown, 43, 17, sRight}, {otLeft, 43, 17, sBottom}, {otRight, 43, 17, sTop},
      {otDown, 43, 18, sRight}, {otLeft, 43, 18, sBottom}, {otRight, 43, 18, sTop},
  };
  std::vector<std::pair<TThreeJumper*, TThreeJumper*>> pairs;  // upright, turned
  int y = 2;
  for (const Case& c : cases) {
    TThreeJumper* up = AddJumper(2, y, c.w, c.h);
    const bool quarter = IsVerticalOrientation(c.o);
    TThreeJumper* turned = AddJumper(60, y, quarter ? c.h : c.w, quarter ? c.w : c.h);
    for (TThreeJumper* j : {up, turned}) j->SetJumperState(jsLeft);
    turned->SetOrientation(c.o);  // before the first paint: the size stays
    pairs.emplace_back(up, turned);
    y += std::max(c.w, c.h) + 2;
  }
  ShowAll();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(c.o) + " from " + std::to_string(c.w) + " x " + std::to_string(c.h));
    const Shot up = ShotOf(pairs[i].first);
    const Shot t = ShotOf(pairs[i].second);
    const bool quarter = IsVerticalOrientation(c.o);
    ASSERT_EQ(t.W, quarter ? c.h : c.w);
    ASSERT_EQ(t.H, quarter ? c.w : c.h);
    int wrong = 0;
    for (int y2 = 0; y2 < c.h; ++y2)
      for (int x = 0; x < c.w; ++x) {
        TPoint d{x, y2};
        if (c.o == otDown) d = {c.w - 1 - x, c.h - 1 - y2};
        if (c.o == otLeft) d = {y2, c.w - 1 - x};
        if (c.o == otRight) d = {c.h - 1 - y2, x};
        if (t.At(d.X, d.Y) != up.At(x, y2) && wrong++ < 5)
          ADD_FAILURE() << "upright (" << x << ", " << y2 << ") -> (" << d.X << ", " << d.Y << ")";
      }
    EXPECT_EQ(wrong, 0);

    const TRect m = t.BoxOf(clMaroon);
    ASSERT_FALSE(m.IsEmpty());
    switch (c.shunt) {
      case sLeft: EXPECT_TRUE(m.Left < t.W - m.Right); break;
      case sRight: EXPECT_TRUE(m.Left > t.W - m.Right); break;
      case sTop: EXPECT_TRUE(m.Top < t.H - m.Bottom); break;
      case sBottom: EXPECT_TRUE(m.Top > t.H - m.Bottom); break;
    }
  }
}

// Orientation changes across the pairs exchange width and height at the next
// paint once the jumper has painted, never at the change itself and never at
// the first paint. A change that returns to the pair the size was laid out
// for withdraws the pending exchange.
TEST_F(ThreeJumperTest, SizeExchangeWaitsForAPaintAfterTheFirst) {
  enum Act { Set, Paint };
  struct Step {
    Act act;
    TOrientationType o;
    int w, h;
    bool pending;
  };
  struct Sequence {
    const char* name;
    bool shownFirst;
    std::vector<Step> steps;
  } sequences[] = {
      {"after the first paint", true,
       {{Set, otDown, 43, 18, false}, {Paint, otUp, 43, 18, false},
        {Set, otLeft, 43, 18, true}, {Paint, otUp, 18, 43, false},
        {Set, otRight, 18, 43, false}, {Paint, otUp, 18, 43, false},
        {Set, otRight, 18, 43, false},
        {Set, otUp, 18, 43, true}, {Paint, otUp, 43, 18, false},
        // There and back between two paints: nothing to exchange.
        {Set, otLeft, 43, 18, true}, {Set, otUp, 43, 18, false}, {Paint, otUp, 43, 18, false},
        // There, back and there again: one exchange.
        {Set, otLeft, 43, 18, true}, {Set, otDown, 43, 18, false}, {Set, otRight, 43, 18, true},
        {Paint, otUp, 18, 43, false}}},
      {"before the first paint", false,
       {{Set, otLeft, 43, 18, true}, {Paint, otUp, 43, 18, false},
        {Set, otRight, 43, 18, false}, {Paint, otUp, 43, 18, false}}},
      {"before the first paint, back and forth", false,
       {{Set, otLeft, 43, 18, true}, {Set, otUp, 43, 18, false}, {Set, otRight, 43, 18, true},
        {Paint, otUp, 43, 18, false}}},
  };
  for (const Sequence& q : sequences) {
    SCOPED_TRACE(q.name);
    TThreeJumper* j = AddJumper(10, 10, 43, 18);
    if (q.shownFirst) {
      ShowAll();
      ASSERT_TRUE(j->PaintedOnce());
    }
    int n = 0;
    for (const Step& st : q.steps) {
      SCOPED_TRACE("step " + std::to_string(n++));
      if (st.act == Set) {
        j->SetOrientation(st.o);
      } else {
        ShowAll();
        EXPECT_TRUE(j->PaintedOnce());
      }
      EXPECT_EQ(j->Width(), st.w);
      EXPECT_EQ(j->Height(), st.h);
      EXPECT_EQ(j->SwapPending(), st.pending);
    }
    delete j;
  }
}

// After the exchange the control shows the turned drawing at its new size,
// exactly as a jumper laid out that way from the start.
TEST_F(ThreeJumperTest, ExchangedJumperShowsTheTurnedDrawing) {
  TThreeJumper* j = AddJumper(10, 10, 43, 18);
  TThreeJumper* ref = AddJumper(100, 10, 18, 43);
  for (TThreeJumper* x : {j, ref}) x->SetJumperState(jsRight);
  ref->SetOrientation(otLeft);
  ShowAll();
  j->SetOrientation(otLeft);
  Settle();
  ASSERT_EQ(j->Width(), 18);
  ASSERT_EQ(j->Height(), 43);
  EXPECT_EQ(ShotOf(j).Px, ShotOf(ref).Px);
}

// A click advances the state before OnClick fires, so the handler reads the
// new state; open is skipped while AllowOpen is false.
TEST_F(ThreeJumperTest, ClickCycleRunsBeforeOnClick) {
  struct Case {
    bool allowOpen;
    TJumperState start;
    std::vector<TJumperState> after;  // the state after each click
  } cases[] = {
      {true, jsOpen, {jsLeft, jsRight, jsOpen, jsLeft}},
      {true, jsRight, {jsOpen, jsLeft, jsRight, jsOpen}},
      {false, jsLeft, {jsRight, jsLeft, jsRight, jsLeft}},
      {false, jsRight, {jsLeft, jsRight, jsLeft, jsRight}},
  };
  TThreeJumper* j = AddJumper(10, 10, 43, 18);
  std::vector<TJumperState> seen;
  TObject* sender = nullptr;
  j->OnClick = [&](TObject* s) {
    sender = s;
    seen.push_back(j->JumperState());
  };
  ShowAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.allowOpen ? "AllowOpen " : "no open ") + Name(c.start));
    j->SetAllowOpen(true);
    j->SetJumperState(c.start);
    j->SetAllowOpen(c.allowOpen);
    ASSERT_EQ(j->JumperState(), c.start);
    seen.clear();
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      ClickOn(j);
      EXPECT_EQ(j->JumperState(), c.after[i]) << "click " << i + 1;
      ASSERT_EQ(seen.size(), i + 1);
      EXPECT_EQ(seen[i], c.after[i]) << "click " << i + 1;
      // The drawing follows: the shunt's inside beside the outer pins.
      const Shot s = ShotOf(j);
      EXPECT_EQ(s.At(3, 9) == clMaroon, c.after[i] == jsLeft) << "click " << i + 1;
      EXPECT_EQ(s.At(39, 9) == clMaroon, c.after[i] == jsRight) << "click " << i + 1;
    }
    EXPECT_EQ(seen.size(), c.after.size());
    EXPECT_EQ(sender, j);
  }
}

// State set from code fires no OnClick; an equal value, and jsOpen while
// AllowOpen is false, change nothing and ask for no paint.
TEST_F(ThreeJumperTest, StateFromCodeFiresNothing) {
  struct Case {
    bool allowOpen;
    TJumperState from, set, expected;
  } cases[] = {
      {true, jsOpen, jsOpen, jsOpen},   {true, jsOpen, jsLeft, jsLeft},   {true, jsLeft, jsRight, jsRight},
      {true, jsRight, jsOpen, jsOpen},  {false, jsRight, jsOpen, jsRight}, {false, jsLeft, jsOpen, jsLeft},
      {false, jsRight, jsLeft, jsLeft}, {false, jsLeft, jsLeft, jsLeft},
  };
  auto* j = AddJumper<TCountingJumper>(10, 10, 43, 18);
  int clicks = 0;
  j->OnClick = [&](TObject*) { ++clicks; };
  ShowAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.allowOpen ? "AllowOpen " : "no open ") + Name(c.from) + " set " + Name(c.set));
    j->SetAllowOpen(true);
    j->SetJumperState(c.from);
    j->SetAllowOpen(c.allowOpen);
    Settle();
    j->Paints = 0;
    j->SetJumperState(c.set);
    Settle();
    EXPECT_EQ(j->JumperState(), c.expected);
    EXPECT_EQ(j->Paints > 0, c.expected != c.from);
  }
  EXPECT_EQ(clicks, 0);
}

// Closing the open position on an open jumper moves the shunt to the left
// pins, as a layout that stores jsOpen and then AllowOpen false does;
// opening it again leaves the shunt where it is.
TEST_F(ThreeJumperTest, ClosingTheOpenPositionMovesAnOpenShuntLeft) {
  TThreeJumper j(nullptr);
  int clicks = 0;
  j.OnClick = [&](TObject*) { ++clicks; };
  j.SetJumperState(jsOpen);
  j.SetAllowOpen(false);
  EXPECT_EQ(j.JumperState(), jsLeft);
  j.SetAllowOpen(true);
  EXPECT_EQ(j.JumperState(), jsLeft);
  j.SetJumperState(jsRight);
  j.SetAllowOpen(false);
  EXPECT_EQ(j.JumperState(), jsRight);
  EXPECT_EQ(clicks, 0);
}

// Every setter asks for a paint only on a change, and the next paint shows it.
TEST_F(ThreeJumperTest, SettersRepaintOnlyOnAChange) {
  struct Probe {
    int x, y;
    TColor c;
  };
  struct Case {
    const char* name;
    std::function<void(TThreeJumper&)> set;
    bool repaint;
    std::vector<Probe> shows;  // checked after the paint
  } cases[] = {
      {"same base colour", [](TThreeJumper& j) { j.SetBaseColor(clGray); }, false, {}},
      {"base colour", [](TThreeJumper& j) { j.SetBaseColor(clTeal); }, true, {{2, 9, clTeal}}},
      {"same pin colour", [](TThreeJumper& j) { j.SetPinColor(clYellow); }, false, {}},
      {"pin colour", [](TThreeJumper& j) { j.SetPinColor(clLime); }, true, {{21, 9, clLime}}},
      {"same shunt colour", [](TThreeJumper& j) { j.SetJumperColor(clMaroon); }, false, {}},
      {"shunt colour", [](TThreeJumper& j) {
         j.SetJumperState(jsLeft);
         j.SetJumperColor(clNavy);
       }, true, {{3, 9, clNavy}, {0, 9, clBlack}}},
      {"same border", [](TThreeJumper& j) { j.SetBorderStyle(bsSingle); }, false, {}},
      // Without a border the outline takes the base colour; the shunt keeps its own.
      {"no border", [](TThreeJumper& j) {
         j.SetJumperState(jsRight);
         j.SetBorderStyle(bsNone);
       }, true, {{1, 9, clGray}, {10, 1, clGray}, {42, 9, clBlack}}},
      {"same orientation", [](TThreeJumper& j) { j.SetOrientation(otUp); }, false, {}},
      {"half a turn", [](TThreeJumper& j) {
         j.SetJumperState(jsLeft);
         j.SetOrientation(otDown);
       }, true, {{39, 9, clMaroon}, {3, 9, clGray}}},
      {"same AllowOpen", [](TThreeJumper& j) { j.SetAllowOpen(true); }, false, {}},
      {"AllowOpen off", [](TThreeJumper& j) { j.SetAllowOpen(false); }, true, {{3, 9, clMaroon}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* j = AddJumper<TCountingJumper>(10, 10, 43, 18);
    ShowAll();
    j->Paints = 0;
    c.set(*j);
    EXPECT_FALSE(j->SwapPending());
    Settle();
    EXPECT_EQ(j->Paints > 0, c.repaint);
    const Shot s = ShotOf(j);
    for (const Probe& p : c.shows) EXPECT_EQ(s.At(p.x, p.y), p.c) << "at " << p.x << ", " << p.y;
    delete j;
  }
}

// The background is the option panel's colour only when the parent's class
// is the option panel itself; any other parent gives the button face.
TEST_F(ThreeJumperTest, BackgroundComesFromAnOptionPanelParentOnly) {
  auto* plain = new TPanel(Form);
  plain->SetParent(Panel);
  plain->SetBounds(100, 100, 80, 40);
  plain->SetColor(kPanelColor);
  auto* derived = new TDerivedRadioPanel(Form);
  derived->SetParent(Panel);
  derived->SetBounds(200, 100, 80, 40);
  derived->SetColor(kPanelColor);
  derived->SetVisible(true);
  const TColor face = ColorToRGB(clBtnFace);
  ASSERT_NE(face, kPanelColor);
  struct Case {
    const char* parent;
    TWinControl* host;
    TColor background;
  } cases[] = {
      {"TRadioPanel", Panel, kPanelColor},
      {"TPanel", plain, face},
      {"descendant of TRadioPanel", derived, face},
  };
  std::vector<TThreeJumper*> jumpers;
  for (const Case& c : cases) jumpers.push_back(AddJumper(5, 5, 43, 18, c.host));
  ShowAll();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].parent);
    const Shot s = ShotOf(jumpers[i]);
    for (TPoint p : {TPoint{0, 0}, TPoint{1, 1}, TPoint{21, 0}, TPoint{42, 17}})
      EXPECT_EQ(s.At(p.X, p.Y), cases[i].background) << "at " << p.X << ", " << p.Y;
  }
}

TEST_F(ThreeJumperTest, ItsKeyboardStatesComeFromTheWindowThatHoldsTheKeyboardForIt) {
  auto* holder = new TKeyHolderPanel(Form);
  holder->SetParent(Form);
  holder->SetBounds(0, 445, 200, 30);
  auto* plain = new TPanel(Form);
  plain->SetParent(Panel);
  plain->SetBounds(300, 100, 80, 40);
  TThreeJumper* first = AddJumper(5, 5, 43, 18);
  TThreeJumper* second = AddJumper(60, 5, 43, 18);
  TThreeJumper* onPlain = AddJumper(5, 5, 43, 18, plain);
  TThreeJumper* held = AddJumper(5, 5, 43, 18, holder);
  TThreeJumper* notHeld = AddJumper(60, 5, 43, 18, holder);
  holder->Held = held;
  Panel->TabStop = true;
  holder->TabStop = true;
  ShowAll();
  auto states = [](const TThreeJumper* j) {
    const std::uint32_t s = Accessible::Describe({const_cast<TThreeJumper*>(j), 0}).States;
    return std::string((s & acc::Focusable) ? "focusable" : "-") + ((s & acc::Focused) ? " focused" : "");
  };
  // The option panel holds it for its first drawing only.
  EXPECT_TRUE(Panel->HoldsKeyboardFor(first));
  EXPECT_FALSE(Panel->HoldsKeyboardFor(second));
  Panel->SetFocus();
  EXPECT_EQ(states(first), "focusable focused");
  EXPECT_EQ(states(second), "-");
  EXPECT_EQ(states(onPlain), "-");
  EXPECT_EQ(states(held), "focusable");
  holder->SetFocus();
  EXPECT_EQ(states(first), "focusable");
  EXPECT_EQ(states(held), "focusable focused");
  EXPECT_EQ(states(notHeld), "-");
}

}  // namespace
