#include "app_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include <cairo.h>

namespace assets {
namespace {

constexpr double kPi = 3.14159265358979323846;

IconColour hex(std::uint32_t rgb, double alpha = 1.0) {
    return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), alpha};
}
IconPaint solid(std::uint32_t rgb, double alpha = 1.0) {
    IconPaint p;
    p.colour = hex(rgb, alpha);
    return p;
}
IconPaint linear(double x0, double y0, double x1, double y1, std::vector<IconStop> stops) {
    IconPaint p;
    p.kind = IconPaint::Kind::Linear;
    p.x0 = x0, p.y0 = y0, p.x1 = x1, p.y1 = y1;
    p.stops = std::move(stops);
    return p;
}
IconPaint radial(double cx, double cy, double r, std::vector<IconStop> stops) {
    IconPaint p;
    p.kind = IconPaint::Kind::Radial;
    p.x0 = cx, p.y0 = cy, p.r = r;
    p.stops = std::move(stops);
    return p;
}

IconShape rect(const char* what, double x0, double y0, double x1, double y1, double radius, IconPaint paint) {
    IconShape s;
    s.kind = IconShape::Kind::Rect;
    s.what = what;
    s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1, s.r = radius;
    s.paint = std::move(paint);
    return s;
}
IconShape circle(const char* what, double cx, double cy, double r, IconPaint paint) {
    IconShape s;
    s.kind = IconShape::Kind::Circle;
    s.what = what;
    s.x0 = cx, s.y0 = cy, s.r = r;
    s.paint = std::move(paint);
    return s;
}
IconShape ring(const char* what, double cx, double cy, double rIn, double r, IconPaint paint) {
    IconShape s;
    s.kind = IconShape::Kind::Ring;
    s.what = what;
    s.x0 = cx, s.y0 = cy, s.r_in = rIn, s.r = r;
    s.paint = std::move(paint);
    return s;
}
IconShape line(const char* what, double x0, double y0, double x1, double y1, double width, IconPaint paint) {
    IconShape s;
    s.kind = IconShape::Kind::Line;
    s.what = what;
    s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1, s.width = width;
    s.paint = std::move(paint);
    return s;
}
IconShape bordered(IconShape s, double border, IconPaint paint) {
    s.border = border;
    s.border_paint = std::move(paint);
    return s;
}
IconShape sizes(IconShape s, int minSize, int maxSize = 1 << 20) {
    s.min_size = minSize;
    s.max_size = maxSize;
    return s;
}

