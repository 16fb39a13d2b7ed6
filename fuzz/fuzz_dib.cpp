// The device-independent bitmap loader: any bytes give a bitmap or
// EInvalidGraphic (or EOutOfResources), never a crash; a failed load leaves
// the bitmap as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gui/graphics/bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap bitmap(3, 2);
  try {
    bitmap.LoadFromBytes(std::span<const std::uint8_t>(data, size));
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) std::abort();
    if (bitmap.PixelFormat() <= pf8bit && bitmap.Palette().empty()) std::abort();
  } catch (const Exception&) {
    if (bitmap.Width() != 3 || bitmap.Height() != 2) std::abort();
  }
  return 0;
}
