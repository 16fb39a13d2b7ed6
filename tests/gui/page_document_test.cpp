// Pages for paper: the formats by file name, the locale's paper, the size of
// a PNG page, drawings turned and scaled into a place, and a picture embedded
// once whatever the page.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gui/document/page_document.h"
#include "gui/graphics/bitmap.h"
#include "gui/graphics/canvas.h"
#include "gui/graphics/picture.h"
#include "jpeg_fixture.h"

namespace {

// This is a read cursor over bytes the state does not own; the string must outlive the decoding.
struct TReadState {
  const std::string* Bytes;
  std::size_t At = 0;
};
// This is cairo's read callback. It gives exactly length bytes or fails; with 10 bytes, At 8 and
// length 4 it returns CAIRO_STATUS_READ_ERROR and copies nothing.
cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* s = static_cast<TReadState*>(closure);
  if (s->At + length > s->Bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(s->Bytes->data() + s->At, length, data);
  s->At += length;
  return CAIRO_STATUS_SUCCESS;
}

// The PNG page as pixels: the test reads it back as any viewer would.
struct TDecoded {
  explicit TDecoded(const std::string& png) {
    TReadState state{&png};
    // If decoding fails, cairo returns an error surface, which the tests check with
    // cairo_surface_status.
    Surface = cairo_image_surface_create_from_png_stream(ReadBytes, &state);
  }
  ~TDecoded() { cairo_surface_destroy(Surface); }
  int Width() const { return cairo_image_surface_get_width(Surface); }
  int Height() const { return cairo_image_surface_get_height(Surface); }
  // 0x00RRGGBB
  std::uint32_t At(int x, int y) const {
    // Pending drawing is flushed before the pixel data is read directly.
    cairo_surface_flush(Surface);
    // Rows are stride bytes apart, and the stride can exceed width times 4.
    const auto* row = cairo_image_surface_get_data(Surface) + y * cairo_image_surface_get_stride(Surface);
    // Each pixel is read as one native 32-bit word, and the mask drops the alpha byte.
    return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
  }
  cairo_surface_t* Surface;
};

// The next search starts one past the last match, so overlapping matches count: "aa" occurs twice
// in "aaa".
std::size_t Count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

TEST(PageFormat, TheExtensionChoosesItInAnyCase) {
  // The extension alone decides, in any letter case. A name that is nothing but an extension, an
  // extension inside a folder name, or a trailing dot gives no format.
  const std::pair<const char*, std::optional<TPageFormat>> cases[] = {
      {"sheet.pdf", TPageFormat::Pdf},  {"/a/b/SHEET.PDF", TPageFormat::Pdf}, {"x.Svg", TPageFormat::Svg},
      {"dir.d/x.png", TPageFormat::Png}, {"sheet.txt", std::nullopt},         {"sheet", std::nullopt},
      {".pdf", std::nullopt},           {"dir/.pdf", std::nullopt},           {"a.pdf/sheet", std::nullopt},
      {"a.pdf.txt", std::nullopt},      {"", std::nullopt},                   {"sheet.", std::nullopt},
  };
  for (const auto& [name, format] : cases) EXPECT_EQ(PageFormatOfName(name), format) << name;
}

TEST(Paper, LetterWhereTheLocaleSaysLetterAndA4Elsewhere) {
  // Sizes within a millimetre of Letter give Letter. Anything else gives A4, including 0 × 0 and
  // legal paper.
  EXPECT_EQ(PaperOfMillimetres(216, 279).Name, "Letter");
  EXPECT_EQ(PaperOfMillimetres(215, 280).Name, "Letter");
  EXPECT_EQ(PaperOfMillimetres(210, 297).Name, "A4");
  EXPECT_EQ(PaperOfMillimetres(0, 0).Name, "A4");  // a locale that tells nothing
  EXPECT_EQ(PaperOfMillimetres(216, 356).Name, "A4");  // legal: neither of the two
  // Sizes are in points: 8.5 × 72 = 612 and 11 × 72 = 792; A4 is 210 / 25.4 × 72 ≈ 595.28 wide.
  EXPECT_DOUBLE_EQ(LetterPaper().Width, 612);
  EXPECT_DOUBLE_EQ(LetterPaper().Height, 792);
  EXPECT_NEAR(A4Paper().Width, 595.28, 0.01);
  EXPECT_NEAR(A4Paper().Height, 841.89, 0.01);
  // The C locale's paper is A4, and a locale that is not there reads as A4.
  const char* saved = std::getenv("LC_PAPER");
  const char* savedAll = std::getenv("LC_ALL");
  // LC_ALL is unset because, when set, it overrides LC_PAPER.
  unsetenv("LC_ALL");
  setenv("LC_PAPER", "no_SUCH.locale", 1);
  EXPECT_EQ(LocalePaperSize().Name, "A4");
  setenv("LC_PAPER", "C", 1);
  EXPECT_EQ(LocalePaperSize().Name, "A4");
  if (saved) setenv("LC_PAPER", saved, 1); else unsetenv("LC_PAPER");
  if (savedAll) setenv("LC_ALL", savedAll, 1);
}

TEST(PageDocument, APngPageIsWhitePaperInLayoutPixelsTimesItsResolution) {
  // PageSize is in layout pixels at 96 per inch: 595.28 / 72 × 96 ≈ 793.7 becomes 793, and 841.89
  // gives 1122. At 192 dpi each layout pixel is two PNG pixels, so the PNG is 1587 × 2245.
  TPageDocument page(TPageFormat::Png, A4Paper(), 192);
  EXPECT_EQ(page.PageSize(), (TPoint{793, 1122}));
  TCanvas& c = page.Canvas();
  c.Brush().SetColor(clBlack);
  // At twice the scale, layout 96..192 covers PNG pixels 192..383. That is why 191 is white, 192
  // and 383 are black, and 384 is white.
  c.FillRect(Rect(96, 96, 192, 192));  // one inch square, one inch in
  const TDecoded png(page.Finish());
  ASSERT_EQ(cairo_surface_status(png.Surface), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(png.Width(), 1587);
  EXPECT_EQ(png.Height(), 2245);
  EXPECT_EQ(png.At(10, 10), 0xFFFFFFu);
  EXPECT_EQ(png.At(191, 191), 0xFFFFFFu);
  EXPECT_EQ(png.At(192, 192), 0u);
  EXPECT_EQ(png.At(383, 383), 0u);
  EXPECT_EQ(png.At(384, 384), 0xFFFFFFu);
  // A page can be finished only once.
  EXPECT_THROW(page.Finish(), Exception);
}

TEST(PageDocument, ADrawingIsTurnedClockwiseAndScaledIntoItsPlace) {
  // Upright the drawing is 40 x 20 with its left quarter black; shown a
  // quarter turn clockwise in a 20 x 40 place, that quarter is the top.
  for (int turns : {0, 1, 2, 3}) {
    SCOPED_TRACE(turns);
    TPageDocument page(TPageFormat::Png, LetterPaper(), 96);
    // An odd number of quarter turns swaps the place to 20 wide by 40 high.
    const bool across = turns % 2 == 1;
    const TRect place = across ? Bounds(100, 100, 20, 40) : Bounds(100, 100, 40, 20);
    {
      // The drawing's own space is 40 × 20, turned and scaled into place. The canvas is dropped at
      // the closing brace, before Finish.
      auto drawing = page.DrawingCanvas(place, 40, 20, turns);
      drawing->Brush().SetColor(clBlack);
      drawing->FillRect(Rect(0, 0, 10, 20));
      // Outside the place nothing is drawn.
      drawing->FillRect(Rect(-100, -100, 0, 0));
    }
    const TDecoded png(page.Finish());
    // Where the black quarter lands: left, top, right, bottom.
    const TPoint inside[] = {{102, 110}, {110, 102}, {138, 110}, {110, 138}};
    const TPoint outside[] = {{130, 110}, {110, 130}, {105, 110}, {110, 105}};
    EXPECT_EQ(png.At(inside[turns].X, inside[turns].Y), 0u);
    EXPECT_EQ(png.At(outside[turns].X, outside[turns].Y), 0xFFFFFFu);
    // This point lies outside the place, where the fill at negative coordinates is clipped away.
    EXPECT_EQ(png.At(95, 95), 0xFFFFFFu);
  }
}

TEST(PageDocument, APictureIsEmbeddedOnceAtItsOwnResolution) {
  TBitmap picture(30, 20);
  picture.Canvas().Brush().SetColor(clRed);
  picture.Canvas().FillRect(Rect(0, 0, 30, 20));
  for (TPageFormat f : {TPageFormat::Pdf, TPageFormat::Svg}) {
    TPageDocument page(f, A4Paper());
    page.SetMetadata("Title of the page", "The test");
    // The 30 × 20 bitmap is drawn into a 300 × 200 place but embedded at its own 30 pixels, and
    // only once.
    page.DrawPicture(picture, Bounds(50, 50, 300, 200));
    page.Canvas().Ellipse(60, 60, 120, 100);
    const std::string bytes = page.Finish();
    if (f == TPageFormat::Pdf) {
      EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
      EXPECT_EQ(Count(bytes, "/Subtype /Image"), 1u);
      EXPECT_NE(bytes.find("/Width 30"), std::string::npos);
      EXPECT_NE(bytes.find("Title of the page"), std::string::npos);
    } else {
      EXPECT_EQ(Count(bytes, "<image "), 1u);
      EXPECT_NE(bytes.find("width=\"30\""), std::string::npos);
      // An A4 page is written with its width in points.
      EXPECT_NE(bytes.find("width=\"595.2756pt\""), std::string::npos) << bytes.substr(0, 300);
    }
  }
}

TEST(PageDocument, APhotographsJpegFileGoesInAsItIs) {
  const std::vector<TColor> pixels(30 * 20, RGBColor(200, 40, 40));
  const auto jpeg = MakeJpeg(30, 20, pixels);
  const auto progressive = MakeJpeg(30, 20, pixels, false, true);
  const auto other = MakeJpeg(20, 30, pixels);
  const auto gray = MakeJpeg(30, 20, pixels, true);
  TPicture picture;
  // The picture is decoded from the first file. Each case passes different bytes with it, as the
  // file that may be embedded as it is.
  picture.LoadFromBytes(jpeg);
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Encoded;
    bool AsFile;
  };
  // Bytes go in unchanged only when they are a colour JPEG of the picture's 30 × 20 size,
  // progressive or not. Any other size, grey, non-JPEG or empty bytes make the page embed the
  // decoded pixels instead.
  const Case cases[] = {
      {"its own file", jpeg, true},
      {"a progressive file of its size", progressive, true},
      {"a file of another size", other, false},
      {"a grey file", gray, false},
      {"no JPEG", {'B', 'M', 0, 0}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    TPageDocument pdf(TPageFormat::Pdf, A4Paper());
    pdf.DrawPicture(*picture.Graphic(), Bounds(50, 50, 300, 200), c.Encoded);
    const std::string bytes = pdf.Finish();
    // Either way the PDF holds exactly one image, and /DCTDecode marks it as the JPEG file itself.
    EXPECT_EQ(Count(bytes, "/Subtype /Image"), 1u) << c.Name;
    EXPECT_EQ(Count(bytes, "/DCTDecode"), c.AsFile ? 1u : 0u) << c.Name;
    if (c.AsFile) {
      const std::string file(c.Encoded.begin(), c.Encoded.end());
      EXPECT_NE(bytes.find(file), std::string::npos) << c.Name << ": the file byte for byte";
    }
    TPageDocument svg(TPageFormat::Svg, A4Paper());
    svg.DrawPicture(*picture.Graphic(), Bounds(50, 50, 300, 200), c.Encoded);
    // The SVG embeds the file as a JPEG data URI only in the same cases.
    EXPECT_EQ(Count(svg.Finish(), "data:image/jpeg"), c.AsFile ? 1u : 0u) << c.Name;
  }
  // A PNG page draws pixels, file or not.
  TPageDocument png(TPageFormat::Png, A4Paper(), 96);
  // At 96 dpi the 30 × 20 place starts at (96,96), so (110,105) lies inside it. The tolerance of 6
  // allows for JPEG loss; c >> 16 is the red channel and c & 0xFF the blue.
  png.DrawPicture(*picture.Graphic(), Bounds(96, 96, 30, 20), jpeg);
  const TDecoded page(png.Finish());
  const std::uint32_t c = page.At(110, 105);
  EXPECT_NEAR(static_cast<int>(c >> 16), 200, 6);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 40, 6);
}

}  // namespace

#include "gui/platform/portal_dialogs.h"

namespace {

// Percent escapes become the bytes they name, and the host may be empty or localhost. Another
// host, a relative or non-file URI, an escaped NUL or an empty string gives an empty path.
TEST(PortalFileUri, OnlyALocalFileIsAPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"file:///home/ann/RX-5520%20settings.pdf", "/home/ann/RX-5520 settings.pdf"},
      {"file://localhost/tmp/a.pdf", "/tmp/a.pdf"},
      {"file:///tmp/%C3%A4.pdf", "/tmp/\xC3\xA4.pdf"},
      {"file:///tmp/100%.pdf", "/tmp/100%.pdf"},  // a lone % stays
      {"file:///tmp/a%00b.pdf", ""},              // a NUL names no file
      {"file://otherhost/tmp/a.pdf", ""},
      {"file:relative.pdf", ""},
      {"https://example.org/a.pdf", ""},
      {"", ""},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(platform::PathOfFileUri(uri), path) << uri;
}

}  // namespace
