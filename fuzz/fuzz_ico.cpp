// The icon loader: any bytes give an icon or EInvalidGraphic (or
// EOutOfResources), never a crash; a failed load leaves the icon as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "gui/graphics/icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TIcon icon;
  try {
    icon.LoadFromBytes(std::span<const std::uint8_t>(data, size));
    if (icon.Width() <= 0 || icon.Height() <= 0 || icon.Pixels() == nullptr) std::abort();
  } catch (const Exception&) {
    if (icon.Width() != 0 || icon.Pixels() != nullptr) std::abort();
  }
  return 0;
}
