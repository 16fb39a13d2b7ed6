// The photograph drawn twice as large (assets/board@2x.jpg, for screens that
// show the board above 1.25 times its size) is the same card: under each
// circle's rectangle, doubled, it shows what the photograph at its own size
// shows under the rectangle itself.

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "app_fixture.h"
#include "app/setup_ctrls/board_image.h"
#include "gui/graphics/jpeg_image.h"
#include "gui/core/resources.h"

namespace {

struct TPhoto {
  int W = 0, H = 0;
  std::vector<std::uint32_t> Px;  // 0x00RRGGBB, top row first
  int Channel(int x, int y, int k) const { return static_cast<int>((Px[static_cast<size_t>(y * W + x)] >> (8 * k)) & 0xFF); }
};

TPhoto Decode(std::span<const std::uint8_t> bytes) {
  TJPEGImage jpeg;
  jpeg.LoadFromBytes(bytes);
  TPhoto p;
  p.W = jpeg.Width();
  p.H = jpeg.Height();
  cairo_surface_t* s = jpeg.Surface();
  cairo_surface_flush(s);
  const int stride = cairo_image_surface_get_stride(s);
  const auto* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < p.H; ++y)
    for (int x = 0; x < p.W; ++x)
      p.Px.push_back(*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF);
  return p;
}

// Mean absolute difference, per channel value, between the 1x picture's
// rectangle (moved by dx, dy) and the 2x picture's doubled rectangle reduced
// by 2 x 2 averaging.
double Difference(const TPhoto& one, const TPhoto& two, const TRect& r, int dx = 0, int dy = 0) {
  double sum = 0;
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const int ox = x + dx, oy = y + dy;
      if (ox < 0 || oy < 0 || ox >= one.W || oy >= one.H) continue;
      for (int k = 0; k < 3; ++k) {
        const int avg = (two.Channel(2 * x, 2 * y, k) + two.Channel(2 * x + 1, 2 * y, k) +
                         two.Channel(2 * x, 2 * y + 1, k) + two.Channel(2 * x + 1, 2 * y + 1, k) + 2) / 4;
        sum += std::abs(avg - one.Channel(ox, oy, k));
        ++n;
      }
    }
  return n ? sum / n : 1e9;
}

class BoardPhotoTest : public MainWindowTest {};

TEST_F(BoardPhotoTest, TheDoubledPhotographShowsEachCirclesFeatureUnderItsDoubledRectangle) {
  std::ifstream in(SETTINGS_ASSETS_DIR "/board@2x.jpg", std::ios::binary);
  ASSERT_TRUE(in) << "assets/board@2x.jpg";
  const std::vector<std::uint8_t> bytes2x{std::istreambuf_iterator<char>(in), {}};
  const TPhoto one = Decode(FindResource("board.jpg"));
  const TPhoto two = Decode(bytes2x);
  ASSERT_EQ(one.W, 600);
  ASSERT_EQ(one.H, 500);
  EXPECT_EQ(two.W, 2 * one.W);
  EXPECT_EQ(two.H, 2 * one.H);
  // A progressive file (its frame header SOF2) without chroma subsampling
  // (every component sampled 1 x 1), like the photograph at its own size.
  const std::uint8_t sof2[] = {0xFF, 0xC2};
  auto frame = std::search(bytes2x.begin(), bytes2x.end(), std::begin(sof2), std::end(sof2));
  ASSERT_GE(std::distance(frame, bytes2x.end()), 10 + 3 * 3);
  const int components = frame[9];
  EXPECT_EQ(components, 3);
  for (int c = 0; c < components; ++c) EXPECT_EQ(frame[10 + 3 * c + 1], 0x11) << "component " << c;

  App->CreateForm(MainForm);
  int circles = 0;
  for (int i = 0; i < MainForm->BoardImage1->ControlCount(); ++i) {
    const TControl* c = MainForm->BoardImage1->Controls(i);
    if (c->ClassName() != "TBoardHighlight") continue;
    ++circles;
    const TRect r = c->BoundsRect();
    const double same = Difference(one, two, r);
    // What a feature four pixels away looks like, for scale.
    const double moved = std::min(Difference(one, two, r, 4, 0), Difference(one, two, r, 0, 4));
    EXPECT_LT(same, 4.0) << c->Name();
    EXPECT_GT(moved, 2 * same) << c->Name();
  }
  EXPECT_EQ(circles, 7);
}

}  // namespace
