// A small display colour profile (ICC version 2) describing sRGB primaries
// with a plain gamma curve, embedded into the board photograph so that colour
// managed viewers show it as intended.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

std::vector<std::uint8_t> make_srgb_like_icc_profile();

}  // namespace assets