// The picture. One unit of the 32-pixel .ico is 8 units here, so the 32-pixel
// PNG lands on the .ico's pixels: the card is the .ico's (1, 7)-(30, 28), the
// ring's centre its (20, 11), and so on.
std::vector<IconShape> build_shapes() {
    std::vector<IconShape> v;
    // A soft shadow under the card, from a few faint layers.
    for (int k = 0; k < 5; ++k) {
        const double d = 2.0 * k;
        v.push_back(sizes(rect("card shadow", 8 - d, 62 + d, 248 + d, 236 + 2 * d, 15 + d, solid(0x000000, 0.045)),
                          48));
    }

    // The card: green, a dark outline, rounded corners (one clipped pixel at 16 and 24 px).
    v.push_back(bordered(rect("card", 8, 56, 248, 232, 14,
                              linear(0, 56, 0, 232, {{0, hex(0x22a544)}, {1, hex(0x07782a)}})),
                         7, solid(0x0f2a16)));
    // A faint sheen along its upper part.
    v.push_back(sizes(rect("card sheen", 15, 63, 241, 130, 7,
                           linear(0, 63, 0, 130, {{0, hex(0xffffff, 0.20)}, {1, hex(0xffffff, 0.0)}})),
                      48));

    // Gold contact fingers along the right edge; fewer, further apart, when small.
    const IconPaint gold = linear(214, 0, 234, 0, {{0, hex(0xd4c04a)}, {1, hex(0x857510)}});
    for (int k = 0; k < 8; ++k) {
        const double y = 80 + 16 * k;
        v.push_back(sizes(rect("contact finger", 214, y, 234, y + 8, 2, gold), 32));
    }
    for (int k = 1; k < 8; k += 2) {
        const double y = 80 + 16 * k;
        v.push_back(sizes(rect("contact finger", 214, y, 234, y + 10, 0, gold), 0, 31));
    }

    // Lime traces, drawn before the chip so they run out from under it; vias at
    // their ends on the larger sizes.
    const IconPaint lime = solid(0x3ef03e);
    v.push_back(sizes(line("trace", 112, 156, 198, 156, 8, lime), 24));
    v.push_back(line("trace", 112, 180, 198, 180, 8, lime));
    v.push_back(sizes(line("trace", 36, 196, 36, 214, 8, lime), 24));
    for (double y : {156.0, 180.0}) {
        v.push_back(sizes(circle("via", 198, y, 7.5, lime), 128));
        v.push_back(sizes(circle("via hole", 198, y, 3, solid(0x0b4d1c)), 128));
    }

    // The chip: silver pins above and below, a black body, a pin-1 dot.
    const IconPaint pinPaint = linear(0, 116, 0, 204, {{0, hex(0xf0f0f0)},
                                                       {0.12, hex(0xa8a8a8)},
                                                       {0.88, hex(0xa8a8a8)},
                                                       {1, hex(0xf0f0f0)}});
    for (int k = 0; k < 4; ++k) {
        const double x = 55 + 16 * k;
        v.push_back(sizes(rect("chip pin", x, 117, x + 10, 130, 1.5, pinPaint), 32));
        v.push_back(sizes(rect("chip pin", x, 190, x + 10, 203, 1.5, pinPaint), 32));
    }
    // Fewer pins where four would not fall on whole pixels: three at 24 px, two at 16.
    for (double x : {54.0, 75.0, 96.0}) {
        v.push_back(sizes(rect("chip pin", x, 117, x + 10, 130, 0, pinPaint), 24, 24));
        v.push_back(sizes(rect("chip pin", x, 190, x + 10, 203, 0, pinPaint), 24, 24));
    }
    for (double x : {64.0, 96.0}) {
        v.push_back(sizes(rect("chip pin", x, 112, x + 16, 128, 0, pinPaint), 0, 16));
        v.push_back(sizes(rect("chip pin", x, 192, x + 16, 208, 0, pinPaint), 0, 16));
    }
    v.push_back(rect("chip", 48, 128, 120, 192, 2.5,
                     linear(0, 128, 0, 192, {{0, hex(0x343434)}, {1, hex(0x0a0a0a)}})));
    v.push_back(sizes(circle("pin-1 mark", 60, 140, 4.5, solid(0x8c8c8c)), 32));

    // The highlight ring over the jumper: a shadow, then yellow with an olive rim.
    v.push_back(sizes(ring("ring shadow", 160, 94, 49, 68, solid(0x000000, 0.22)), 48));
    v.push_back(bordered(ring("highlight ring", 160, 88, 41.6, 67.2,
                              radial(160, 88, 67.2, {{0.62, hex(0xecc800)},
                                                     {0.75, hex(0xfff64a)},
                                                     {0.84, hex(0xffea00)},
                                                     {0.91, hex(0xeec400)}})),
                         6.4, solid(0x7d7100)));

    // The jumper inside it: three pins, a black shunt over two of them.
    v.push_back(rect("jumper pin", 183, 79, 194, 97, 2,
                     linear(183, 79, 194, 97, {{0, hex(0xf4f4f4)}, {1, hex(0x9a9a9a)}})));
    v.push_back(rect("shunt", 127, 77, 175, 99, 4,
                     linear(0, 77, 0, 99, {{0, hex(0x4a4a4a)}, {0.45, hex(0x161616)}, {1, hex(0x050505)}})));
    v.push_back(sizes(rect("shunt glint", 133, 82, 145, 87, 2.5, solid(0xffffff, 0.9)), 32));
    return v;
}

// ---- Shapes at one size, in pixels ---------------------------------------

