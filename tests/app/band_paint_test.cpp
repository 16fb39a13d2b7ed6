// A desktop whose windows keep no pixels of their own lends memory for a band
// of rows at a time, and the program's windows are painted band by band: the
// photograph, its circles, the header, the menu bar and the popups show the
// very pixels they show when painted whole, in every band that cuts through
// them. Where the screen's scale is not 1 the windows keep their whole frame
// instead, and show the same as ever.

#include <map>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace {

struct BandCase {
  int ppi;
  int rows;
};

class BandPaintTest : public MainWindowTest, public ::testing::WithParamInterface<BandCase> {
 protected:
  // Every shown window's pixels, by title, after the pointer has rested on
  // the USB connector and a jumper's circle has been clicked.
  std::map<std::string, std::vector<TColor>> Scenario(int rows) {
    Desk->SetScreenSize(2560, 1600);
    Desk->SetPixelsPerInch(GetParam().ppi);
    Desk->PaintInBands(rows);
    Start();
    MoveOnto(MainForm->USBHighlight);
    ClickOn(MainForm->PullHighlight);
    // Only where nothing is scaled are windows painted in bands; elsewhere
    // they keep their whole frame (a scaled picture's pixels follow the
    // rectangle painted).
    PaintedInBands = MainForm->Buffer() == nullptr;
    std::map<std::string, std::vector<TColor>> shown;
    for (auto* w : Desk->Windows()) {
      if (!w->IsShown()) continue;
      std::vector<TColor> px;
      const TRect r = w->ClientBounds();
      for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) px.push_back(w->Pixel(x, y));
      shown[w->Title()] = std::move(px);
    }
    return shown;
  }
  bool PaintedInBands = false;
};

INSTANTIATE_TEST_SUITE_P(Screens, BandPaintTest,
                         ::testing::Values(BandCase{96, 37}, BandCase{144, 64}, BandCase{192, 101}, BandCase{96, 1}),
                         [](const ::testing::TestParamInfo<BandCase>& i) {
                           return std::to_string(i.param.ppi) + "dpi_" + std::to_string(i.param.rows) + "rows";
                         });

TEST_P(BandPaintTest, WindowsPaintedInBandsShowWhatWindowsPaintedWholeShow) {
  const auto whole = Scenario(0);
  // A second program on the same desktop, painted in bands.
  TearDown();
  SetUp();
  const auto banded = Scenario(GetParam().rows);
  Desk->PaintInBands(0);
  EXPECT_EQ(PaintedInBands, GetParam().ppi == 96);
  ASSERT_GE(whole.size(), 2u) << "the main window and the jumper's popup";
  ASSERT_EQ(whole.size(), banded.size());
  for (const auto& [title, pixels] : whole) {
    auto it = banded.find(title);
    ASSERT_NE(it, banded.end()) << title;
    std::size_t diff = 0, first = pixels.size();
    for (std::size_t i = 0; i < pixels.size() && i < it->second.size(); ++i)
      if (pixels[i] != it->second[i]) {
        ++diff;
        if (first == pixels.size()) first = i;
      }
    EXPECT_TRUE(it->second == pixels) << "\"" << title << "\" differs: " << diff << " pixels, the first at " << first
                                      << " of " << pixels.size() << " (" << it->second.size() << ")";
  }
}

}  // namespace
