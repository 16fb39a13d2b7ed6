// Pixel checks of the graphics layer: canvas drawing rules, bitmaps and their
// rows, reading DIB, JPEG and icon files, pictures and text metrics.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "gui/graphics/bitmap.h"
#include "gui/graphics/canvas.h"
#include "gui/graphics/font.h"
#include "gui/graphics/icon.h"
#include "gui/graphics/jpeg_image.h"
#include "gui/graphics/picture.h"
#include "gui/core/types.h"
#include "jpeg_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bitmap as rows of characters: '#' where the pixel is ink, '.' elsewhere.
std::string Art(TBitmap& b, TColor ink) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    // Each pixel is read back through the canvas and compared with ink exactly, so a drawing
    // compares as a string and a mismatch prints as two grids in the gtest message.
    for (int x = 0; x < b.Width(); ++x) s += b.Canvas().Pixels(x, y) == ink ? '#' : '.';
    s += '\n';
  }
  return s;
}

// Bounding box of the pixels that are not background.
TRect InkBounds(TBitmap& b, TColor background) {
  // Starts inverted, with left and top at the far edges and right and bottom at zero, so the first
  // ink pixel sets all four sides; with no ink at all the box keeps Left past Right and Top past
  // Bottom.
  TRect r{b.Width(), b.Height(), 0, 0};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Canvas().Pixels(x, y) != background) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        // Right and Bottom are exclusive, one past the last ink pixel, so ink in columns 1 to 9
        // gives Left 1 and Right 10, the same convention as the TRect values the tests compare
        // against.
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r;
}

// Stores little-endian, the byte order of the DIB and icon header fields: 0x1234 at offset n puts
// 0x34 at n and 0x12 at n + 1. Nothing checks that the bytes fit in b.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}
// Same little-endian layout over four bytes, lowest byte first.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A device-independent bitmap file. rows are top-down, each the file's bytes
// for one row without padding; palette entries are 0x00BBGGRR.
struct DibSpec {
  // Pixel count per row; the stride MakeDib computes from it includes the padding.
  int width = 0;
  // Passed through to the header as a 32-bit value, negated when topDown is set.
  int height = 0;  // positive; topDown stores it negated
  // Written to the header unchanged and also used for the stride; the tests use 1, 4, 8, 24 and
  // 32.
  int bitCount = 24;
  // Written after the 40-byte info header, and its size also becomes the header's colours-used
  // count.
  std::vector<TColor> palette;
  // MakeDib copies rows[y].size() bytes into a zeroed, padded file row, so a short row leaves
  // zeros and a row longer than the stride would overrun.
  std::vector<Bytes> rows;
  // When set, the height is stored negated and rows go into the file in the given order instead of
  // reversed.
  bool topDown = false;
  // When false, the 14-byte 'BM' header is left out and the info header starts at offset 0.
  bool fileHeader = true;
};

Bytes MakeDib(const DibSpec& s) {
  // Bits per row rounded up to a multiple of 32, in bytes: 3 pixels at 8 bits is 24 bits, giving 4
  // bytes; 3 pixels at 24 bits is 72 bits, giving 12 bytes.
  const std::size_t stride = ((static_cast<std::size_t>(s.width) * s.bitCount + 31) / 32) * 4;
  const std::size_t head = s.fileHeader ? 14 : 0;
  // Offset of the pixel data: file header, 40-byte info header, then four bytes per palette entry,
  // e.g. 14 + 40 + 256 * 4 = 1078 for a full 8-bit palette.
  const std::size_t offBits = head + 40 + s.palette.size() * 4;
  // Zero-filled, so row padding and every header field not written below, such as compression,
  // stay zero.
  Bytes b(offBits + stride * s.height, 0);
  if (s.fileHeader) {
    b[0] = 'B';
    b[1] = 'M';
    // File size at offset 2 and pixel-data offset at 10; the malformed-file test edits these
    // offsets directly.
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, static_cast<std::uint32_t>(offBits));
  }
  Put32(b, head, 40);
  Put32(b, head + 4, static_cast<std::uint32_t>(s.width));
  // A negative height, carried as its two's-complement bit pattern, marks a top-down file.
  Put32(b, head + 8, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height));
  Put16(b, head + 12, 1);
  Put16(b, head + 14, static_cast<std::uint16_t>(s.bitCount));
  // Colours-used field; with the file header present it sits at offset 46, the field the palette
  // cases in the malformed-file test overwrite.
  Put32(b, head + 32, static_cast<std::uint32_t>(s.palette.size()));
  for (std::size_t i = 0; i < s.palette.size(); ++i) {
    // Entries are written blue, green, red, with the fourth byte left at zero.
    b[head + 40 + i * 4] = GetBValue(s.palette[i]);
    b[head + 40 + i * 4 + 1] = GetGValue(s.palette[i]);
    b[head + 40 + i * 4 + 2] = GetRValue(s.palette[i]);
  }
  for (int y = 0; y < s.height; ++y) {
    // A bottom-up file stores the last image row first: with height 2, image row 0 lands in file
    // row 1.
    const int fileRow = s.topDown ? y : s.height - 1 - y;
    std::memcpy(&b[offBits + stride * fileRow], s.rows[y].data(), s.rows[y].size());
  }
  return b;
}


// Compares channel by channel with a tolerance, since decoded JPEG colours come back slightly off;
// each failure prints both colours in hex.
void ExpectNear(TColor got, TColor want, int tolerance) {
  EXPECT_NEAR(GetRValue(got), GetRValue(want), tolerance) << std::hex << got << " vs " << want;
  EXPECT_NEAR(GetGValue(got), GetGValue(want), tolerance) << std::hex << got << " vs " << want;
  EXPECT_NEAR(GetBValue(got), GetBValue(want), tolerance) << std::hex << got << " vs " << want;
}

}  // namespace

// --- Shared helpers --------------------------------------------------------

TEST(TypesTest, RoundingAndScalingRules) {
  // Exact halves go to the even neighbour (2.5 to 2, 3.5 to 4, -0.5 to 0), while values just off
  // the half round normally (2.5001 to 3).
  struct {
    double v;
    int want;
  } rounds[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {-0.5, 0},
                {2.4999, 2}, {2.5001, 3}, {-1.2, -1}, {7.0, 7}};
  for (auto [v, want] : rounds) EXPECT_EQ(RoundHalfEven(v), want) << v;

  // Expected MulDiv results round halves away from zero: 1031 * 1 / 2 = 515.5 gives 516, -3 / 2
  // gives -2, 11 * 72 / 96 = 8.25 gives 8; 2000000000 * 3 overflows int, so the product needs a
  // wider intermediate; a zero divisor yields -1.
  struct {
    int a, b, c, want;
  } muls[] = {{1031, 1, 2, 516},  {-3, 1, 2, -2},  {3, 1, -2, -2},     {5, 3, 4, 4},
              {11, 72, 96, 8},    {8, 96, 72, 11}, {18, 96, 72, 24},   {7, 0, 3, 0},
              {2000000000, 3, 4, 1500000000},      {1, 1, 0, -1}};
  for (auto [a, b, c, want] : muls) EXPECT_EQ(MulDiv(a, b, c), want) << a << "*" << b << "/" << c;
}