struct Prim {
    enum class Kind { Box, Disc, Annulus, Stroke };
    Kind kind = Kind::Box;
    const char* what = "";
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // Box, Stroke ends; Disc/Annulus centre in x0, y0
    double r = 0, r2 = 0;                   // Box corner radius; Disc radius; Annulus outer, inner
    bool notch = false;                     // Box: corners clipped by one whole pixel
    double width = 0;                       // Stroke
    bool aliased = false;                   // each pixel wholly in or out, by its centre
    const IconPaint* paint = nullptr;
    // Where the paint's canvas coordinates land: pixel = canvas * k + t. Snapping
    // a shape moves its paint with it, so a gradient keeps its place on the shape.
    double kx = 1, ky = 1, tx = 0, ty = 0;
};

double snap(double v) { return std::round(v); }

// Snaps a box edge to a whole pixel; a tie goes outwards, away from the box's
// other edge, so a box whose edges both sit on half pixels keeps its centre.
double snap_edge(double v, bool low) {
    const double f = std::floor(v);
    if (std::abs(v - f - 0.5) < 1e-9) return low ? f : f + 1;
    return std::round(v);
}

// Sets the paint transform that takes the canvas span [a0, a1] to the pixel span [b0, b1].
void map_axis(double a0, double a1, double b0, double b1, double sc, double& k, double& t) {
    k = a1 > a0 ? (b1 - b0) / (a1 - a0) : sc;
    t = b0 - a0 * k;
}

void add_box(std::vector<Prim>& out, const IconShape& s, double sc, bool hinted) {
    double x0 = s.x0 * sc, y0 = s.y0 * sc, x1 = s.x1 * sc, y1 = s.y1 * sc, r = s.r * sc, b = s.border * sc;
    bool notch = false;
    if (hinted) {
        x0 = snap_edge(x0, true), y0 = snap_edge(y0, true);
        x1 = std::max(snap_edge(x1, false), x0 + 1), y1 = std::max(snap_edge(y1, false), y0 + 1);
        if (s.border > 0) b = std::max(1.0, snap(b));
        // A corner under a pixel and a half across becomes one clipped pixel, on
        // boxes big enough to keep their shape without it.
        if (r < 1.5) notch = r >= 0.35 && std::min(x1 - x0, y1 - y0) >= 5, r = 0;
        else r = snap(r);
    }
    r = std::min(r, std::min(x1 - x0, y1 - y0) / 2);
    Prim p;
    p.kind = Prim::Kind::Box;
    p.what = s.what;
    map_axis(s.x0, s.x1, x0, x1, sc, p.kx, p.tx);
    map_axis(s.y0, s.y1, y0, y1, sc, p.ky, p.ty);
    if (s.border > 0) {
        p.x0 = x0, p.y0 = y0, p.x1 = x1, p.y1 = y1, p.r = r, p.notch = notch;
        p.paint = &s.border_paint;
        out.push_back(p);
        x0 += b, y0 += b, x1 -= b, y1 -= b, r = std::max(0.0, r - b), notch = false;
    }
    p.x0 = x0, p.y0 = y0, p.x1 = x1, p.y1 = y1, p.r = r, p.notch = notch;
    p.paint = &s.paint;
    out.push_back(p);
}

