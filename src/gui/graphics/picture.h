#pragma once
// Holds at most one graphic (bitmap, JPEG image or icon) and tells its owner
// about every change of it.

#include <cstdint>
#include <memory>
#include <span>

#include "gui/graphics/graphic.h"

class TBitmap;

class TPicture : public TObject {
 public:
  TPicture();
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  std::string_view ClassName() const override { return "TPicture"; }

  // The held graphic, or null.
  TGraphic* Graphic() const { return FGraphic.get(); }
  // Holds a copy of graphic (Clone); null clears.
  void SetGraphic(const TGraphic* graphic);
  // The graphic if it is a TBitmap, else null.
  TBitmap* Bitmap() const;

  int Width() const { return FGraphic ? FGraphic->Width() : 0; }
  int Height() const { return FGraphic ? FGraphic->Height() : 0; }

  // Deep copy of source's graphic.
  void Assign(const TPicture& source);
  // Recognises JPEG, device-independent bitmap and icon files by their first
  // bytes. On failure throws EInvalidGraphic and the picture stays as it was.
  void LoadFromBytes(std::span<const std::uint8_t> data);
  // The same for a picture built into the program (DATA lives as long as the
  // program): a JPEG image decodes its pixels only when first needed
  // (TJPEGImage::LoadFromBuiltIn).
  void LoadFromBuiltIn(std::span<const std::uint8_t> data);
  void Clear();

  // Fired once after every change: load, assign, clear, and any change the
  // held graphic reports.
  TNotifyEvent OnChange;

 private:
  void Adopt(std::unique_ptr<TGraphic> graphic);
  void Changed();

  std::unique_ptr<TGraphic> FGraphic;
};
