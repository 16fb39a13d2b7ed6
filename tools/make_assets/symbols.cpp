#include "symbols.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <cairo.h>
#include <pango/pangocairo.h>

namespace assets {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Draws text with its ink box's left or right edge at x and its top at y.
void label(cairo_t* cr, const std::string& text, double x, double y, bool alignRight) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), fo);
    cairo_font_options_destroy(fo);
    PangoFontDescription* fd = pango_font_description_from_string("Liberation Sans Bold");
    pango_font_description_set_absolute_size(fd, 11 * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(layout, text.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    double left = alignRight ? x - ink.width : x;
    cairo_move_to(cr, std::round(left - ink.x), std::round(y - ink.y));
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace

std::vector<std::uint8_t> draw_power_jack_symbol(int& width, int& height) {
    width = 112;
    height = 48;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);

    label(cr, "GND", 6, 3, false);
    label(cr, "+5V", 106, 3, true);

    // The connector: the sleeve as a ring open towards the right, where the
    // centre pin's lead comes in, and the pin itself as a filled dot.
    const double cx = 56, cy = 30, ringR = 12.5, gap = 0.42;
    cairo_set_line_width(cr, 2.0);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, ringR, gap, 2 * kPi - gap);
    cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, 4.5, 0, 2 * kPi);
    cairo_fill(cr);

    cairo_set_line_width(cr, 1.0);
    // Sleeve lead: down from under "GND", then across to the ring.
    cairo_move_to(cr, 16.5, 15);
    cairo_line_to(cr, 16.5, cy + 0.5);
    cairo_line_to(cr, cx - ringR - 1, cy + 0.5);
    cairo_stroke(cr);
    // Centre-pin lead: down from under "+5V", then through the ring's gap to the dot.
    cairo_move_to(cr, 95.5, 15);
    cairo_line_to(cr, 95.5, cy + 0.5);
    cairo_line_to(cr, cx + 3, cy + 0.5);
    cairo_stroke(cr);
    // Small arrow heads mark the leads' ends, as on printed polarity marks.
    for (double ax : {cx - ringR - 1.0, cx + 4.5}) {
        const double dir = ax < cx ? 1.0 : -1.0;
        cairo_move_to(cr, ax, cy + 0.5);
        cairo_line_to(cr, ax - dir * 5, cy + 0.5 - 3);
        cairo_line_to(cr, ax - dir * 5, cy + 0.5 + 3);
        cairo_close_path(cr);
        cairo_fill(cr);
    }

    cairo_surface_flush(s);
    std::vector<std::uint8_t> grey(std::size_t(width) * std::size_t(height));
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = data + y * stride + x * 4;
            // Rec. 601 luma of the blue, green, red bytes.
            double l = 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
            grey[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(std::lround(l));
        }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return grey;
}

void draw_application_icon(int& width, int& height, std::vector<std::uint8_t>& indices,
                           std::vector<std::uint8_t>& transparent) {
    width = 32;
    height = 32;
    enum : std::uint8_t { Black = 0, Olive = 3, Silver = 7, Grey = 8, Green = 2, Lime = 10, Yellow = 11, White = 15 };
    indices.assign(32 * 32, Black);
    transparent.assign(32 * 32, 1);
    auto put = [&](int x, int y, std::uint8_t c) {
        if (x < 0 || y < 0 || x >= 32 || y >= 32) return;
        indices[std::size_t(y * 32 + x)] = c;
        transparent[std::size_t(y * 32 + x)] = 0;
    };
    auto fill = [&](int x0, int y0, int x1, int y1, std::uint8_t c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) put(x, y, c);
    };

    // The card: green with a dark outline and clipped corners.
    const int bx0 = 1, by0 = 7, bx1 = 30, by1 = 28;
    fill(bx0, by0, bx1, by1, Black);
    fill(bx0 + 1, by0 + 1, bx1 - 1, by1 - 1, Green);
    for (int y : {by0, by1})
        for (int x : {bx0, bx1}) transparent[std::size_t(y * 32 + x)] = 1;
    // Connector pins along the right edge.
    for (int y = by0 + 3; y <= by1 - 3; y += 2) fill(bx1 - 3, y, bx1 - 2, y, Olive);
    // A chip with its pins.
    fill(6, 16, 14, 23, Black);
    for (int x = 7; x <= 13; x += 2) {
        put(x, 15, Silver);
        put(x, 24, Silver);
    }
    put(7, 17, Grey);
    // Traces.
    for (int x = 15; x <= 24; ++x) put(x, 19, Lime);
    for (int x = 15; x <= 24; ++x) put(x, 22, Lime);
    for (int y = 24; y <= 26; ++y) put(4, y, Lime);

    // The yellow highlight circle over a jumper near the top edge.
    const double cx = 19.5, cy = 10.5;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            double d = std::hypot(x + 0.5 - (cx + 0.5), y + 0.5 - (cy + 0.5));
            if (d >= 5.2 && d <= 7.6) put(x, y, Yellow);
            else if (d > 7.6 && d <= 8.4) put(x, y, Olive);
        }
    // The jumper inside the circle: three pins, a shunt over two of them.
    fill(16, 10, 21, 11, Black);
    put(23, 10, Silver);
    put(23, 11, Silver);
    put(17, 9, White);
}

}  // namespace assets
