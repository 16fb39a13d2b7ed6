#pragma once
// One page drawn for paper rather than for a window: a PDF or SVG document, or
// a PNG picture of the page. The page is drawn on a TCanvas whose unit is the
// layout's pixel, 1/96 inch, so that what a form lays out at 96 dots per inch
// keeps its size on paper; the fonts are the library's own. On the vector
// formats text stays text (it can be selected and searched), shapes stay
// paths and a picture is embedded once.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gui/core/types.h"

class TCanvas;
class TGraphic;
typedef struct _cairo_surface cairo_surface_t;

enum class TPageFormat { Pdf, Svg, Png };

// The format a file name asks for by its extension (".pdf", ".svg", ".png",
// in any case), or nothing.
std::optional<TPageFormat> PageFormatOfName(std::string_view FileName);
// "pdf", "svg", "png".
const char* PageFormatExtension(TPageFormat Format);

// A paper size in points (1/72 inch).
struct TPaperSize {
  double Width = 0;
  double Height = 0;
  std::string Name;  // "A4", "Letter", or the size in millimetres
};
TPaperSize A4Paper();
TPaperSize LetterPaper();
// The paper of the user's locale (LC_PAPER, through LC_ALL and LANG as every
// locale category): Letter where it is Letter, A4 everywhere else (and when
// the locale cannot be read).
TPaperSize LocalePaperSize();
// The paper whose size in millimetres is width x height: Letter within a
// millimetre of 216 x 279, A4 otherwise.
TPaperSize PaperOfMillimetres(int Width, int Height);

class TPageDocument {
 public:
  // A page of the given paper. A PNG page has Dpi pixels per inch (at least
  // 96); the vector formats ignore it. Nothing is written until Finish.
  TPageDocument(TPageFormat Format, const TPaperSize& Paper, int Dpi = 192);
  ~TPageDocument();
  TPageDocument(const TPageDocument&) = delete;
  TPageDocument& operator=(const TPageDocument&) = delete;

  TPageFormat Format() const { return FFormat; }
  // The page in canvas units (1/96 inch), rounded down.
  TPoint PageSize() const;
  // The canvas of the whole page: (0, 0) is its top-left corner. Its shapes
  // are antialiased (paper has no pixel grid to keep).
  TCanvas& Canvas();

  // A canvas for a drawing made for the screen, W x H pixels upright, shown
  // in Dest (page units) turned by QuarterTurns quarter turns clockwise and
  // scaled to fill it. It draws on the same page; drop it before Finish.
  std::unique_ptr<TCanvas> DrawingCanvas(const TRect& Dest, int W, int H, int QuarterTurns = 0);

  // Draws a picture scaled to fill Dest (page units), its pixels embedded
  // once at their own resolution (the PNG page resamples them). Encoded may
  // give the JPEG file the picture was decoded from: the vector formats then
  // embed that file as it is, smaller and quicker than its pixels. Bytes that
  // are not a JPEG of the picture's size are not used.
  void DrawPicture(const TGraphic& Picture, const TRect& Dest, std::span<const std::uint8_t> Encoded = {});

  // The document's title and the program that made it, where the format
  // keeps them (PDF).
  void SetMetadata(const std::string& Title, const std::string& Creator);

  // Ends the page and gives the whole file. Throws Exception when the
  // drawing layer failed (out of memory, say).
  std::string Finish();

 private:
  TPageFormat FFormat;
  TPaperSize FPaper;
  int FDpi;
  std::string FBytes;
  cairo_surface_t* FSurface = nullptr;
  std::unique_ptr<TCanvas> FCanvas;
  bool FFinished = false;
};
