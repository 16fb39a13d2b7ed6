#include "gui/widgets/image.h"

#include "gui/graphics/canvas.h"
#include "gui/kernel/screen.h"

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  FPicture->OnChange = [this](TObject*) { PictureChanged(); };
  SetBounds(0, 0, 105, 105);
}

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
  if (TGraphic* g = FPicture->Graphic()) c.StretchDraw(DestRect(), *g);
}

void TImage::DescribeAccessible(TAccessibleInfo& Info, int Part) {
  TGraphicControl::DescribeAccessible(Info, Part);
  Info.Role = TAccRole::Image;
}