TEST(TypesTest, SystemColoursAndRectangles) {
  // System colour constants resolve to fixed RGB values, while an ordinary RGB value passes
  // through unchanged.
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
  EXPECT_EQ(ColorToRGB(clHighlight), 0xD77800);
  EXPECT_EQ(ColorToRGB(clInfoBk), 0xE1FFFF);
  EXPECT_EQ(ColorToRGB(0x123456), 0x123456);

  // Rectangles are half-open, so a and b overlap in columns 5 to 9 and rows 5 to 7, and an empty
  // TRect contributes nothing to a union.
  const TRect a{0, 0, 10, 10}, b{5, 5, 20, 8};
  EXPECT_EQ(a.Intersect(b), (TRect{5, 5, 10, 8}));
  EXPECT_TRUE(a.Intersect({10, 0, 12, 5}).IsEmpty());  // touching edges share no pixel
  EXPECT_EQ(a.Union(b), (TRect{0, 0, 20, 10}));
  EXPECT_EQ(TRect{}.Union(b), b);
}

// --- Canvas shapes ----------------------------------------------------------

TEST(CanvasTest, RectangleOutlineCoversExactlyLeftToRightMinusOne) {
  TBitmap b(8, 6);
  TCanvas& c = b.Canvas();
  c.Pen().SetColor(clBlack);
  c.Brush().SetColor(clRed);
  // Right and bottom are exclusive: the pen outline covers columns 1 to 5 and rows 1 to 4, and the
  // brush fills only the inside, columns 2 to 4 and rows 2 to 3.
  c.Rectangle(1, 1, 6, 5);
  EXPECT_EQ(Art(b, clBlack),
            "........\n"
            ".#####..\n"
            ".#...#..\n"
            ".#...#..\n"
            ".#####..\n"
            "........\n");
  EXPECT_EQ(Art(b, clRed),
            "........\n"
            "........\n"
            "..###...\n"
            "..###...\n"
            "........\n"
            "........\n");
  EXPECT_EQ(c.Pixels(7, 5), clWhite);
}

TEST(CanvasTest, FillAndFrameUseTheBrushAndHonourClear) {
  TBitmap b(6, 5);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clBlue);
  // FillRect uses the brush with no outline and the same exclusive right and bottom: {1, 1, 4, 3}
  // fills columns 1 to 3 and rows 1 to 2.
  c.FillRect({1, 1, 4, 3});
  EXPECT_EQ(Art(b, clBlue),
            "......\n"
            ".###..\n"
            ".###..\n"
            "......\n"
            "......\n");
  c.Brush().SetColor(clLime);
  // FrameRect draws a one-pixel border in the brush colour, not the pen colour, along the same
  // half-open edges.
  c.FrameRect({0, 0, 6, 5});
  EXPECT_EQ(Art(b, clLime),
            "######\n"
            "#....#\n"
            "#....#\n"
            "#....#\n"
            "######\n");
  c.Brush().SetStyle(bsClear);
  // With bsClear, FillRect changes no pixel, so the blue from the first fill survives at (1, 1).
  c.FillRect({0, 0, 6, 5});
  EXPECT_EQ(c.Pixels(1, 1), clBlue);
  // A clear brush leaves the inside of a rectangle alone; a clear pen leaves
  // the outline to the brush, which then covers the whole box.
  c.Pen().SetColor(clRed);
  c.Rectangle(0, 0, 6, 5);
  EXPECT_EQ(c.Pixels(2, 2), clBlue);
  EXPECT_EQ(c.Pixels(0, 0), clRed);
  c.Pen().SetStyle(psClear);
  c.Brush().SetColor(clYellow);  // makes the brush solid again
  // Setting a brush colour switches a clear brush back to bsSolid, so this Rectangle fills again.
  EXPECT_EQ(c.Brush().Style(), bsSolid);
  c.Rectangle(0, 0, 6, 5);
  EXPECT_EQ(Art(b, clYellow),
            "######\n"
            "######\n"
            "######\n"
            "######\n"
            "######\n");
}

TEST(CanvasTest, EllipseStaysInsideItsBoxAndTouchesEachSide) {
  TBitmap b(11, 9);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clRed);
  // A 9 x 7 box centred in the 11 x 9 bitmap, so the ellipse's centre is at (5, 4) and the mirror
  // checks below can use 10 - x and 8 - y.
  c.Ellipse(1, 1, 10, 8);  // 9 x 7 pixels
  // Ink exactly filling the box shows the outline touches every side and never spills past the
  // exclusive right and bottom.
  const TRect ink = InkBounds(b, clWhite);
  EXPECT_EQ(ink, (TRect{1, 1, 10, 8}));
  EXPECT_EQ(c.Pixels(5, 1), clBlack);   // top centre
  EXPECT_EQ(c.Pixels(5, 7), clBlack);   // bottom centre
  EXPECT_EQ(c.Pixels(1, 4), clBlack);   // left centre
  EXPECT_EQ(c.Pixels(9, 4), clBlack);   // right centre
  EXPECT_EQ(c.Pixels(1, 1), clWhite);   // corners stay clear
  EXPECT_EQ(c.Pixels(9, 7), clWhite);
  EXPECT_EQ(c.Pixels(5, 4), clRed);     // filled inside
  // Symmetric in both directions.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 11; ++x) {
      // Mirror about column 5, the box's middle column.
      EXPECT_EQ(c.Pixels(x, y), c.Pixels(10 - x, y)) << x << "," << y;
      // Mirror about row 4, the box's middle row.
      EXPECT_EQ(c.Pixels(x, y), c.Pixels(x, 8 - y)) << x << "," << y;
    }
}

TEST(CanvasTest, PinEllipsesWithoutPenFillTheirBox) {
  // The jumper's pins: a clear pen, a 6 x 6 box.
  TBitmap b(8, 8);
  TCanvas& c = b.Canvas();
  c.Pen().SetStyle(psClear);
  c.Brush().SetColor(clGray);
  // With no pen, the filled shape alone still reaches the box edges 1 to 6, while the corner at
  // (1, 1) stays outside the curve.
  c.Ellipse(1, 1, 7, 7);
  EXPECT_EQ(InkBounds(b, clWhite), (TRect{1, 1, 7, 7}));
  EXPECT_EQ(c.Pixels(1, 1), clWhite);
  EXPECT_EQ(c.Pixels(3, 3), clGray);
}

TEST(CanvasTest, RoundRectKeepsItsBoxAndRoundsTheCorners) {
  TBitmap b(43, 18);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clSilver);
  // The last two arguments give the corner curve's width and height; the corners stay white while
  // the edge midpoints carry the outline.
  c.RoundRect(1, 1, 42, 17, 9, 9);
  EXPECT_EQ(InkBounds(b, clWhite), (TRect{1, 1, 42, 17}));
  EXPECT_EQ(c.Pixels(1, 1), clWhite);
  EXPECT_EQ(c.Pixels(41, 16), clWhite);
  EXPECT_EQ(c.Pixels(21, 1), clBlack);
  EXPECT_EQ(c.Pixels(1, 9), clBlack);
  EXPECT_EQ(c.Pixels(21, 9), clSilver);
}

TEST(CanvasTest, LinesLeaveOutTheirEndPixelAndDashesHaveGaps) {
  TBitmap b(7, 5);
  TCanvas& c = b.Canvas();
  // The first LineTo paints columns 1 to 4 of row 1 and stops short of (5, 1); the next starts
  // there and paints rows 1 to 3 of column 5; the diagonal paints (0, 0), (1, 1) and (2, 2) but
  // not (3, 3).
  c.MoveTo(1, 1);
  c.LineTo(5, 1);
  c.LineTo(5, 4);
  c.MoveTo(0, 0);
  c.LineTo(3, 3);
  EXPECT_EQ(Art(b, clBlack),
            "#......\n"
            ".#####.\n"
            "..#..#.\n"
            ".....#.\n"
            ".......\n");
  // The pen ends at the last LineTo target even though that pixel was not painted.
  EXPECT_EQ(c.PenPos(), (TPoint{3, 3}));

  TBitmap d(60, 3);
  // A dashed outline with a clear brush, so row 0 holds only pen pixels and the default white.
  d.Canvas().Pen().SetStyle(psDash);
  d.Canvas().Brush().SetStyle(bsClear);
  d.Canvas().Rectangle(0, 0, 60, 3);
  int onTop = 0;
  for (int x = 0; x < 60; ++x) onTop += d.Canvas().Pixels(x, 0) == clBlack;
  // More than half but fewer than all 60 pixels are black: the dashes are drawn and the gaps
  // between them are left.
  EXPECT_GT(onTop, 30);
  EXPECT_LT(onTop, 60);
}

