// The photographs the program carries. The one drawn twice as large
// (assets/board@2x.jpg, for screens that show the board above 1.25 times its
// size) is the same card: under each circle's rectangle, doubled, it shows
// what the photograph at its own size shows under the rectangle itself. And
// each photograph built into the program is its progressive original in
// baseline order: one scan, and pixel for pixel the same picture.

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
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

std::vector<std::uint8_t> Asset(const char* name) {
  std::ifstream in(std::string(SETTINGS_ASSETS_DIR "/") + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The frame marker (0xC0 baseline, 0xC2 progressive, ...) of a JPEG file and
// how many scans it has, read by walking its markers.
struct TJpegLayout {
  int Frame = 0;
  int Scans = 0;
};

TJpegLayout LayoutOf(std::span<const std::uint8_t> b) {
  TJpegLayout out;
  std::size_t i = 2;
  while (i + 4 <= b.size() && b[i] == 0xFF) {
    const int marker = b[i + 1];
    if (marker == 0xD9) break;
    const std::size_t length = static_cast<std::size_t>(b[i + 2]) << 8 | b[i + 3];
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) out.Frame = marker;
    i += 2 + length;
    if (marker != 0xDA) continue;
    ++out.Scans;
    // The scan's data runs to the next marker that is neither a stuffed zero
    // nor a restart.
    while (i + 1 < b.size() && !(b[i] == 0xFF && b[i + 1] != 0 && (b[i + 1] < 0xD0 || b[i + 1] > 0xD7))) ++i;
  }
  return out;
}

class BoardPhotoTest : public MainWindowTest {};

TEST_F(BoardPhotoTest, EachBuiltInPhotographIsItsProgressiveOriginalInBaselineOrder) {
  for (const char* name : {"board.jpg", "board@2x.jpg"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> original = Asset(name);
    const std::span<const std::uint8_t> built = FindResource(name);
    ASSERT_FALSE(original.empty());
    ASSERT_FALSE(built.empty());
    const TJpegLayout before = LayoutOf(original), after = LayoutOf(built);
    EXPECT_EQ(before.Frame, 0xC2) << "the original is progressive";
    EXPECT_GT(before.Scans, 1);
    EXPECT_EQ(after.Frame, 0xC0) << "the built-in one is baseline";
    EXPECT_EQ(after.Scans, 1);

    TJPEGImage a, b;
    a.LoadFromBytes(original);
    b.LoadFromBytes(built);
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    cairo_surface_t* sa = a.Surface();
    cairo_surface_t* sb = b.Surface();
    cairo_surface_flush(sa);
    cairo_surface_flush(sb);
    const int strideA = cairo_image_surface_get_stride(sa), strideB = cairo_image_surface_get_stride(sb);
    int rowsDiffering = 0;
    for (int y = 0; y < a.Height(); ++y) {
      rowsDiffering += std::memcmp(cairo_image_surface_get_data(sa) + static_cast<std::ptrdiff_t>(y) * strideA,
                                   cairo_image_surface_get_data(sb) + static_cast<std::ptrdiff_t>(y) * strideB,
                                   static_cast<std::size_t>(a.Width()) * 4) != 0;
    }
    EXPECT_EQ(rowsDiffering, 0);
  }
}

TEST_F(BoardPhotoTest, TheDoubledPhotographShowsEachCirclesFeatureUnderItsDoubledRectangle) {
  const std::vector<std::uint8_t> bytes2x = Asset("board@2x.jpg");
  ASSERT_FALSE(bytes2x.empty()) << "assets/board@2x.jpg";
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
