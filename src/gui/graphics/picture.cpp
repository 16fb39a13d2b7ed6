/*
 * Picks a graphic class from a file's first bytes, loads it, and keeps it as the picture's one
 * graphic. Every load, set or clear goes through Adopt, which unhooks the old graphic's OnChange
 * and hooks the new one to the picture's Changed, before the picture fires Changed once itself.
 */
#include "gui/graphics/picture.h"

#include "gui/graphics/bitmap.h"
#include "gui/graphics/icon.h"
#include "gui/graphics/jpeg_image.h"

namespace {

// Each check reads only as many bytes as it has tested the length for, so a one-byte or unknown
// file reaches the throw.
std::unique_ptr<TGraphic> GraphicFor(std::span<const std::uint8_t> d) {
  if (d.size() >= 2 && d[0] == 0xFF && d[1] == 0xD8) return std::make_unique<TJPEGImage>();
  if (d.size() >= 2 && d[0] == 'B' && d[1] == 'M') return std::make_unique<TBitmap>();
  if (d.size() >= 4 && d[0] == 40 && d[1] == 0 && d[2] == 0 && d[3] == 0) return std::make_unique<TBitmap>();
  if (d.size() >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0) return std::make_unique<TIcon>();
  throw EInvalidGraphic("Unknown picture file format");
}

}  // namespace

TPicture::TPicture() = default;

TPicture::~TPicture() {
  // The hooked lambda captures this; unhooking it keeps the graphic, destroyed after this body,
  // from calling into a dead picture.
  if (FGraphic) FGraphic->OnChange = nullptr;
}

void TPicture::Changed() {
  if (OnChange) OnChange(this);
}

void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
  if (FGraphic) FGraphic->OnChange = nullptr;
  FGraphic = std::move(graphic);
  if (FGraphic) FGraphic->OnChange = [this](TObject*) { Changed(); };
}

TBitmap* TPicture::Bitmap() const { return dynamic_cast<TBitmap*>(FGraphic.get()); }

void TPicture::SetGraphic(const TGraphic* graphic) {
  // Passing the held graphic itself does nothing, while null still clears and fires.
  if (graphic == FGraphic.get() && graphic != nullptr) return;
  Adopt(graphic ? graphic->Clone() : nullptr);
  Changed();
}

void TPicture::Assign(const TPicture& source) {
  if (&source == this) return;
  SetGraphic(source.FGraphic.get());
}

void TPicture::LoadFromBytes(std::span<const std::uint8_t> data) {
  // Decode into a new graphic first, so a failure leaves the old one in place.
  std::unique_ptr<TGraphic> graphic = GraphicFor(data);
  graphic->LoadFromBytes(data);
  Adopt(std::move(graphic));
  Changed();
}

void TPicture::LoadFromBuiltIn(std::span<const std::uint8_t> data) {
  std::unique_ptr<TGraphic> graphic = GraphicFor(data);
  // Only a JPEG image defers its pixels; every other format loads in full now.
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(graphic.get())) {
    jpeg->LoadFromBuiltIn(data);
  } else {
    graphic->LoadFromBytes(data);
  }
  Adopt(std::move(graphic));
  Changed();
}

void TPicture::Clear() {
  Adopt(nullptr);
  Changed();
}
