// The application icon as a vector picture: the same card, pins, chip, traces
// and yellow ring over a jumper as the 16-colour settings.ico that
// draw_application_icon() draws pixel by pixel, described once as a short list
// of shapes on a 256 x 256 canvas. The SVG and every PNG size come from that
// one list; a shape may be limited to a range of sizes so the small ones can
// leave out detail, and below kIconHintedBelow pixels the edges are snapped to
// whole pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// The canvas the shapes are given on (the SVG's viewBox).
constexpr double kIconCanvas = 256.0;
// The sizes of the PNGs, in pixels.
constexpr int kIconPngSizes[] = {16, 24, 32, 48, 64, 128, 256};
// PNG sizes below this have their edges snapped to whole pixels.
constexpr int kIconHintedBelow = 128;
// PNG sizes up to this draw circles and rings aliased, each pixel wholly in or
// out as on the .ico, rather than blurred by partial pixels.
constexpr int kIconAliasedCircles = 32;

struct IconColour {
    std::uint8_t r = 0, g = 0, b = 0;
    double alpha = 1.0;
};

struct IconStop {
    double offset;
    IconColour colour;
};

// A solid colour, or a gradient in canvas coordinates: linear from (x0, y0) to
// (x1, y1), or radial around (x0, y0) out to radius r.
struct IconPaint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    IconColour colour;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, r = 0;
    std::vector<IconStop> stops;
};

struct IconShape {
    enum class Kind {
        Rect,    // box (x0, y0)-(x1, y1), corners rounded with radius r; a border of
                 // width `border` inside the box in `border_paint`
        Circle,  // centre (x0, y0), radius r
        Ring,    // centre (x0, y0), from radius r_in out to r; the outermost
                 // `border` of it in `border_paint`
        Line,    // axis-parallel, from (x0, y0) to (x1, y1), `width` wide, round caps
    };
    Kind kind = Kind::Rect;
    const char* what = "";  // what it is, written into the SVG as a comment
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double r = 0, r_in = 0, width = 0, border = 0;
    IconPaint paint, border_paint;
    // Drawn only at sizes from min_size to max_size pixels; the SVG holds the
    // shapes of the largest size.
    int min_size = 0, max_size = 1 << 20;
};

// The picture, back to front.
const std::vector<IconShape>& application_icon_shapes();

// The picture as an SVG 1.1 document, without external references.
std::string application_icon_svg();

// Renders the picture with cairo at size x size pixels and writes it as a
// 32-bit RGBA PNG with cairo_surface_write_to_png. Throws on failure.
void write_application_icon_png(int size, const std::string& path);

}  // namespace assets