std::vector<Prim> primitives(const std::vector<IconShape>& shapes, int size) {
    const double sc = size / kIconCanvas;
    const bool hinted = size < kIconHintedBelow;
    std::vector<Prim> out;
    for (const IconShape& s : shapes) {
        if (size < s.min_size || size > s.max_size) continue;
        Prim p;
        p.what = s.what;
        p.paint = &s.paint;
        p.kx = p.ky = sc;
        switch (s.kind) {
        case IconShape::Kind::Rect: add_box(out, s, sc, hinted); break;
        case IconShape::Kind::Circle:
            p.kind = Prim::Kind::Disc;
            p.x0 = s.x0 * sc, p.y0 = s.y0 * sc, p.r = s.r * sc;
            if (hinted) p.r = std::max(0.5, p.r), p.aliased = size <= kIconAliasedCircles;
            out.push_back(p);
            break;
        case IconShape::Kind::Ring: {
            double cx = s.x0 * sc, cy = s.y0 * sc, outer = s.r * sc, rim = s.border * sc;
            double band = (s.r - s.border - s.r_in) * sc;
            if (hinted) {
                // The centre on a pixel corner, so the ring is symmetric; each
                // part at least a pixel wide. Drawn smooth, the radii are whole
                // pixels too, so its top, bottom and sides fall on pixel edges;
                // drawn aliased, as the .ico's ring, they stay as they are.
                cx = snap(cx), cy = snap(cy);
                p.aliased = size <= kIconAliasedCircles;
                if (!p.aliased) outer = snap(outer);
                if (s.border > 0) rim = std::max(1.0, p.aliased ? rim : snap(rim));
                band = std::max(1.0, p.aliased ? band : snap(band));
            }
            const double mid = outer - rim, inner = mid - band;
            map_axis(s.x0 - s.r, s.x0 + s.r, cx - outer, cx + outer, sc, p.kx, p.tx);
            map_axis(s.y0 - s.r, s.y0 + s.r, cy - outer, cy + outer, sc, p.ky, p.ty);
            p.kind = Prim::Kind::Annulus;
            p.x0 = cx, p.y0 = cy;
            if (s.border > 0) {
                // The rim reaches halfway under the band, so their edges never
                // meet side by side (which would let the background through).
                p.r = outer, p.r2 = p.aliased ? mid : mid - band / 2;
                p.paint = &s.border_paint;
                out.push_back(p);
            }
            p.r = mid, p.r2 = inner;
            p.paint = &s.paint;
            out.push_back(p);
            break;
        }
        case IconShape::Kind::Line:
            if (hinted) {
                // A whole-pixel box over the line and its caps.
                const double w = std::max(1.0, snap(s.width * sc)), half = s.width / 2;
                IconShape box = rect(s.what, 0, 0, 0, 0, 0, s.paint);
                if (s.y0 == s.y1) {
                    const double top = snap(s.y0 * sc - w / 2);
                    box.x0 = std::min(s.x0, s.x1) - half, box.x1 = std::max(s.x0, s.x1) + half;
                    box.y0 = top / sc, box.y1 = (top + w) / sc;
                } else {
                    const double left = snap(s.x0 * sc - w / 2);
                    box.y0 = std::min(s.y0, s.y1) - half, box.y1 = std::max(s.y0, s.y1) + half;
                    box.x0 = left / sc, box.x1 = (left + w) / sc;
                }
                std::vector<Prim> one;
                add_box(one, box, sc, true);
                one.front().paint = &s.paint;
                out.push_back(one.front());
            } else {
                p.kind = Prim::Kind::Stroke;
                p.x0 = s.x0 * sc, p.y0 = s.y0 * sc, p.x1 = s.x1 * sc, p.y1 = s.y1 * sc, p.width = s.width * sc;
                out.push_back(p);
            }
            break;
        }
    }
    return out;
}

// ---- cairo ------------------------------------------------------------------

void box_path(cairo_t* cr, const Prim& p) {
    const double x0 = p.x0, y0 = p.y0, x1 = p.x1, y1 = p.y1, r = p.r;
    cairo_new_path(cr);
    if (p.notch) {
        cairo_move_to(cr, x0 + 1, y0);
        cairo_line_to(cr, x1 - 1, y0);
        cairo_line_to(cr, x1 - 1, y0 + 1);
        cairo_line_to(cr, x1, y0 + 1);
        cairo_line_to(cr, x1, y1 - 1);
        cairo_line_to(cr, x1 - 1, y1 - 1);
        cairo_line_to(cr, x1 - 1, y1);
        cairo_line_to(cr, x0 + 1, y1);
        cairo_line_to(cr, x0 + 1, y1 - 1);
        cairo_line_to(cr, x0, y1 - 1);
        cairo_line_to(cr, x0, y0 + 1);
        cairo_line_to(cr, x0 + 1, y0 + 1);
        cairo_close_path(cr);
    } else if (r <= 0) {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    } else {
        cairo_arc(cr, x1 - r, y0 + r, r, -kPi / 2, 0);
        cairo_arc(cr, x1 - r, y1 - r, r, 0, kPi / 2);
        cairo_arc(cr, x0 + r, y1 - r, r, kPi / 2, kPi);
        cairo_arc(cr, x0 + r, y0 + r, r, kPi, 3 * kPi / 2);
        cairo_close_path(cr);
    }
}