TEST(CanvasTest, PolygonIsFilledAndOutlined) {
  TBitmap b(7, 7);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clRed);
  // Unlike Rectangle, the polygon includes its vertices, so the point (6, 6) gives ink up to Right
  // 7 and Bottom 7.
  c.Polygon({{0, 0}, {6, 0}, {6, 6}, {0, 6}});
  EXPECT_EQ(InkBounds(b, clWhite), (TRect{0, 0, 7, 7}));
  EXPECT_EQ(c.Pixels(0, 6), clBlack);
  EXPECT_EQ(c.Pixels(3, 3), clRed);
}

TEST(CanvasTest, OriginAndClipPlaceAControlOnItsParentsSurface) {
  TBitmap parent(10, 10);
  parent.Canvas().Brush().SetColor(clNavy);
  parent.Canvas().FillRect({0, 0, 10, 10});
  // A 4 x 3 control at (5, 6) of the parent.
  TCanvas control(parent.Surface(), {5, 6}, {5, 6, 9, 9});
  EXPECT_EQ(control.ClipRect(), (TRect{0, 0, 4, 3}));
  EXPECT_EQ(control.Pixels(0, 0), clNavy);  // reads what the parent painted
  // Pixels outside the clip read as -1 on either side, not as the parent's colour.
  EXPECT_EQ(control.Pixels(4, 0), -1);      // outside the clip
  EXPECT_EQ(control.Pixels(-1, 0), -1);
  control.Brush().SetColor(clYellow);
  // An oversized fill is cut to the clip, so only parent columns 5 to 8 and rows 6 to 8 change.
  control.FillRect({-5, -5, 20, 20});
  EXPECT_EQ(InkBounds(parent, clNavy), (TRect{5, 6, 9, 9}));
  // A call with a clip of its own does not leave it behind.
  TRect r{0, 0, 1, 1};
  control.DrawText(r, "x", 0);
  control.Brush().SetColor(clRed);
  // Control (3, 2) is parent (8, 8), the last clipped pixel; painting it shows the canvas clip
  // after DrawText is the full control area again.
  control.FillRect({0, 0, 4, 3});
  EXPECT_EQ(parent.Canvas().Pixels(8, 8), clRed);
}

// --- Pixels, rows and block copies ------------------------------------------

TEST(BitmapTest, ScanLineIsBlueGreenRedAndAgreesWithPixels) {
  TBitmap b(3, 2);
  b.Canvas().SetPixels(1, 0, RGBColor(10, 20, 30));
  // Rows hold four bytes per pixel, blue first: pixel x starts at byte 4 * x, so pixel 1 is bytes
  // 4 to 6 and pixel 2 is bytes 8 to 10. The fourth byte is not checked.
  std::uint8_t* row = b.ScanLine(0);
  EXPECT_EQ(row[4], 30);  // blue
  EXPECT_EQ(row[5], 20);  // green
  EXPECT_EQ(row[6], 10);  // red
  std::uint8_t* row1 = b.ScanLine(1);
  row1[8] = 200;  // blue of pixel (2, 1)
  row1[9] = 100;
  row1[10] = 50;
  // The test calls Modified after writing through the row pointer and before reading the pixel
  // back through the canvas.
  b.Modified();
  EXPECT_EQ(b.Canvas().Pixels(2, 1), RGBColor(50, 100, 200));
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clWhite);
  // Three pixels at four bytes each need at least 12 bytes per row; larger strides are allowed.
  EXPECT_GE(b.ScanLineStride(), 12);
  // Row indexes outside 0 to Height - 1 throw instead of returning a pointer.
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphic);
  EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);
}

TEST(BitmapTest, ResizingKeepsTheOldPixelsAndWhitensTheNewOnes) {
  TBitmap b(2, 2);
  b.Canvas().Brush().SetColor(clRed);
  b.Canvas().FillRect({0, 0, 2, 2});
  // Growing keeps the old pixels at the top left and whitens the new column and row.
  b.SetSize(3, 3);
  EXPECT_EQ(Art(b, clRed), "##.\n##.\n...\n");
  EXPECT_EQ(b.Canvas().Pixels(2, 2), clWhite);
  // Shrinking the width crops from the right and keeps the pixel at (0, 0).
  b.SetWidth(1);
  EXPECT_EQ(b.Width(), 1);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clRed);
  // The canvas follows the resized surface and keeps its pen.
  b.Canvas().Pen().SetColor(clBlue);
  b.SetSize(4, 4);
  // (3, 3) lies on the outline of the 4 x 4 rectangle, so blue there shows the pen colour set
  // before the resize still applies.
  b.Canvas().Rectangle(0, 0, 4, 4);
  EXPECT_EQ(b.Canvas().Pixels(3, 3), clBlue);
  // Negative and oversized sizes throw, and the bitmap keeps its 4 x 4 size.
  EXPECT_THROW(b.SetSize(-1, 4), EInvalidGraphic);
  EXPECT_THROW(b.SetSize(100000, 100000), EInvalidGraphic);
  EXPECT_EQ(b.Width(), 4);
}

TEST(CanvasTest, CopyRectIsAnExactBlockCopyEvenWithinOneSurface) {
  TBitmap src(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) src.Canvas().SetPixels(x, y, RGBColor(x * 16, y * 16, (x * y) & 0xFF));
  TBitmap dst(10, 10);
  // Both rectangles are 5 x 6; source {4, 5} lands at destination {2, 3}, so destination (x, y)
  // must equal source (x + 2, y + 2).
  dst.Canvas().CopyRect({2, 3, 7, 9}, src.Canvas(), {4, 5, 9, 11});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 3 && y < 9;
      EXPECT_EQ(dst.Canvas().Pixels(x, y), inside ? src.Canvas().Pixels(x + 2, y + 2) : clWhite)
          << x << "," << y;
    }
  // Overlapping copy one pixel right and down within the same bitmap.
  TBitmap copy;
  // A copy taken before the overlapping move serves as the reference.
  copy.Assign(src);
  // Destination and source overlap, shifted one right and down; the result matches the reference
  // only if each source pixel is read before anything writes over it. Row 0 and column 0 are not
  // checked.
  src.Canvas().CopyRect({1, 1, 16, 16}, src.Canvas(), {0, 0, 15, 15});
  for (int y = 1; y < 16; ++y)
    for (int x = 1; x < 16; ++x)
      ASSERT_EQ(src.Canvas().Pixels(x, y), copy.Canvas().Pixels(x - 1, y - 1)) << x << "," << y;
}

