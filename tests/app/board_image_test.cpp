// The board photograph control: centring at paint time on the parent's outer
// size, the design position recorded once, the drawing rectangle, the
// reaction to picture changes and the start-tour message.

#include <gtest/gtest.h>

#include "app/setup_ctrls/board_highlight.h"
#include "app/setup_ctrls/board_image.h"
#include "gui/graphics/bitmap.h"
#include "gui/graphics/canvas.h"
#include "gui/controls/custom_panel.h"
#include "gui/graphics/icon.h"
#include "gui/gui_fixture.h"

namespace {

class BoardImageTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Form = new TForm(App.get());
    Form->SetBounds(0, 0, 900, 700);
    Host = new TPanel(Form);
    Host->SetParent(Form);
    Host->SetBounds(0, 0, 800, 600);
    Board = new TBoardImage(Form);
    Board->SetParent(Host);
  }
  // A plain bitmap picture of the given size.
  static void LoadBitmap(TPicture& p, int w, int h) {
    TBitmap b(w, h);
    p.SetGraphic(&b);
  }
  TForm* Form = nullptr;
  TPanel* Host = nullptr;
  TBoardImage* Board = nullptr;
};

TEST_F(BoardImageTest, ConstructedWithItsDefaults) {
  EXPECT_EQ(Board->Width(), 105);
  EXPECT_EQ(Board->Height(), 105);
  EXPECT_TRUE(Board->AutoSize());
  EXPECT_TRUE(Board->Scale());
  EXPECT_TRUE(Board->CenterOnForm());
  EXPECT_FALSE(Board->Center());
  EXPECT_FALSE(Board->Stretch());
  EXPECT_FALSE(Board->Transparent());
  EXPECT_EQ(Board->Menu(), nullptr);
  EXPECT_EQ(Board->First(), nullptr);
  EXPECT_DOUBLE_EQ(Board->FAspect, 1.0);
  EXPECT_FALSE(Board->FDesignRecorded);
  EXPECT_EQ(Board->ClassName(), "TBoardImage");
}

TEST_F(BoardImageTest, CentresOnParentAtPaintTruncatingTowardZero) {
  struct Case {
    int parentWidth, width, expectedLeft;
  } cases[] = {
      {1031, 600, 215},  // the worked example
      {600, 600, 0},
      {597, 600, -1},  // difference -3
      {599, 600, 0},   // difference -1 truncates to 0, not -1
      {598, 600, -1},
  };
  Board->SetAutoSize(false);
  Form->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parentWidth);
    Host->SetBounds(0, 0, c.parentWidth, 500);
    Board->SetBounds(10, 10, c.width, 100);
    Settle();
    EXPECT_EQ(Board->Left(), c.expectedLeft);
    EXPECT_EQ(Board->Top(), (500 - 100) / 2);
  }
}

TEST_F(BoardImageTest, RecordsDesignPositionOnceBeforeCentring) {
  Board->SetAutoSize(false);
  Board->SetBounds(142, 2, 600, 500);
  EXPECT_EQ(Board->FDesignLeft, 0);
  EXPECT_EQ(Board->FDesignTop, 0);
  Form->Show();
  Settle();
  EXPECT_TRUE(Board->FDesignRecorded);
  EXPECT_EQ(Board->FDesignLeft, 142);
  EXPECT_EQ(Board->FDesignTop, 2);
  EXPECT_EQ(Board->Left(), 100);  // (800 - 600) / 2
  EXPECT_EQ(Board->Top(), 50);

  // A resize moves the control at its next paint, not before, and never
  // changes the recorded position.
  Host->SetBounds(0, 0, 700, 600);
  EXPECT_EQ(Board->Left(), 100);
  Settle();
  EXPECT_EQ(Board->Left(), 50);
  EXPECT_EQ(Board->FDesignLeft, 142);
  EXPECT_EQ(Board->FDesignTop, 2);
}

TEST_F(BoardImageTest, WithoutCenterOnFormStaysPut) {
  Board->SetAutoSize(false);
  Board->SetCenterOnForm(false);
  Board->SetBounds(7, 9, 100, 100);
  Form->Show();
  Settle();
  EXPECT_EQ(Board->Left(), 7);
  EXPECT_EQ(Board->Top(), 9);
}

TEST_F(BoardImageTest, PictureRectForEachMode) {
  Board->SetAutoSize(false);
  Board->SetBounds(0, 0, 100, 80);
  LoadBitmap(Board->Picture(), 140, 40);
  struct Case {
    bool stretch, center;
    TRect expected;
  } cases[] = {
      {false, false, Bounds(0, 0, 140, 40)},
      {false, true, Bounds(-20, 20, 140, 40)},  // larger than the control: cut evenly
      {true, false, Bounds(0, 0, 100, 80)},
      {true, true, Bounds(0, 0, 100, 80)},  // Stretch wins over Center
  };
  for (const Case& c : cases) {
    Board->SetStretch(c.stretch);
    Board->SetCenter(c.center);
    EXPECT_EQ(Board->PictureRect(), c.expected) << c.stretch << c.center;
  }
}

