#pragma once
// The common base of the pictures a TPicture can hold: bitmaps, JPEG images
// and icons.

#include <cstdint>
#include <memory>
#include <span>

#include "gui/core/types.h"

class TCanvas;

class TGraphic : public TObject {
 public:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  std::string_view ClassName() const override { return "TGraphic"; }

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }

  // A transparent graphic leaves its background colour unpainted when drawn;
  // what the background colour is depends on the kind of graphic.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);

  virtual bool HasPalette() const { return false; }
  // Set when the graphic's palette changed and has not been realised yet.
  bool PaletteModified() const { return FPaletteModified; }
  void SetPaletteModified(bool value) { FPaletteModified = value; }

  // Draws the graphic scaled to fill dest (canvas coordinates): an exact copy
  // when dest has the graphic's size, filtered when it has not.
  virtual void Draw(TCanvas& canvas, const TRect& dest) const = 0;
  // Replaces the content by the decoded file. Throws EInvalidGraphic on any
  // malformed input and leaves the graphic as it was.
  virtual void LoadFromBytes(std::span<const std::uint8_t> data) = 0;
  virtual std::unique_ptr<TGraphic> Clone() const = 0;

  // Fired after any change of the content or of Transparent.
  TNotifyEvent OnChange;

 protected:
  void Changed();
  // Clone helper: copies the base's state (not OnChange).
  void CopyBaseFrom(const TGraphic& source) {
    FTransparent = source.FTransparent;
    FPaletteModified = source.FPaletteModified;
  }

 private:
  bool FTransparent = false;
  bool FPaletteModified = false;
};
