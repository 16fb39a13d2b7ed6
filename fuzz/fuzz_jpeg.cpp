// The JPEG loader: any bytes give a decoded picture or EInvalidGraphic (or
// EOutOfResources), never a crash; a failed load leaves the picture as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gui/graphics/jpeg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TJPEGImage image;
  try {
    image.LoadFromBytes(std::span<const std::uint8_t>(data, size));
    if (image.Width() <= 0 || image.Height() <= 0 || image.Surface() == nullptr) std::abort();
  } catch (const Exception&) {
    if (image.Surface() != nullptr) std::abort();
  }
  return 0;
}