TEST(CanvasTest, DrawIsExactAndStretchDrawFillsTheRectangle) {
  TBitmap pattern(4, 2);
  for (int x = 0; x < 4; ++x) {
    // Every pattern pixel is distinct and none is white, so the ink box below is exactly the drawn
    // area.
    pattern.Canvas().SetPixels(x, 0, RGBColor(x * 60, 0, 0));
    pattern.Canvas().SetPixels(x, 1, RGBColor(0, x * 60, 0));
  }
  TBitmap b(20, 20);
  // Draw copies one-to-one with the top left at (3, 4).
  b.Canvas().Draw(3, 4, pattern);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.Canvas().Pixels(x + 3, y + 4), pattern.Canvas().Pixels(x, y));
  EXPECT_EQ(InkBounds(b, clWhite), (TRect{3, 4, 7, 6}));

  TBitmap solid(2, 2);
  solid.Canvas().Brush().SetColor(RGBColor(40, 90, 200));
  solid.Canvas().FillRect({0, 0, 2, 2});
  TBitmap c(20, 20);
  // A 2 x 2 image stretched into a 10 x 7 box; since it is one solid colour, every pixel must
  // match exactly whatever filter does the scaling.
  c.Canvas().StretchDraw({5, 6, 15, 13}, solid);
  EXPECT_EQ(InkBounds(c, clWhite), (TRect{5, 6, 15, 13}));
  for (int y = 6; y < 13; ++y)
    for (int x = 5; x < 15; ++x) ASSERT_EQ(c.Canvas().Pixels(x, y), RGBColor(40, 90, 200)) << x << "," << y;

  // Scaling down a two-colour picture keeps the halves apart.
  TBitmap halves(8, 8);
  halves.Canvas().Brush().SetColor(clBlack);
  halves.Canvas().FillRect({0, 0, 4, 8});
  TBitmap small(4, 4);
  // Eight columns scaled to four: column 0 comes from the black left half and column 3 from the
  // white right half.
  small.Canvas().StretchDraw({0, 0, 4, 4}, halves);
  EXPECT_EQ(small.Canvas().Pixels(0, 2), clBlack);
  EXPECT_EQ(small.Canvas().Pixels(3, 2), clWhite);
}

TEST(CanvasTest, TransparentBitmapLeavesItsBackgroundColourUnpainted) {
  TBitmap sprite(3, 3);  // white background (the bottom-left pixel), red centre
  sprite.Canvas().SetPixels(1, 1, clRed);
  // Transparent colour comes from the bottom-left pixel, which is white here.
  sprite.SetTransparent(true);
  EXPECT_EQ(sprite.TransparentColor(), clWhite);
  TBitmap b(3, 3);
  b.Canvas().Brush().SetColor(clBlue);
  b.Canvas().FillRect({0, 0, 3, 3});
  b.Canvas().Draw(0, 0, sprite);
  // Only the centre pixel changes, to red; the transparent white pixels leave the blue showing.
  EXPECT_EQ(Art(b, clBlue), "###\n#.#\n###\n");
  EXPECT_EQ(b.Canvas().Pixels(1, 1), clRed);
}

// --- Device-independent bitmaps ---------------------------------------------

TEST(DibTest, EightBitPaletteFileKeepsItsPaletteAndOrientation) {
  DibSpec s;
  s.width = 3;  // rows padded to 4 bytes
  s.height = 2;
  s.bitCount = 8;
  // A grey ramp in which index n maps to RGB(n, n, n), except entry 7, which is made distinct.
  for (int i = 0; i < 256; ++i) s.palette.push_back(RGBColor(i, i, i));
  s.palette[7] = RGBColor(1, 2, 3);
  // Top-down image rows; three bytes at 8 bits are padded to a stride of 4 in the file.
  s.rows = {{0, 7, 255}, {128, 64, 7}};
  TBitmap b;
  b.LoadFromBytes(MakeDib(s));
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_TRUE(b.HasPalette());
  // A palette loaded from the file counts as modified.
  EXPECT_TRUE(b.PaletteModified());
  EXPECT_EQ(b.Palette().size(), 256u);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clBlack);
  EXPECT_EQ(b.Canvas().Pixels(1, 0), RGBColor(1, 2, 3));
  EXPECT_EQ(b.Canvas().Pixels(2, 0), clWhite);
  // Index 128 in the bottom row reads back through the ramp as grey 128, showing the rows came
  // back in the right order.
  EXPECT_EQ(b.Canvas().Pixels(0, 1), RGBColor(128, 128, 128));
  EXPECT_EQ(b.Canvas().Pixels(2, 1), RGBColor(1, 2, 3));
}

TEST(DibTest, DirectColourAndSmallPaletteFilesInEveryLayout) {
  const TColor want[2][3] = {{RGBColor(255, 0, 0), RGBColor(0, 255, 0), RGBColor(0, 0, 255)},
                             {RGBColor(10, 20, 30), clBlack, clWhite}};
  // Builds the file bytes for the want grid in blue, green, red order; 32-bit rows get a zero
  // fourth byte per pixel.
  auto rgbRows = [&](int bytes) {
    std::vector<Bytes> rows;
    for (auto& line : want) {
      Bytes r;
      for (TColor c : line) {
        r.push_back(GetBValue(c));
        r.push_back(GetGValue(c));
        r.push_back(GetRValue(c));
        if (bytes == 4) r.push_back(0);
      }
      rows.push_back(r);
    }
    return rows;
  };
  // The six colours in order as a palette, so index n in the 4-bit rows picks the n-th entry of
  // want read row by row.
  const std::vector<TColor> six = {want[0][0], want[0][1], want[0][2], want[1][0], want[1][1], want[1][2]};
  struct Case {
    const char* name;
    DibSpec spec;
    TPixelFormat format;
  } cases[] = {
      {"24-bit bottom-up", {3, 2, 24, {}, rgbRows(3), false, true}, pf24bit},
      {"24-bit top-down", {3, 2, 24, {}, rgbRows(3), true, true}, pf24bit},
      {"32-bit bottom-up", {3, 2, 32, {}, rgbRows(4), false, true}, pf32bit},
      {"32-bit bare header", {3, 2, 32, {}, rgbRows(4), false, false}, pf32bit},
      {"4-bit", {3, 2, 4, six, {{0x01, 0x20}, {0x34, 0x50}}, false, true}, pf4bit},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap b;
    b.LoadFromBytes(MakeDib(c.spec));
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelFormat(), c.format);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(b.Canvas().Pixels(x, y), want[y][x]) << x << "," << y;
  }

  // One bit per pixel, leftmost pixel in the high bit, index 1 yellow: 0b10100000 then 0b01000000
  // gives pixels 1,0,1,0,0,0,0,0,0,1; 0xFF, 0xC0 sets all ten.
  DibSpec mono{10, 2, 1, {clBlack, clYellow}, {{0b10100000, 0b01000000}, {0xFF, 0xC0}}, false, true};
  TBitmap b;
  b.LoadFromBytes(MakeDib(mono));
  EXPECT_EQ(Art(b, clYellow), "#.#......#\n##########\n");
}

