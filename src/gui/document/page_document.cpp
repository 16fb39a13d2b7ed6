#include "gui/document/page_document.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gui/graphics/bitmap.h"
#include "gui/graphics/canvas.h"
#include "gui/graphics/graphic.h"

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kUnitsPerInch = 96.0;  // the canvas unit: the layout's pixel
constexpr double kPi = 3.14159265358979323846;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The size a baseline or progressive JPEG file gives in its frame header,
// or (0, 0) for bytes that are no such file.
TPoint JpegSize(std::span<const std::uint8_t> d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return {};
  std::size_t at = 2;
  while (at + 4 <= d.size()) {
    if (d[at] != 0xFF) return {};
    const std::uint8_t marker = d[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(d[at + 2]) << 8 | d[at + 3];
    if (length < 2) return {};
    // Start of frame: 0xC0..0xCF less DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (at + 9 > d.size() || length < 7) return {};
      const int h = d[at + 5] << 8 | d[at + 6];
      const int w = d[at + 7] << 8 | d[at + 8];
      // Three components (colour): a grey or CMYK file is embedded as pixels.
      if (at + 10 > d.size() || d[at + 9] != 3) return {};
      return {w, h};
    }
    if (marker == 0xD9 || marker == 0xDA) return {};  // image data before any frame
    at += 2 + length;
  }
  return {};
}

}  // namespace

std::optional<TPageFormat> PageFormatOfName(std::string_view FileName) {
  const std::size_t slash = FileName.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
  const std::size_t dot = base.rfind('.');
  // A name that is only an extension (".pdf") names no file of that kind.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string ext = Lower(base.substr(dot + 1));
  if (ext == "pdf") return TPageFormat::Pdf;
  if (ext == "svg") return TPageFormat::Svg;
  if (ext == "png") return TPageFormat::Png;
  return std::nullopt;
}

const char* PageFormatExtension(TPageFormat Format) {
  switch (Format) {
    case TPageFormat::Pdf: return "pdf";
    case TPageFormat::Svg: return "svg";
    case TPageFormat::Png: return "png";
  }
  return "";
}

TPaperSize A4Paper() { return {595.2756, 841.8898, "A4"}; }
TPaperSize LetterPaper() { return {612.0, 792.0, "Letter"}; }

TPaperSize PaperOfMillimetres(int Width, int Height) {
  if (std::abs(Width - 216) <= 1 && std::abs(Height - 279) <= 1) return LetterPaper();
  return A4Paper();
}

TPaperSize LocalePaperSize() {
  // A locale object of its own: the program's global locale stays as it is.
  locale_t loc = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return A4Paper();
  // glibc gives the paper's millimetres as the "string"'s value itself.
  const int w = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_WIDTH, loc)));
  const int h = static_cast<int>(reinterpret_cast<std::intptr_t>(nl_langinfo_l(_NL_PAPER_HEIGHT, loc)));
  freelocale(loc);
  return PaperOfMillimetres(w, h);
}

TPageDocument::TPageDocument(TPageFormat Format, const TPaperSize& Paper, int Dpi)
    : FFormat(Format), FPaper(Paper), FDpi(std::max(96, Dpi)) {
  const double scale = kPointsPerInch / kUnitsPerInch;
  switch (Format) {
    case TPageFormat::Pdf:
      FSurface = cairo_pdf_surface_create_for_stream(AppendBytes, &FBytes, Paper.Width, Paper.Height);
      cairo_surface_set_device_scale(FSurface, scale, scale);
      break;
    case TPageFormat::Svg:
      FSurface = cairo_svg_surface_create_for_stream(AppendBytes, &FBytes, Paper.Width, Paper.Height);
      cairo_svg_surface_set_document_unit(FSurface, CAIRO_SVG_UNIT_PT);
      cairo_surface_set_device_scale(FSurface, scale, scale);
      break;
    case TPageFormat::Png: {
      const int w = static_cast<int>(std::lround(Paper.Width / kPointsPerInch * FDpi));
      const int h = static_cast<int>(std::lround(Paper.Height / kPointsPerInch * FDpi));
      FSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
      const double s = FDpi / kUnitsPerInch;
      cairo_surface_set_device_scale(FSurface, s, s);
      break;
    }
  }
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    const std::string why = cairo_status_to_string(cairo_surface_status(FSurface));
    cairo_surface_destroy(FSurface);
    throw Exception("Cannot start the page: " + why);
  }
  const TPoint size = PageSize();
  FCanvas = std::make_unique<TCanvas>(FSurface, TPoint{0, 0}, TRect{0, 0, size.X + 1, size.Y + 1});
  cairo_set_antialias(FCanvas->Handle(), CAIRO_ANTIALIAS_DEFAULT);
  if (Format == TPageFormat::Png) {
    // Paper is white: the picture of the page has no transparent parts.
    cairo_t* cr = FCanvas->Handle();
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

TPageDocument::~TPageDocument() {
  FCanvas.reset();
  if (FSurface != nullptr) {
    // An unfinished document is dropped: nothing more goes into its bytes.
    cairo_surface_finish(FSurface);
    cairo_surface_destroy(FSurface);
  }
}

TPoint TPageDocument::PageSize() const {
  const double f = kUnitsPerInch / kPointsPerInch;
  return {static_cast<int>(FPaper.Width * f), static_cast<int>(FPaper.Height * f)};
}

TCanvas& TPageDocument::Canvas() { return *FCanvas; }

void TPageDocument::SetMetadata(const std::string& Title, const std::string& Creator) {
  if (FFormat != TPageFormat::Pdf) return;
  cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_TITLE, Title.c_str());
  cairo_pdf_surface_set_metadata(FSurface, CAIRO_PDF_METADATA_CREATOR, Creator.c_str());
}