void set_paint(cairo_t* cr, const Prim& prim) {
    const IconPaint& paint = *prim.paint;
    auto rgba = [](const IconColour& c) {
        return std::array<double, 4>{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.alpha};
    };
    if (paint.kind == IconPaint::Kind::Solid) {
        const auto c = rgba(paint.colour);
        cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
        return;
    }
    cairo_pattern_t* pat = paint.kind == IconPaint::Kind::Linear
                               ? cairo_pattern_create_linear(paint.x0, paint.y0, paint.x1, paint.y1)
                               : cairo_pattern_create_radial(paint.x0, paint.y0, 0, paint.x0, paint.y0, paint.r);
    for (const IconStop& st : paint.stops) {
        const auto c = rgba(st.colour);
        cairo_pattern_add_color_stop_rgba(pat, st.offset, c[0], c[1], c[2], c[3]);
    }
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    // The gradient is given on the canvas; the pattern's matrix maps pixels to it.
    cairo_matrix_t m;
    cairo_matrix_init(&m, 1 / prim.kx, 0, 0, 1 / prim.ky, -prim.tx / prim.kx, -prim.ty / prim.ky);
    cairo_pattern_set_matrix(pat, &m);
    cairo_set_source(cr, pat);
    cairo_pattern_destroy(pat);
}