TEST(DibTest, MalformedFilesAreRefusedAndLeaveTheBitmapAlone) {
  // Stride 12 with no padding; the offsets below assume the 14-byte file header, so width is at
  // 18, height at 22, planes at 26, bit count at 28, compression at 30 and colours used at 46.
  DibSpec good{4, 3, 24, {}, {Bytes(12, 1), Bytes(12, 2), Bytes(12, 3)}, false, true};
  const Bytes valid = MakeDib(good);
  // Four red palette entries, so an index into this palette yields red.
  DibSpec pal{4, 3, 8, std::vector<TColor>(4, clRed), {Bytes(4, 0), Bytes(4, 1), Bytes(4, 2)}, false, true};
  const Bytes validPal = MakeDib(pal);
  // Takes the bytes by value, applies the edit to that copy and returns it, leaving valid and
  // validPal unchanged for later cases.
  auto with = [&](Bytes b, auto edit) {
    edit(b);
    return b;
  };
  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"truncated file header", Bytes(valid.begin(), valid.begin() + 10)},
      {"truncated info header", Bytes(valid.begin(), valid.begin() + 30)},
      {"unknown header size", with(valid, [](Bytes& b) { Put32(b, 14, 20); })},
      {"zero width", with(valid, [](Bytes& b) { Put32(b, 18, 0); })},
      {"negative width", with(valid, [](Bytes& b) { Put32(b, 18, static_cast<std::uint32_t>(-4)); })},
      {"zero height", with(valid, [](Bytes& b) { Put32(b, 22, 0); })},
      {"absurd size", with(valid, [](Bytes& b) { Put32(b, 18, 1000000); Put32(b, 22, 1000000); })},
      {"height of minus 2^31", with(valid, [](Bytes& b) { Put32(b, 22, 0x80000000u); })},
      {"large but in limits, data missing", with(valid, [](Bytes& b) { Put32(b, 18, 4000); Put32(b, 22, 4000); })},
      {"zero planes", with(valid, [](Bytes& b) { Put16(b, 26, 0); })},
      {"16 bits per pixel", with(valid, [](Bytes& b) { Put16(b, 28, 16); })},
      {"run-length compressed", with(valid, [](Bytes& b) { Put32(b, 30, 1); })},
      {"bit fields at 24 bits", with(valid, [](Bytes& b) { Put32(b, 30, 3); })},
      {"offset past end", with(valid, [](Bytes& b) { Put32(b, 10, 100000); })},
      {"offset inside header", with(valid, [](Bytes& b) { Put32(b, 10, 20); })},
      {"pixel data truncated", Bytes(valid.begin(), valid.end() - 13)},
      {"palette larger than the bit depth", with(validPal, [](Bytes& b) { Put32(b, 46, 300); })},
      {"palette past end", with(validPal, [](Bytes& b) { Put32(b, 46, 200); })},
      {"palette truncated", Bytes(validPal.begin(), validPal.begin() + 60)},
  };
  // A 5 x 7 bitmap with one red pixel shows whether any failed load touched it.
  TBitmap b(5, 7);
  b.Canvas().SetPixels(0, 0, clRed);
  int changes = 0;
  b.OnChange = [&](TObject*) { ++changes; };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(b.LoadFromBytes(c.data), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(b.Height(), 7);
  }
  // No failed load fires OnChange.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clRed);

  // The unmodified files load, so the refusals above are for their one fault.
  b.LoadFromBytes(valid);
  EXPECT_EQ(b.Width(), 4);
  b.LoadFromBytes(validPal);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clRed);
  // Each of the two successful loads notifies exactly once.
  EXPECT_EQ(changes, 2);
}

TEST(DibTest, PaletteIndexPastTheTableDrawsBlack) {
  // Index 1 is blue; index 200 points past the two-entry palette.
  DibSpec s{2, 1, 8, {clRed, clBlue}, {{1, 200}}, false, true};
  TBitmap b;
  b.LoadFromBytes(MakeDib(s));
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clBlue);
  EXPECT_EQ(b.Canvas().Pixels(1, 0), clBlack);
}

// --- JPEG -------------------------------------------------------------------

TEST(JpegTest, DecodesColourGreyAndProgressiveFiles) {
  const int w = 16, h = 8;
  std::vector<TColor> px(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = x < 8 ? RGBColor(220, 30, 40) : RGBColor(20, 60, 230);
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    TJPEGImage j;
    j.LoadFromBytes(MakeJpeg(w, h, px, false, progressive));
    ASSERT_EQ(j.Width(), w);
    ASSERT_EQ(j.Height(), h);
    TBitmap b(w, h);
    b.Canvas().Draw(0, 0, j);
    ExpectNear(b.Canvas().Pixels(2, 3), RGBColor(220, 30, 40), 6);
    ExpectNear(b.Canvas().Pixels(13, 5), RGBColor(20, 60, 230), 6);
    EXPECT_FALSE(j.HasPalette());
    EXPECT_EQ(j.ClassName(), "TJPEGImage");
  }
  // CMYK as print programs write it: inverted, with the Adobe marker.
  {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    // Four components per pixel, written raw into a memory buffer that jpeg_mem_dest allocates and
    // the test frees after copying.
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    // Full cyan and half black: red 0, green and blue 128.
    std::vector<unsigned char> row;
    // In the inverted form, 0 is full ink and 255 none: cyan 0, magenta and yellow 255, black 127.
    for (int x = 0; x < w; ++x) row.insert(row.end(), {0, 255, 255, 127});
    while (c.next_scanline < c.image_height) {
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    TJPEGImage cmyk;
    cmyk.LoadFromBytes(Bytes(out, out + size));
    free(out);
    TBitmap b(w, h);
    b.Canvas().Draw(0, 0, cmyk);
    // Reading the inverted values as each channel times black over 255 gives red 0 * 127 / 255 = 0
    // and green and blue 255 * 127 / 255 = 127.
    ExpectNear(b.Canvas().Pixels(3, 3), RGBColor(0, 127, 127), 3);
  }

  std::vector<TColor> grey(w * h, RGBColor(77, 77, 77));
  TJPEGImage g;
  g.LoadFromBytes(MakeJpeg(w, h, grey, true));
  TBitmap b(w, h);
  b.Canvas().Draw(0, 0, g);
  ExpectNear(b.Canvas().Pixels(5, 5), RGBColor(77, 77, 77), 2);
}

TEST(JpegTest, CorruptAndTruncatedDataThrowAndKeepTheOldImage) {
  const int w = 32, h = 32;
  std::vector<TColor> px(w * h);
  for (int i = 0; i < w * h; ++i) px[i] = RGBColor(i * 7, i * 13, i * 3);
  const Bytes good = MakeJpeg(w, h, px);
  const Bytes goodProgressive = MakeJpeg(w, h, px, false, true);
  // Returns the index of the first 0xFF byte followed by the marker, or 0 when there is none;
  // index 0 holds the start marker, so a real hit on these markers is never 0.
  auto find = [](const Bytes& b, std::uint8_t marker) {
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
      if (b[i] == 0xFF && b[i + 1] == marker) return i;
    return std::size_t{0};
  };
  Bytes zeroSize = good;
  const std::size_t sof = find(good, 0xC0);
  ASSERT_GT(sof, 0u);
  // After the SOF marker come two length bytes and one precision byte, so the height is at sof + 5
  // and sof + 6.
  zeroSize[sof + 5] = zeroSize[sof + 6] = 0;  // height 0
  Bytes badTables = good;
  const std::size_t dht = find(good, 0xC4);
  ASSERT_GT(dht, 0u);
  // After the DHT marker come two length bytes and the table class and id, then the 16 code-length
  // counts starting at dht + 5.
  std::memset(&badTables[dht + 5], 0xFF, 16);  // code counts overflow the table
  Bytes garbage = good;
  const std::size_t sos = find(good, 0xDA);
  // Overwrites the scan data from 20 bytes past the SOS marker up to the last two bytes of the
  // file.
  for (std::size_t i = sos + 20; i < garbage.size() - 2; ++i) garbage[i] = 0xFF;

  struct Case {
    const char* name;
    Bytes data;
    // When set, the thrown message must contain this text; when null, only the exception type is
    // checked.
    const char* message;  // part of the message, or null
  } cases[] = {
      {"only the start marker", {0xFF, 0xD8}, "truncated"},
      {"cut in the entropy data", Bytes(good.begin(), good.begin() + good.size() / 2), "JPEG data is truncated"},
      {"progressive cut short", Bytes(goodProgressive.begin(), goodProgressive.begin() + goodProgressive.size() * 2 / 3),
       "JPEG data is truncated"},
      {"no start marker", Bytes(good.begin() + 2, good.end()), nullptr},
      {"zero height", zeroSize, nullptr},
      {"broken Huffman table", badTables, nullptr},
      {"entropy data overwritten by markers", garbage, nullptr},
  };
  TJPEGImage j;
  j.LoadFromBytes(good);
  int changes = 0;
  j.OnChange = [&](TObject*) { ++changes; };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      j.LoadFromBytes(c.data);
      ADD_FAILURE() << "no exception";
    } catch (const EInvalidGraphic& e) {
      if (c.message) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      }
    }
    // The image decoded before the failures keeps its width after each one.
    EXPECT_EQ(j.Width(), w);
  }
  EXPECT_EQ(changes, 0);
}

