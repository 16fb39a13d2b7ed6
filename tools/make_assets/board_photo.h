// The photograph of the RX-5520 seen from above, 600 x 500 pixels (and twice
// that, 1200 x 1000, with every feature at twice its place). It is
// drawn, not photographed: a layered model of the printed circuit board
// (copper, solder mask, silk screen, drill holes) and its parts, lit and
// shadowed at three times the final size and then reduced with camera-like
// blur and sensor noise.
//
// The highlight circles of the main window are placed in photograph pixels,
// so each feature below must stay where its circle expects it:
//   pull-up/pull-down jumper row   272,   0, 257,  49
//   VCC level jumper               120,   4,  65,  41
//   indicator LED                    0,  88,  89,  41
//   USB type B socket                0, 176, 105,  89
//   VEXT/VUSB power jumper          24, 264,  57,  33
//   external power jack              0, 360,  89,  73
//   50-pin I/O header              544,  40,  53, 425
#pragma once

#include "jpeg_writer.h"

namespace assets {

// The photograph at 600 x 500, and the same one at 1200 x 1000 for screens
// that show it larger: drawn once, reduced to each size.
struct BoardPhotos {
    RgbImage Normal;
    RgbImage Double;
};
BoardPhotos render_board_photos();

}  // namespace assets