void draw(cairo_t* cr, const Prim& p) {
    set_paint(cr, p);
    cairo_set_antialias(cr, p.aliased ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
    switch (p.kind) {
    case Prim::Kind::Box:
        box_path(cr, p);
        cairo_fill(cr);
        break;
    case Prim::Kind::Disc:
        cairo_new_path(cr);
        cairo_arc(cr, p.x0, p.y0, p.r, 0, 2 * kPi);
        cairo_fill(cr);
        break;
    case Prim::Kind::Annulus:
        cairo_new_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_arc(cr, p.x0, p.y0, p.r, 0, 2 * kPi);
        cairo_close_path(cr);
        cairo_new_sub_path(cr);
        cairo_arc(cr, p.x0, p.y0, p.r2, 0, 2 * kPi);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        break;
    case Prim::Kind::Stroke:
        cairo_new_path(cr);
        cairo_move_to(cr, p.x0, p.y0);
        cairo_line_to(cr, p.x1, p.y1);
        cairo_set_line_width(cr, p.width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        break;
    }
}

// ---- SVG --------------------------------------------------------------------

// A number with at most three decimals and no trailing zeros, independent of
// the locale's decimal mark.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", std::abs(v) < 0.0005 ? 0.0 : v);
    std::string s = buf;
    for (char& c : s)
        if (c == ',') c = '.';
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string colour_hex(const IconColour& c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

}  // namespace

const std::vector<IconShape>& application_icon_shapes() {
    static const std::vector<IconShape> shapes = build_shapes();
    return shapes;
}

std::string application_icon_svg() {
    const int size = int(kIconCanvas);
    const std::vector<Prim> prims = primitives(application_icon_shapes(), size);

    // One gradient element for each distinct gradient, however many shapes use it.
    std::map<const IconPaint*, std::string> ids;
    std::map<std::string, std::string> idOfGradient;
    std::string defs;
    for (const Prim& p : prims) {
        const IconPaint* paint = p.paint;
        if (paint->kind == IconPaint::Kind::Solid || ids.count(paint)) continue;
        const bool lin = paint->kind == IconPaint::Kind::Linear;
        std::string attrs = lin ? " x1=\"" + num(paint->x0) + "\" y1=\"" + num(paint->y0) + "\" x2=\"" +
                                      num(paint->x1) + "\" y2=\"" + num(paint->y1) + "\">\n"
                                : " cx=\"" + num(paint->x0) + "\" cy=\"" + num(paint->y0) + "\" r=\"" +
                                      num(paint->r) + "\" fx=\"" + num(paint->x0) + "\" fy=\"" + num(paint->y0) +
                                      "\">\n";
        for (const IconStop& st : paint->stops) {
            attrs += "      <stop offset=\"" + num(st.offset) + "\" stop-color=\"" + colour_hex(st.colour) + "\"";
            if (st.colour.alpha < 1) attrs += " stop-opacity=\"" + num(st.colour.alpha) + "\"";
            attrs += "/>\n";
        }
        const std::string key = (lin ? "L" : "R") + attrs;
        auto found = idOfGradient.find(key);
        if (found != idOfGradient.end()) {
            ids[paint] = found->second;
            continue;
        }
        const std::string id = "g" + std::to_string(idOfGradient.size() + 1);
        idOfGradient[key] = id;
        ids[paint] = id;
        const char* element = lin ? "linearGradient" : "radialGradient";
        defs += std::string("    <") + element + " id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\"" + attrs +
                "    </" + element + ">\n";
    }

    auto paint_attr = [&](const IconPaint* paint, const char* prop) {
        if (paint->kind != IconPaint::Kind::Solid) return std::string(" ") + prop + "=\"url(#" + ids[paint] + ")\"";
        std::string a = std::string(" ") + prop + "=\"" + colour_hex(paint->colour) + "\"";
        if (paint->colour.alpha < 1) a += std::string(" ") + prop + "-opacity=\"" + num(paint->colour.alpha) + "\"";
        return a;
    };
    auto circle_path = [](double cx, double cy, double r) {
        return "M" + num(cx + r) + "," + num(cy) + " A" + num(r) + "," + num(r) + " 0 1 0 " + num(cx - r) + "," +
               num(cy) + " A" + num(r) + "," + num(r) + " 0 1 0 " + num(cx + r) + "," + num(cy) + " Z";
    };

    std::string body;
    const char* last = nullptr;
    for (const Prim& p : prims) {
        if (last == nullptr || std::string(last) != p.what) body += "  <!-- " + std::string(p.what) + " -->\n";
        last = p.what;
        switch (p.kind) {
        case Prim::Kind::Box:
            if (p.notch) throw std::logic_error("svg: a notched box at the full size");
            body += "  <rect x=\"" + num(p.x0) + "\" y=\"" + num(p.y0) + "\" width=\"" + num(p.x1 - p.x0) +
                    "\" height=\"" + num(p.y1 - p.y0) + "\"";
            if (p.r > 0) body += " rx=\"" + num(p.r) + "\" ry=\"" + num(p.r) + "\"";
            body += paint_attr(p.paint, "fill") + "/>\n";
            break;
        case Prim::Kind::Disc:
            body += "  <circle cx=\"" + num(p.x0) + "\" cy=\"" + num(p.y0) + "\" r=\"" + num(p.r) + "\"" +
                    paint_attr(p.paint, "fill") + "/>\n";
            break;
        case Prim::Kind::Annulus:
            body += "  <path fill-rule=\"evenodd\" d=\"" + circle_path(p.x0, p.y0, p.r) + " " +
                    circle_path(p.x0, p.y0, p.r2) + "\"" + paint_attr(p.paint, "fill") + "/>\n";
            break;
        case Prim::Kind::Stroke:
            body += "  <line x1=\"" + num(p.x0) + "\" y1=\"" + num(p.y0) + "\" x2=\"" + num(p.x1) + "\" y2=\"" +
                    num(p.y1) + "\" fill=\"none\"" + paint_attr(p.paint, "stroke") + " stroke-width=\"" +
                    num(p.width) + "\" stroke-linecap=\"round\"/>\n";
            break;
        }
    }

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(size) +
           "\" height=\"" + std::to_string(size) + "\" viewBox=\"0 0 " + std::to_string(size) + " " +
           std::to_string(size) + "\">\n";
    svg += "  <title>Settings</title>\n";
    svg += "  <desc>The RX-5520 card with a yellow highlight ring over one of its jumpers. "
           "Written by tools/make_assets; do not edit by hand.</desc>\n";
    if (!defs.empty()) svg += "  <defs>\n" + defs + "  </defs>\n";
    svg += body;
    svg += "</svg>\n";
    return svg;
}

void write_application_icon_png(int size, const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    for (const Prim& p : primitives(application_icon_shapes(), size)) draw(cr, p);
    cairo_surface_flush(surface);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    const cairo_status_t written = drawn ? cairo_surface_write_to_png(surface, path.c_str()) : CAIRO_STATUS_NO_MEMORY;
    cairo_surface_destroy(surface);
    if (!drawn || written != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot write " + path);
    std::printf("%s: %dx%d\n", path.c_str(), size, size);
}

}  // namespace assets