TEST(JpegTest, BuiltInPictureIsDecodedWhenFirstNeededToTheSamePixels) {
  const int w = 24, h = 16;
  std::vector<TColor> px(w * h);
  for (int i = 0; i < w * h; ++i) px[i] = RGBColor(i * 5, 255 - i, i * 11);
  // Kept alive for as long as the images, as a built-in resource is.
  static const Bytes file = MakeJpeg(w, h, px);
  TJPEGImage eager;
  eager.LoadFromBytes(file);
  // Draws the graphic into a fresh w x h bitmap and returns its pixels row by row for exact
  // comparison.
  auto pixelsOf = [&](const TGraphic& g) {
    TBitmap b(w, h);
    b.Canvas().Draw(0, 0, g);
    std::vector<TColor> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(b.Canvas().Pixels(x, y));
    return out;
  };

  TJPEGImage lazy;
  int changes = 0;
  lazy.OnChange = [&](TObject*) { ++changes; };
  lazy.LoadFromBuiltIn(file);
  // Loading from a built-in resource notifies once.
  EXPECT_EQ(changes, 1);
  // The size is known at once; the pixels are not decoded until needed.
  EXPECT_EQ(lazy.Width(), w);
  EXPECT_EQ(lazy.Height(), h);
  EXPECT_FALSE(lazy.Decoded());
  const auto copy = lazy.Clone();  // a copy not decoded either
  EXPECT_FALSE(static_cast<const TJPEGImage&>(*copy).Decoded());
  // Drawing triggers the decode and must give exactly the pixels of the eagerly loaded image.
  EXPECT_EQ(pixelsOf(lazy), pixelsOf(eager));
  EXPECT_TRUE(lazy.Decoded());
  EXPECT_EQ(pixelsOf(*copy), pixelsOf(eager));
  EXPECT_EQ(changes, 1);  // decoding is no change anyone must hear of

  // Through a picture, as a layout loads one.
  TPicture p;
  p.LoadFromBuiltIn(file);
  ASSERT_NE(dynamic_cast<TJPEGImage*>(p.Graphic()), nullptr);
  EXPECT_EQ(p.Width(), w);
  EXPECT_FALSE(static_cast<TJPEGImage*>(p.Graphic())->Decoded());
  EXPECT_EQ(pixelsOf(*p.Graphic()), pixelsOf(eager));

  // A bad header is refused at once, as for any file; a body found damaged
  // only when decoding leaves an image that draws nothing.
  static const Bytes headless(file.begin() + 2, file.end());
  // Missing the start marker fails at load time; lazy keeps its earlier, already decoded image.
  EXPECT_THROW(lazy.LoadFromBuiltIn(headless), EInvalidGraphic);
  EXPECT_TRUE(lazy.Decoded());
  static const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
  TJPEGImage damaged;
  // The header parses, so the load succeeds and the size is known; the truncated body leaves no
  // surface.
  damaged.LoadFromBuiltIn(cut);
  EXPECT_EQ(damaged.Width(), w);
  EXPECT_EQ(damaged.Surface(), nullptr);
  TBitmap b(w, h);
  b.Canvas().Brush().SetColor(RGBColor(1, 2, 3));
  b.Canvas().FillRect({0, 0, w, h});
  b.Canvas().Draw(0, 0, damaged);
  // The damaged image draws nothing, leaving the fill colour in place.
  EXPECT_EQ(b.Canvas().Pixels(5, 5), RGBColor(1, 2, 3));
}

// --- Icons ------------------------------------------------------------------

namespace {

Bytes MakeIcon(int w, int h, int bitCount, const std::vector<std::uint32_t>& palette,
               const std::vector<Bytes>& xorRows, const std::vector<Bytes>& andRows) {
  // XOR rows use bitCount bits per pixel and AND mask rows one bit per pixel, each padded to four
  // bytes.
  const std::size_t xorStride = ((w * bitCount + 31) / 32) * 4, andStride = ((w + 31) / 32) * 4;
  const std::size_t imageSize = 40 + palette.size() * 4 + (xorStride + andStride) * h;
  Bytes b(6 + 16 + imageSize, 0);
  // Icon directory: reserved 0, type 1 at offset 2, one image at offset 4; the 16-byte entry
  // follows at offset 6.
  Put16(b, 2, 1);
  Put16(b, 4, 1);
  b[6] = static_cast<std::uint8_t>(w);
  b[7] = static_cast<std::uint8_t>(h);
  // Entry size at 6 + 8 and image offset at 6 + 12; the image starts at 22, right after the
  // directory.
  Put32(b, 6 + 8, static_cast<std::uint32_t>(imageSize));
  Put32(b, 6 + 12, 22);
  const std::size_t img = 22;
  Put32(b, img, 40);
  Put32(b, img + 4, w);
  // The header height counts both the XOR image and the AND mask, so it is twice the icon height.
  Put32(b, img + 8, h * 2);
  Put16(b, img + 12, 1);
  Put16(b, img + 14, bitCount);
  Put32(b, img + 32, static_cast<std::uint32_t>(palette.size()));
  // Put32 stores 0x00RRGGBB little-endian, which lands as blue, green, red, zero, the order the
  // file expects.
  for (std::size_t i = 0; i < palette.size(); ++i) Put32(b, img + 40 + i * 4, palette[i]);
  const std::size_t xorAt = img + 40 + palette.size() * 4, andAt = xorAt + xorStride * h;
  for (int y = 0; y < h; ++y) {
    // Both images are stored bottom-up and the mask follows the colour image; with no andRows the
    // mask stays all zero.
    std::memcpy(&b[xorAt + xorStride * (h - 1 - y)], xorRows[y].data(), xorRows[y].size());
    if (!andRows.empty()) std::memcpy(&b[andAt + andStride * (h - 1 - y)], andRows[y].data(), andRows[y].size());
  }
  return b;
}

}  // namespace

