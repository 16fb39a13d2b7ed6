// The status bar: docked at the bottom or placed by bounds and anchors, its
// panels painted left to right with their texts, the simple text instead of
// them, and the size grip only while the form can be sized.

#include "gui/widgets/status_bar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/layout/layout_loader.h"
#include "gui_fixture.h"

namespace {

class StatusBarTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    form = new TForm(App.get());
    App->RegisterCreatedForm(form);
    // A 320 x 200 form with a white ground, registered with the application but not shown: each
    // test shows it itself, after it has built what it checks.
    form->SetBounds(100, 100, 320, 200);
    form->SetColor(clWhite);
  }
  TStatusBar* MakeBar() {
    auto* bar = new TStatusBar(form);
    bar->SetParent(form);
    return bar;
  }
  // Reads the form's window at the control's Left and Top, so x and y are only right for controls
  // whose parent is the form itself, as every bar made here is.
  TColor Pixel(const TControl* c, int x, int y) const {
    return WindowOf(form)->Pixel(c->Left() + x, c->Top() + y);
  }
  // The columns of r (client coordinates of c) that hold dark text pixels.
  std::pair<int, int> InkColumns(const TControl* c, const TRect& r) const {
    // Columns are scanned left to right, and each stops at its first pixel whose green channel is
    // below 0x80; with no such pixel in r, both ends stay -1.
    int first = -1, last = -1;
    for (int x = r.Left; x < r.Right; ++x) {
      for (int y = r.Top; y < r.Bottom; ++y) {
        if (GetGValue(Pixel(c, x, y)) < 0x80) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    }
    return {first, last};
  }

  TForm* form = nullptr;
};

TEST_F(StatusBarTest, DocksAtTheBottomOrStaysWhereItIsPlaced) {
  TStatusBar* bar = MakeBar();
  // The defaults a bar has before any property is set: 19 pixels tall, docked at the bottom, on
  // clBtnFace.
  EXPECT_EQ(bar->Height(), 19);
  EXPECT_EQ(bar->Align(), alBottom);
  EXPECT_EQ(bar->Color(), clBtnFace);
  // Docked or anchored, the bar spans the client area's width along its bottom.
  struct Step {
    const char* What;
    std::function<void()> Do;
  };
  const Step steps[] = {
      {"docked when it arrives", [] {}},
      {"follows a taller, narrower form", [&] { form->SetBounds(100, 100, 280, 260); }},
      {"docking off: placed by bounds and anchors",
       [&] {
         bar->SetAlign(alNone);
         // The same rectangle that docking gave it, so the next step shows only whether the
         // anchors keep the bar there when the form is sized.
         bar->SetBounds(0, form->ClientHeight() - 19, form->ClientWidth(), 19);
         bar->SetAnchors(akLeft | akRight | akBottom);
       }},
      {"anchored to a wider, shorter form", [&] { form->SetBounds(100, 100, 360, 180); }},
  };
  for (const Step& s : steps) {
    s.Do();
    EXPECT_EQ(bar->BoundsRect(), Bounds(0, form->ClientHeight() - 19, form->ClientWidth(), 19)) << s.What;
  }
  // Docking is still off, so the last step's match came from the anchors alone.
  EXPECT_EQ(bar->Align(), alNone);
}

TEST_F(StatusBarTest, PaintsPanelsLeftToRightWithTheirTexts) {
  TStatusBar* bar = MakeBar();
  bar->SetSizeGrip(false);
  TStatusPanel* left = bar->Panels().Add();
  left->SetText("Port");
  left->SetWidth(80);
  TStatusPanel* flat = bar->Panels().Add();
  flat->SetBevel(pbNone);
  flat->SetText("In");
  flat->SetWidth(60);
  flat->SetAlignment(taRightJustify);
  TStatusPanel* last = bar->Panels().Add();
  last->SetText("Ready");
  form->Show();
  Settle();

  // Each panel is followed by a 2-pixel gap: panel 0 spans 0 to 80, panel 1 starts at 82 and is 60
  // wide up to 142, and panel 2 starts at 144. With the grip off, the last panel runs to the bar's
  // full width.
  EXPECT_EQ(bar->PanelRect(0), Rect(0, 2, 80, 19));
  EXPECT_EQ(bar->PanelRect(1), Rect(82, 2, 142, 19));
  EXPECT_EQ(bar->PanelRect(2), Rect(144, 2, bar->Width(), 19)) << "the last panel runs to the end";

  struct Probe {
    const char* What;
    int Panel;
    TColor TopLeft;
    bool RightAligned;
  };
  // The top-left pixel shows the bevel (clBtnShadow when lowered, clBtnFace with none); the ink
  // must lie in the right half for right-aligned text and in the left half otherwise.
  const Probe probes[] = {
      {"lowered", 0, clBtnShadow, false},
      {"no bevel", 1, clBtnFace, true},
      {"lowered, last", 2, clBtnShadow, false},
  };
  for (const Probe& p : probes) {
    TRect r = bar->PanelRect(p.Panel);
    EXPECT_EQ(Pixel(bar, r.Left, r.Top), ColorToRGB(p.TopLeft)) << p.What;
    auto [first, lastInk] = InkColumns(bar, r);
    // A panel with no ink gives -1 for both columns, and the half checks below would mean nothing,
    // so the test stops here.
    ASSERT_GE(first, 0) << p.What << ": its text is drawn";
    if (p.RightAligned) EXPECT_GT(first, r.Left + r.Width() / 2) << p.What;
    else EXPECT_LT(lastInk, r.Left + r.Width() / 2) << p.What;
  }

  // Simple mode shows one text and none of the panels.
  bar->SetSimpleText("Writing the settings");
  bar->SetSimplePanel(true);
  Settle();
  // The pixel where panel 0's lowered bevel showed clBtnShadow before.
  EXPECT_EQ(Pixel(bar, 0, 2), ColorToRGB(clBtnFace)) << "no panel bevel";
  auto [first, lastInk] = InkColumns(bar, Rect(0, 2, bar->Width(), 19));
  EXPECT_LT(first, 10);
  // Panel 0 is only 80 wide, so ink past column 90 means the text is not cut at a panel's end.
  EXPECT_GT(lastInk, 90) << "one text across the panels' places";

  // Changing a panel repaints it.
  bar->SetSimplePanel(false);
  // Leaving simple mode brings the panels back; emptying panel 1 must then leave no ink in its
  // rectangle.
  flat->SetText("");
  Settle();
  EXPECT_EQ(InkColumns(bar, bar->PanelRect(1)).first, -1);
}

