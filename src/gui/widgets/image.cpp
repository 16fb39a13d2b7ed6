/*
 * Shows a picture that the control owns. Changes to the picture and the Stretch, Center and
 * Transparent setters all go through PictureChanged, which sets the graphic's transparency,
 * re-runs auto-size through CanAutoSize and repaints. Paint draws at DestRect, and outside the
 * light scheme it first tries PaintLineDrawing, falling back to drawing the picture as it is.
 */
#include "gui/widgets/image.h"

#include <algorithm>

#include "gui/core/color_scheme.h"
#include "gui/graphics/bitmap.h"
#include "gui/graphics/canvas.h"
#include "gui/kernel/screen.h"

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
  SetBounds(0, 0, 105, 105);
}

// Members are destroyed after this body, so the change handler that captures this is dropped
// before the picture goes.
TImage::~TImage() { FPicture->OnChange = nullptr; }

void TImage::SetStretch(bool v) {
  if (v == FStretch) return;
  FStretch = v;
  PictureChanged();
}
void TImage::SetCenter(bool v) {
  if (v == FCenter) return;
  FCenter = v;
  PictureChanged();
}
void TImage::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  PictureChanged();
}

bool TImage::CanAutoSize(int& NewWidth, int& NewHeight) {
  // An empty picture leaves the control's size alone.
  if (FPicture->Width() <= 0 || FPicture->Height() <= 0) return false;
  NewWidth = Scaled(FPicture->Width());
  NewHeight = Scaled(FPicture->Height());
  return true;
}

// A picture's pixels are 96-dpi pixels: on a scaled screen it is drawn as
// much larger as everything else.
TRect TImage::DestRect() const {
  int pw = Scaled(FPicture->Width()), ph = Scaled(FPicture->Height());
  if (FStretch) return ClientRect();
  // A picture larger than the control gets a negative offset and overflows equally on both sides.
  // For example, a width of 105 and a scaled picture width of 45 give a left of 30.
  if (FCenter) return Bounds((Width() - pw) / 2, (Height() - ph) / 2, pw, ph);
  return Bounds(0, 0, pw, ph);
}

void TImage::PictureChanged() {
  if (TGraphic* g = FPicture->Graphic()) {
    g->SetTransparent(FTransparent);
    AdjustSize();
  }
  Invalidate();
}

void TImage::Paint() {
  TCanvas& c = *Canvas();
  if (IsDesigning()) {
    c.Pen().SetStyle(psDash);
    c.Brush().SetStyle(bsClear);
    c.Rectangle(0, 0, Width(), Height());
  }
  TGraphic* g = FPicture->Graphic();
  if (!g) return;
  if (ColorScheme() == TColorScheme::Light || !PaintLineDrawing(c, *g, DestRect())) c.StretchDraw(DestRect(), *g);
}

bool TImage::PaintLineDrawing(TCanvas& c, const TGraphic& g, const TRect& dest) {
  if (dest.IsEmpty()) return false;
  const int w = dest.Width(), h = dest.Height();
  TBitmap drawing(w, h);
  drawing.Canvas().StretchDraw(Rect(0, 0, w, h), g);
  // The image stands on its parent, so white becomes the parent's colour.
  const TColor paper = ColorToRGB(Parent() ? Parent()->ShownColor() : ShownColor());
  const TColor ink = ColorToRGB(clWindowText);
  // Maps brightness 0 to ink and 255 to paper. For example, ink 0, paper 240 and brightness 128
  // give 240*128/255 = 120.
  auto mix = [](int from, int to, int white) { return from + (to - from) * white / 255; };
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = drawing.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Bytes are in blue, green, red order, matching the GetBValue, GetGValue and GetRValue
      // pairing below.
      std::uint8_t* p = row + 4 * x;
      // A picture with a colour in it is no line drawing.
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 8) return false;
      const int white = (p[0] + p[1] + p[2]) / 3;
      p[0] = static_cast<std::uint8_t>(mix(GetBValue(ink), GetBValue(paper), white));
      p[1] = static_cast<std::uint8_t>(mix(GetGValue(ink), GetGValue(paper), white));
      p[2] = static_cast<std::uint8_t>(mix(GetRValue(ink), GetRValue(paper), white));
    }
  }
  drawing.Modified();
  c.CopyRect(dest, drawing.Canvas(), Rect(0, 0, w, h));
  return true;
}

void TImage::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TGraphicControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::Image;
}
