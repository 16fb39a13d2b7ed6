#pragma once
// TImage: a drawn control showing a picture at its natural size, centred, or
// stretched over the control. A picture of greys only is a line drawing on
// white paper (a diagram): the schemes other than light show it in their own
// colours, its white as what the image stands on and its black as their text
// colour. A picture with any colour in it shows as it is in every scheme.

#include <memory>

#include "gui/graphics/picture.h"
#include "gui/controls/wincontrol.h"

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  std::string_view ClassName() const override { return "TImage"; }
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;

  TPicture& Picture() { return *FPicture; }
  void SetPicture(const TPicture& v) { FPicture->Assign(v); }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool v);
  bool Center() const { return FCenter; }
  void SetCenter(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;
  // Where the picture is drawn, in client coordinates.
  TRect DestRect() const;

 protected:
  void Paint() override;

 private:
  void PictureChanged();
  // Paints the picture as a line drawing in the scheme's colours; false,
  // painting nothing, when it has a colour in it.
  bool PaintLineDrawing(TCanvas& Canvas, const TGraphic& Graphic, const TRect& Dest);
  std::unique_ptr<TPicture> FPicture;
  bool FStretch = false;
  bool FCenter = false;
  bool FTransparent = false;
};