TEST_F(BoardImageTest, PictureChangesSetAspectSizeAndOpaqueMark) {
  LoadBitmap(Board->Picture(), 200, 50);
  EXPECT_DOUBLE_EQ(Board->FAspect, 0.25);
  // AutoSize: the picture's natural size, at the current place.
  EXPECT_EQ(Board->Width(), 200);
  EXPECT_EQ(Board->Height(), 50);
  EXPECT_TRUE(Board->ControlStyle() & csOpaque);

  // Smaller than the control and not stretched: the background shows.
  Board->SetAutoSize(false);
  Board->SetBounds(0, 0, 300, 300);
  Board->SetCenter(true);
  EXPECT_FALSE(Board->ControlStyle() & csOpaque);
  Board->SetStretch(true);
  EXPECT_TRUE(Board->ControlStyle() & csOpaque);

  // An empty picture clears the mark and keeps the last aspect.
  Board->Picture().Clear();
  EXPECT_FALSE(Board->ControlStyle() & csOpaque);
  EXPECT_DOUBLE_EQ(Board->FAspect, 0.25);
}

TEST_F(BoardImageTest, EmptyPictureNeverLoadedKeepsAspectOneAndProposesZeroSize) {
  Board->Picture().Clear();
  EXPECT_DOUBLE_EQ(Board->FAspect, 1.0);
  int w = 50, h = 60;
  EXPECT_TRUE(Board->CanAutoSize(w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  Board->SetAlign(alTop);
  w = 50;
  h = 60;
  Board->CanAutoSize(w, h);
  EXPECT_EQ(w, 50);  // aligned to the top: the width is not the picture's
  EXPECT_EQ(h, 0);
}

TEST_F(BoardImageTest, TransparentIsNotPassedToIcons) {
  TIcon icon;
  // A 1 x 1 icon, 32 bits, built in memory.
  const std::uint8_t ico[] = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0,
                              40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0};
  icon.LoadFromBytes(ico);
  Board->Picture().SetGraphic(&icon);
  bool before = Board->Picture().Graphic()->Transparent();
  Board->SetTransparent(!before);
  EXPECT_EQ(Board->Picture().Graphic()->Transparent(), before);

  LoadBitmap(Board->Picture(), 4, 4);
  Board->SetTransparent(false);
  Board->SetTransparent(true);
  EXPECT_TRUE(Board->Picture().Graphic()->Transparent());
}

TEST_F(BoardImageTest, DrawsThePictureStretchedIntoItsRect) {
  TBitmap b(2, 1);
  b.Canvas().SetPixels(0, 0, clRed);
  b.Canvas().SetPixels(1, 0, clBlue);
  Board->SetAutoSize(false);
  Board->SetCenterOnForm(false);
  Board->SetBounds(10, 10, 40, 20);
  Board->Picture().SetGraphic(&b);
  Board->SetStretch(true);
  Form->Show();
  Settle();
  auto* w = WindowOf(Form);
  ASSERT_NE(w, nullptr);
  TPoint o = Board->ClientToScreen({0, 0});
  TRect c = w->ClientBounds();
  EXPECT_EQ(w->Pixel(o.X - c.Left + 2, o.Y - c.Top + 10), clRed);
  EXPECT_EQ(w->Pixel(o.X - c.Left + 37, o.Y - c.Top + 10), clBlue);
}

// Records the messages and clicks a tour start hands to the first highlight.
class TRecorder : public TBoardHighlight {
 public:
  using TBoardHighlight::TBoardHighlight;
  std::vector<std::string> Log;
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_MOUSEENTER) Log.push_back("enter " + std::to_string(m.WParam));
    if (m.Msg == CM_MOUSELEAVE) Log.push_back("leave " + std::to_string(m.WParam));
    TBoardHighlight::WndProc(m);
  }
  void Click() override { Log.push_back("click"); }
};

TEST_F(BoardImageTest, StartTourMessage) {
  // Unassigned First: nothing happens.
  EXPECT_EQ(Board->Perform(StartTourMessage, 0, 0), 0);

  auto* first = new TRecorder(Form);
  first->SetParent(Board);
  Board->SetFirst(first);
  Board->Perform(StartTourMessage, 0, 0);
  // The highlight's own walks over its linked highlights (itself included)
  // hand it a propagated copy of each notification, which it ignores.
  EXPECT_EQ(first->Log, (std::vector<std::string>{"enter 0", "enter 1", "click", "leave 0", "leave 1"}));

  // Freeing the first highlight clears the reference.
  delete first;
  EXPECT_EQ(Board->First(), nullptr);
  Board->Perform(StartTourMessage, 0, 0);
}

}  // namespace