std::unique_ptr<TCanvas> TPageDocument::DrawingCanvas(const TRect& Dest, int W, int H, int QuarterTurns) {
  auto canvas = std::make_unique<TCanvas>(FSurface, TPoint{0, 0}, Dest);
  if (W <= 0 || H <= 0 || Dest.IsEmpty()) return canvas;
  const int turns = ((QuarterTurns % 4) + 4) % 4;
  const bool across = turns % 2 == 1;
  cairo_t* cr = canvas->Handle();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  // The drawing's centre on Dest's centre, turned, then scaled to fill Dest.
  cairo_translate(cr, (Dest.Left + Dest.Right) / 2.0, (Dest.Top + Dest.Bottom) / 2.0);
  cairo_rotate(cr, turns * kPi / 2);
  const double sx = (across ? Dest.Height() : Dest.Width()) / static_cast<double>(W);
  const double sy = (across ? Dest.Width() : Dest.Height()) / static_cast<double>(H);
  cairo_scale(cr, sx, sy);
  cairo_translate(cr, -W / 2.0, -H / 2.0);
  return canvas;
}

void TPageDocument::DrawPicture(const TGraphic& Picture, const TRect& Dest, std::span<const std::uint8_t> Encoded) {
  if (Picture.Empty() || Dest.IsEmpty()) return;
  // The picture's own pixels, whatever kind of graphic holds them: copied
  // once at their size, then embedded as one image scaled onto the page.
  TBitmap pixels(Picture.Width(), Picture.Height());
  Picture.Draw(pixels.Canvas(), Bounds(0, 0, Picture.Width(), Picture.Height()));
  cairo_surface_t* source = pixels.Surface();
  cairo_surface_flush(source);
  if (FFormat != TPageFormat::Png && JpegSize(Encoded) == TPoint{Picture.Width(), Picture.Height()}) {
    // The file itself goes into the document; the page keeps its own copy
    // until it is finished.
    auto* copy = static_cast<unsigned char*>(std::malloc(Encoded.size()));
    if (copy != nullptr) {
      std::memcpy(copy, Encoded.data(), Encoded.size());
      cairo_surface_set_mime_data(source, CAIRO_MIME_TYPE_JPEG, copy, Encoded.size(), std::free, copy);
    }
  }
  cairo_t* cr = FCanvas->Handle();
  cairo_save(cr);
  cairo_rectangle(cr, Dest.Left, Dest.Top, Dest.Width(), Dest.Height());
  cairo_clip(cr);
  cairo_translate(cr, Dest.Left, Dest.Top);
  cairo_scale(cr, Dest.Width() / static_cast<double>(Picture.Width()),
              Dest.Height() / static_cast<double>(Picture.Height()));
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  // The PNG page resamples: its edge pixels reach to the edge. The vector
  // formats embed the image as it is.
  if (FFormat == TPageFormat::Png) cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_restore(cr);
}

std::string TPageDocument::Finish() {
  if (FFinished) throw Exception("The page is already finished");
  FFinished = true;
  FCanvas.reset();
  cairo_surface_flush(FSurface);
  if (FFormat == TPageFormat::Png) {
    const cairo_status_t st = cairo_surface_write_to_png_stream(FSurface, AppendBytes, &FBytes);
    if (st != CAIRO_STATUS_SUCCESS) throw Exception(std::string("Cannot write the page: ") + cairo_status_to_string(st));
  } else {
    cairo_surface_finish(FSurface);
  }
  const cairo_status_t st = cairo_surface_status(FSurface);
  cairo_surface_destroy(FSurface);
  FSurface = nullptr;
  if (st != CAIRO_STATUS_SUCCESS) throw Exception(std::string("Cannot write the page: ") + cairo_status_to_string(st));
  return std::move(FBytes);
}