TEST(IconTest, PaletteIconUsesItsMaskAndAlphaIconItsAlpha) {
  // 4 x 2, 16 colours: colour 1 red, 2 blue; the mask makes (3, 0) transparent.
  std::vector<std::uint32_t> pal(16, 0);
  pal[1] = 0xFF0000;  // stored as 0x00RRGGBB in the file's blue, green, red order
  pal[2] = 0x0000FF;
  // 4-bit rows read as indices 1, 2, 1, 1 and 2, 2, 2, 2; mask byte 0x10 sets the bit of pixel 3
  // in row 0.
  const Bytes ico = MakeIcon(4, 2, 4, pal, {{0x12, 0x11}, {0x22, 0x22}}, {{0x10}, {0x00}});
  TIcon icon;
  icon.LoadFromBytes(ico);
  ASSERT_EQ(icon.Width(), 4);
  ASSERT_EQ(icon.Height(), 2);
  const std::uint32_t* p = icon.Pixels();
  // Pixels() returns 0xAARRGGBB row by row from the top, so p[4] is the first pixel of row 1.
  EXPECT_EQ(p[0], 0xFFFF0000u);
  EXPECT_EQ(p[1], 0xFF0000FFu);
  EXPECT_EQ(p[3] >> 24, 0u);
  EXPECT_EQ(p[4], 0xFF0000FFu);
  // Drawn over green, the transparent pixel shows the green.
  TBitmap b(4, 2);
  b.Canvas().Brush().SetColor(clLime);
  b.Canvas().FillRect({0, 0, 4, 2});
  b.Canvas().Draw(0, 0, icon);
  EXPECT_EQ(b.Canvas().Pixels(0, 0), clRed);
  EXPECT_EQ(b.Canvas().Pixels(3, 0), clLime);

  // Each 32-bit pixel is stored blue, green, red, alpha: pixel 0 is red at alpha 0x80 and pixel 1
  // is opaque green. No mask is given.
  const Bytes alpha = MakeIcon(2, 1, 32, {}, {{0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0xFF}}, {});
  TIcon a;
  a.LoadFromBytes(alpha);
  EXPECT_EQ(a.Pixels()[0], 0x80FF0000u);  // straight alpha: the colour stays full
  EXPECT_EQ(a.Pixels()[1], 0xFF00FF00u);
}

TEST(IconTest, MalformedIconsAreRefused) {
  std::vector<std::uint32_t> pal(16, 0);
  const Bytes good = MakeIcon(4, 2, 4, pal, {{0, 0}, {0, 0}}, {{0}, {0}});
  Bytes png = good;
  const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Puts a PNG signature where the image data starts.
  std::memcpy(&png[22], sig, 8);
  Bytes offset = good;
  // Offset field of the directory entry, now pointing past the end of the file.
  Put32(offset, 18, 5000);
  Bytes tooWide = good;
  // Width field of the image header at 22 + 4.
  Put32(tooWide, 26, 100000);
  const Bytes cases[] = {{}, Bytes(good.begin(), good.begin() + 10), png, offset, tooWide,
                         Bytes(good.begin(), good.end() - 20)};
  TIcon icon;
  for (const auto& c : cases) EXPECT_THROW(icon.LoadFromBytes(c), EInvalidGraphic);
  // The icon had never loaded, so all failures leave it empty.
  EXPECT_TRUE(icon.Empty());
  icon.LoadFromBytes(good);
  EXPECT_EQ(icon.Width(), 4);
}

// --- Pictures ---------------------------------------------------------------

TEST(PictureTest, EveryChangeNotifiesOnceAndFailedLoadsChangeNothing) {
  // A 2 x 2 image with a black row and a white row.
  DibSpec s{2, 2, 24, {}, {Bytes(6, 0), Bytes(6, 0xFF)}, false, true};
  const Bytes dib = MakeDib(s);
  const Bytes jpeg = MakeJpeg(4, 4, std::vector<TColor>(16, clRed));

  TPicture p;
  int changes = 0;
  p.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &p);
    ++changes;
  };
  // An empty picture reports width 0.
  EXPECT_EQ(p.Width(), 0);
  p.LoadFromBytes(dib);
  EXPECT_EQ(changes, 1);
  ASSERT_NE(p.Bitmap(), nullptr);
  EXPECT_EQ(p.Graphic()->ClassName(), "TBitmap");
  EXPECT_EQ(p.Width(), 2);

  // The held graphic's own changes reach the picture's owner.
  p.Bitmap()->Canvas().SetPixels(0, 0, clRed);
  EXPECT_EQ(changes, 2);

  TGraphic* before = p.Graphic();
  // Each fails differently: empty input, an unknown signature, a DIB cut inside its headers, and a
  // JPEG cut in its data.
  const Bytes failures[] = {{}, {'X', 'Y', 'Z', 0}, Bytes(dib.begin(), dib.begin() + 20),
                            Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)};
  for (const auto& f : failures) EXPECT_THROW(p.LoadFromBytes(f), EInvalidGraphic);
  try {
    p.LoadFromBytes(Bytes{'G', 'I', 'F', '8'});
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Unknown picture file format");
  }
  // Failed loads neither notify nor replace the held graphic.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(p.Graphic(), before);
  EXPECT_EQ(p.Bitmap()->Canvas().Pixels(0, 0), clRed);

  p.LoadFromBytes(jpeg);
  EXPECT_EQ(changes, 3);
  // Bitmap() returns nullptr when the graphic held is not a TBitmap.
  EXPECT_EQ(p.Bitmap(), nullptr);
  EXPECT_EQ(p.Graphic()->ClassName(), "TJPEGImage");

  // Assign copies deeply and notifies the target only.
  TPicture q;
  int qChanges = 0;
  q.OnChange = [&](TObject*) { ++qChanges; };
  // q gets its own copy of the JPEG image, so its graphic pointer differs from p's.
  q.Assign(p);
  EXPECT_EQ(qChanges, 1);
  EXPECT_EQ(changes, 3);
  ASSERT_NE(q.Graphic(), nullptr);
  EXPECT_NE(q.Graphic(), p.Graphic());
  EXPECT_EQ(q.Width(), 4);

  // SetGraphic takes a copy.
  TBitmap own(3, 1);
  q.SetGraphic(&own);
  EXPECT_EQ(qChanges, 2);
  // Resizing the original changes neither q's width nor its notification count.
  own.SetSize(9, 9);
  EXPECT_EQ(q.Width(), 3);
  EXPECT_EQ(qChanges, 2);

  p.Clear();
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(p.Graphic(), nullptr);
  EXPECT_EQ(p.Width(), 0);
  // Assigning an empty picture empties q and still notifies once.
  q.Assign(p);
  EXPECT_EQ(q.Graphic(), nullptr);
  EXPECT_EQ(qChanges, 3);
}

TEST(PictureTest, RecognisesFilesByTheirFirstBytes) {
  // The file starts with the 40-byte info header, not 'BM', and is still recognised as a bitmap.
  DibSpec s{2, 1, 24, {}, {Bytes(6, 0)}, false, false};  // bare 40-byte header
  TPicture p;
  p.LoadFromBytes(MakeDib(s));
  EXPECT_EQ(p.Graphic()->ClassName(), "TBitmap");
  std::vector<std::uint32_t> pal(16, 0);
  // Reserved 0 and type 1 at the start mark an icon; the bitmap accessor then returns nullptr.
  p.LoadFromBytes(MakeIcon(4, 2, 4, pal, {{0, 0}, {0, 0}}, {{0}, {0}}));
  EXPECT_EQ(p.Graphic()->ClassName(), "TIcon");
  EXPECT_EQ(p.Bitmap(), nullptr);
}

// --- Fonts and text ---------------------------------------------------------

TEST(FontTest, DefaultFontMeasuresThirteenPixelsALine) {
  TFont f;
  EXPECT_EQ(f.Name(), "MS Sans Serif");
  // Height -11 is the character height in pixels, and at 96 pixels per inch it gives MulDiv(11,
  // 72, 96) = 8 points.
  EXPECT_EQ(f.Height(), -11);
  EXPECT_EQ(f.Size(), 8);
  EXPECT_EQ(f.Color(), clWindowText);
  EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
  EXPECT_EQ(TFont::TextHeightOf(f), 13);
  TBitmap b(10, 10);
  // The canvas measures with its default font, which gives the same 13-pixel line.
  EXPECT_EQ(b.Canvas().TextHeight("Settings"), 13);
  EXPECT_GT(b.Canvas().TextWidth("Settings"), 30);
  EXPECT_LT(b.Canvas().TextWidth("Settings"), 60);

  // A cell height (positive) includes the leading: it is the line height.
  f.SetHeight(13);
  EXPECT_EQ(TFont::TextHeightOf(f), 13);
  f.SetHeight(26);
  EXPECT_NEAR(TFont::TextHeightOf(f), 26, 1);
}

