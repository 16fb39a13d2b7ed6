// The two small pictures besides the photograph: the power-jack polarity
// symbol shown in the external-power panel, and the application icon.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

// 112 x 48 grey levels (0 black .. 255 white), top row first.
std::vector<std::uint8_t> draw_power_jack_symbol(int& width, int& height);

// 32 x 32 indices into the standard 16-colour palette, plus the transparency mask.
void draw_application_icon(int& width, int& height, std::vector<std::uint8_t>& indices,
                           std::vector<std::uint8_t>& transparent);

}  // namespace assets