TEST_F(StatusBarTest, ShowsTheSizeGripOnlyWhileTheFormCanBeSized) {
  TStatusBar* bar = MakeBar();
  bar->Panels().Add()->SetWidth(400);
  struct Case {
    TFormBorderStyle Border;
    TWindowState State;
    bool SizeGrip;
    bool Want;
  };
  // Only a sizeable border in the normal state with SizeGrip on shows the grip; maximised, fixed
  // in size or with the grip turned off, it stays hidden.
  const Case cases[] = {
      {bsSizeable, wsNormal, true, true},     {bsSizeToolWin, wsNormal, true, true},
      {bsSingle, wsNormal, true, false},      {bsDialog, wsNormal, true, false},
      {bsSizeable, wsMaximized, true, false}, {bsSizeable, wsNormal, false, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    form->SetBorderStyle(c.Border);
    form->SetWindowState(c.State);
    bar->SetSizeGrip(c.SizeGrip);
    form->Show();
    // The bar is repainted in this case's state before its pixels are read.
    form->Invalidate();
    Settle();
    EXPECT_EQ(bar->ShowsSizeGrip(), c.Want) << "case " << i;
    int w = bar->Width(), h = bar->Height();
    // One of the grip's dark ridges crosses the bottom row two pixels from the corner.
    EXPECT_EQ(Pixel(bar, w - 2, h - 1) == ColorToRGB(clBtnShadow), c.Want) << "case " << i;
    // The one panel asks for 400 pixels, more than the bar is wide, yet as the last panel it ends
    // at the bar's edge, or 16 pixels short of it when the grip is shown.
    EXPECT_EQ(bar->PanelRect(0).Right, c.Want ? w - 16 : w) << "the last panel stops at the grip, case " << i;
    // Each case starts again from a hidden 320 x 200 form in the normal state.
    form->Hide();
    form->SetWindowState(wsNormal);
    form->SetBounds(100, 100, 320, 200);
    Settle();
    ++i;
  }
}

TEST_F(StatusBarTest, DraggingTheGripSizesTheForm) {
  TStatusBar* bar = MakeBar();
  form->Show();
  Settle();
  // Five pixels in from the bar's bottom-right corner, inside the grip.
  TPoint grip = ScreenOf(bar, bar->Width() - 5, bar->Height() - 5);
  MoveTo(grip.X, grip.Y);
  Desk->PressButton();
  Settle();
  MoveTo(grip.X + 30, grip.Y + 20);
  Desk->ReleaseButton();
  Settle();
  // Dragged by (30, 20): the form grows from 320 x 200 to 350 x 220.
  EXPECT_EQ(form->Width(), 350);
  EXPECT_EQ(form->Height(), 220);
  EXPECT_EQ(bar->Top(), form->ClientHeight() - 19) << "the bar stays docked";
}

TEST_F(StatusBarTest, ALayoutSetsTheBarsProperties) {
  // The reader creates TStatusBar by its class name, which must be registered before the layout is
  // loaded.
  RegisterGuiClasses();
  TLayoutReader(form).Load(R"(Main: TForm
Status: TStatusBar in Main
  SimplePanel = True
  SimpleText = "Ready"
  SizeGrip = False
)");
  // Null, and the test stops, if no component named "Status" exists or it is not a status bar.
  auto* bar = dynamic_cast<TStatusBar*>(form->FindComponent("Status"));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->ClassName(), "TStatusBar");
  EXPECT_TRUE(bar->SimplePanel());
  EXPECT_EQ(bar->SimpleText(), "Ready");
  EXPECT_FALSE(bar->SizeGrip());
}

}  // namespace