// The fonts loaded ahead on a worker thread measure as they do without: each
// test runs in a process of its own, so this is the first text of this one.
TEST(FontTest, FontsWarmedUpAheadMeasureTheSame) {
  TFont plain;
  TFont bold;
  bold.SetName("Tahoma");
  bold.SetSize(18);
  bold.SetStyle({fsBold});
  TFont::WarmUp({plain, bold});
  TFont::WarmUp({plain});  // a second call while the first runs changes nothing
  EXPECT_EQ(TFont::TextHeightOf(plain), 13);
  // The warmed font measures the same width as a fresh copy of it.
  EXPECT_EQ(plain.TextExtent("Settings").X, TFont(plain).TextExtent("Settings").X);
  const TPoint warmed = bold.TextExtent("RX-5520 Settings");
  EXPECT_GT(warmed.X, 100);
  EXPECT_GT(warmed.Y, 20);
}

TEST(FontTest, SizeFollowsHeightAndResolution) {
  TFont f;
  int changes = 0;
  f.OnChange = [&](TObject*) { ++changes; };
  f.SetSize(18);
  // Size in points becomes a negative pixel height: MulDiv(18, 96, 72) = 24.
  EXPECT_EQ(f.Height(), -24);
  f.SetSize(12);
  EXPECT_EQ(f.Height(), -16);
  f.SetSize(12);  // unchanged: no notification
  // Only the two real size changes notified.
  EXPECT_EQ(changes, 2);
  f.SetPixelsPerInch(120);
  // Height 16 kept, size recomputed: MulDiv(16, 72, 120) = 9.6 rounds to 10.
  EXPECT_EQ(f.Size(), 10);  // 16 pixels at 120 dpi
  f.SetStyle({fsBold, fsItalic});
  EXPECT_TRUE(f.Style().Contains(fsBold));
  EXPECT_FALSE(f.Style().Contains(fsUnderline));
  // The resolution change and the style change bring the count to four.
  EXPECT_EQ(changes, 4);

  TFont g;
  g.Assign(f);
  EXPECT_EQ(g.Height(), -16);
  EXPECT_EQ(g.Style(), (TFontStyles{fsBold, fsItalic}));
  TFont copy(f);
  EXPECT_FALSE(static_cast<bool>(copy.OnChange));  // copies never take the binding
}

TEST(FontTest, DesignFontsMapToInstalledFamilies) {
  struct {
    const char* name;
    const char* family;
  } table[] = {{"MS Sans Serif", "Liberation Sans"}, {"ms sans serif", "Liberation Sans"},
               {"Arial", "Liberation Sans"},         {"Tahoma", "DejaVu Sans"},
               {"Verdana", "DejaVu Sans"},           {"Times New Roman", "Liberation Serif"},
               {"Courier New", "Liberation Mono"},   {"DejaVu Serif", "DejaVu Serif"}};
  // Matching is case-insensitive, and a family that is already installed maps to itself.
  for (auto [name, family] : table) EXPECT_EQ(TFont::SubstituteName(name), family) << name;
}

TEST(FontTest, BoldAndPrefixChangeWidthsAsExpected) {
  TFont f;
  const int plain = f.TextExtent("Configuration").X;
  f.SetStyle({fsBold});
  EXPECT_GT(f.TextExtent("Configuration").X, plain);
  f.SetStyle({});
  TTextFormat prefix;
  prefix.Prefix = true;
  // With Prefix set, a single & is dropped and && shows as one &, so the widths match the plain
  // text.
  EXPECT_EQ(f.TextExtent("&File", prefix).X, f.TextExtent("File").X);
  EXPECT_EQ(f.TextExtent("A&&B", prefix).X, f.TextExtent("A&B").X);
  // Without the flag, & is measured as an ordinary character.
  EXPECT_GT(f.TextExtent("&File").X, f.TextExtent("File").X);
}

TEST(CanvasTest, DrawTextWrapsTighterRectanglesIntoMoreLines) {
  TBitmap b(10, 10);
  TCanvas& c = b.Canvas();
  const std::string text = "Yellow circles are settings, blue circles are information only.";
  int lastHeight = 0;
  for (int width : {1000, 200, 120, 60}) {
    TRect r{0, 0, width, 0};
    // DT_CALCRECT measures without drawing, returns the height and writes it to r.Bottom.
    const int h = c.DrawText(r, text, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(r.Bottom, h);
    EXPECT_LE(r.Right, width);
    // Heights are whole lines of 13 pixels; the full sentence fits on one line at 1000 pixels
    // wide.
    EXPECT_EQ(h % 13, 0) << width;
    if (width == 1000) {
      EXPECT_EQ(h, 13);
    }
    // Each narrower width needs strictly more lines.
    EXPECT_GT(h, lastHeight) << width;
    lastHeight = h;
  }
  TRect single{0, 0, 60, 0};
  EXPECT_EQ(c.DrawText(single, text, DT_SINGLELINE | DT_CALCRECT), 13);
  // A single line is not wrapped, so the measured right edge goes past 60.
  EXPECT_GT(single.Right, 60);
}

TEST(CanvasTest, DrawTextAlignsAndClipsToItsRectangle) {
  TBitmap b(120, 40);
  TCanvas& c = b.Canvas();
  c.Brush().SetStyle(bsClear);
  TRect r{10, 5, 110, 35};
  c.DrawText(r, "Settings", DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  const TRect ink = InkBounds(b, clWhite);
  ASSERT_FALSE(ink.IsEmpty());
  // The ink is centred horizontally within 2 pixels; the vertical tolerance of 4 allows for glyph
  // ink not filling the line cell evenly.
  EXPECT_NEAR(ink.Left - r.Left, r.Right - ink.Right, 2);
  EXPECT_NEAR(ink.Top - r.Top, r.Bottom - ink.Bottom, 4);

  TBitmap t(40, 20);
  t.Canvas().Brush().SetStyle(bsClear);
  TRect clip{0, 0, 20, 20};
  t.Canvas().DrawText(clip, "A long caption", DT_SINGLELINE);
  // Text that runs past the rectangle is cut at its right edge, 20.
  EXPECT_LE(InkBounds(t, clWhite).Right, 20);
}

TEST(CanvasTest, TextOutFillsItsBackgroundWithTheBrush) {
  TBitmap b(80, 20);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clYellow);
  c.Font().SetColor(clBlue);
  c.TextOut(2, 3, "Hi");
  const int w = c.TextWidth("Hi");
  // The brush fills the whole text cell, 13 pixels high from y 3 and TextWidth wide, so the ink
  // box is that cell.
  EXPECT_EQ(InkBounds(b, clWhite), (TRect{2, 3, 2 + w, 16}));
  // TextOut leaves the pen at the end of the text on the same row.
  EXPECT_EQ(c.PenPos(), (TPoint{2 + w, 3}));
  bool blue = false;
  for (int y = 3; y < 16; ++y)
    for (int x = 2; x < 2 + w; ++x) blue |= c.Pixels(x, y) == clBlue;
  EXPECT_TRUE(blue);
}
