// The option panel: its construction defaults, the copy of its text, and the
// anchors it takes once a popup has taken it over.

#include <gtest/gtest.h>

#include "app/setup_ctrls/radio_panel.h"
#include "gui/gui_fixture.h"

namespace {

using RadioPanelTest = GuiTest;

// A panel built with no owner: its anchors start at akLeft and akTop both as requested and as
// applied, and it begins hidden with no lines.
TEST_F(RadioPanelTest, DefaultsWithoutAnyLayoutValues) {
  TRadioPanel p(nullptr);
  EXPECT_EQ(p.Width(), 194);
  EXPECT_EQ(p.Height(), 100);
  EXPECT_FALSE(p.Visible());
  EXPECT_EQ(p.BevelOuter(), bvNone);
  EXPECT_EQ(p.BevelInner(), bvNone);
  EXPECT_EQ(p.Lines().Count(), 0);
  EXPECT_EQ(p.MemoHeight(), 58);
  EXPECT_EQ(p.FinalAnchors(), akLeft | akTop);
  EXPECT_EQ(p.Anchors(), akLeft | akTop);
  EXPECT_FALSE(p.RadioEnabled());
  EXPECT_FALSE(p.FPlaced);
  EXPECT_FALSE(p.FDesignHidden);
  EXPECT_EQ(p.Color(), clBtnFace);
  EXPECT_EQ(p.ClassName(), "TRadioPanel");
}

TEST_F(RadioPanelTest, CaptionDoesNotFollowTheName) {
  TRadioPanel p(nullptr);
  // Giving the panel a name leaves its caption empty.
  p.SetName("PowerPanel");
  EXPECT_EQ(p.Caption(), "");
}

TEST_F(RadioPanelTest, LinesAreCopied) {
  TRadioPanel p(nullptr);
  TStringList source;
  source.Add("first");
  p.SetLines(source);
  // Changing and clearing the source after SetLines leaves the panel's one line, so the panel
  // holds its own copy.
  source.Add("second");
  source.Clear();
  ASSERT_EQ(p.Lines().Count(), 1);
  EXPECT_EQ(p.Lines().Strings(0), "first");
}

TEST_F(RadioPanelTest, FinalAnchorsWaitForThePopup) {
  TRadioPanel p(nullptr);
  // Before placement the requested anchors are only stored, and the applied ones stay at akLeft
  // and akTop.
  p.SetFinalAnchors(akLeft | akTop | akRight | akBottom);
  EXPECT_EQ(p.Anchors(), akLeft | akTop);
  EXPECT_EQ(p.FinalAnchors(), akLeft | akTop | akRight | akBottom);
  // Setting FPlaced by hand marks the panel as placed, so SetFinalAnchors now applies at once.
  p.FPlaced = true;
  p.SetFinalAnchors(akRight | akBottom);
  EXPECT_EQ(p.Anchors(), akRight | akBottom);
}

TEST_F(RadioPanelTest, StoredOnlyPropertiesChangeNothing) {
  TRadioPanel p(nullptr);
  int fired = 0;
  // Counts calls, so that toggling the stored flag can be shown to fire nothing.
  p.OnRadioChange = [&](TObject*) { ++fired; };
  p.SetRadioEnabled(true);
  EXPECT_TRUE(p.RadioEnabled());
  p.SetRadioEnabled(false);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(p.Visible());
}

}  // namespace
