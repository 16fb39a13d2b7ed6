#include "board_photo.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "raster.h"

namespace assets {
namespace {

// Final picture size, and the factor of the working resolution.
constexpr int kW = 600, kH = 500, kS = 3;
constexpr int kHW = kW * kS, kHH = kH * kS;
constexpr double kPi = 3.14159265358979323846;

// The camera looks down slightly from the upper left, so the west and north
// faces of tall parts show and the front openings of the connectors on the
// left edge can be seen. A point z pixels above the board appears shifted by
// (kTiltX * z, kTiltY * z). About 5.9 pixels make a millimetre.
constexpr double kTiltX = 0.13, kTiltY = 0.04;
constexpr double kMm = 5.9;
constexpr double kPitch = 15.0;  // 0.1 inch header pitch

struct Col {
    double r, g, b;
};
constexpr Col rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
Col mix(Col a, Col b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Col scale(Col c, double f) { return {c.r * f, c.g * f, c.b * f}; }

struct P {
    double x, y;
};

// ---------------------------------------------------------------------------
// Cairo layers at working resolution, addressed in final-picture pixels.

class Layer {
public:
    explicit Layer(cairo_format_t format) {
        surface_ = cairo_image_surface_create(format, kHW, kHH);
        cr_ = cairo_create(surface_);
        cairo_scale(cr_, kS, kS);
        cairo_set_source_rgba(cr_, 0, 0, 0, 1);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    }
    ~Layer() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    cairo_t* cr() const { return cr_; }

    // Coverage of an alpha-only layer, or the alpha of a colour layer, 0..1.
    Plane alpha() const {
        cairo_surface_flush(surface_);
        Plane p(kHW, kHH);
        const unsigned char* d = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        const bool a8 = cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_A8;
        for (int y = 0; y < kHH; ++y)
            for (int x = 0; x < kHW; ++x)
                p.at(x, y) = (a8 ? d[y * stride + x] : d[y * stride + x * 4 + 3]) / 255.0f;
        return p;
    }
    // Premultiplied colour channels of a colour layer, 0..1.
    void colour(Plane& r, Plane& g, Plane& b) const {
        cairo_surface_flush(surface_);
        r = Plane(kHW, kHH);
        g = Plane(kHW, kHH);
        b = Plane(kHW, kHH);
        const unsigned char* d = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        for (int y = 0; y < kHH; ++y)
            for (int x = 0; x < kHW; ++x) {
                const unsigned char* px = d + y * stride + x * 4;
                b.at(x, y) = px[0] / 255.0f;
                g.at(x, y) = px[1] / 255.0f;
                r.at(x, y) = px[2] / 255.0f;
            }
    }

private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void set(cairo_t* cr, Col c, double a = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
    cairo_close_path(cr);
}

// Fills the current path with a linear gradient between two colours.
void fill_gradient(cairo_t* cr, P a, P b, Col ca, Col cb, double alpha = 1.0) {
    cairo_pattern_t* pat = cairo_pattern_create_linear(a.x, a.y, b.x, b.y);
    cairo_pattern_add_color_stop_rgba(pat, 0, ca.r, ca.g, ca.b, alpha);
    cairo_pattern_add_color_stop_rgba(pat, 1, cb.r, cb.g, cb.b, alpha);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
}

enum class Anchor { Left, Centre, Right };

// Text whose ink box is anchored at x (left, centre or right edge) and whose
// ink box is vertically centred on y, optionally turned about that point.
void text(cairo_t* cr, const std::string& s, const char* font, double size, double x, double y, Anchor anchor,
          double angle = 0.0) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), fo);
    cairo_font_options_destroy(fo);
    PangoFontDescription* fd = pango_font_description_from_string(font);
    pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(layout, s.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    const double ix = ink.x / double(PANGO_SCALE), iy = ink.y / double(PANGO_SCALE);
    const double iw = ink.width / double(PANGO_SCALE), ih = ink.height / double(PANGO_SCALE);
    double ox = anchor == Anchor::Left ? 0 : anchor == Anchor::Centre ? -iw / 2 : -iw;
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, ox - ix, -ih / 2 - iy);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

constexpr const char* kSilkFont = "Liberation Sans Narrow Bold";
constexpr const char* kMarkFont = "Liberation Sans Narrow";

// ---------------------------------------------------------------------------
// Solid-looking parts in the tilted view.

P tilt(P p, double z) { return {p.x + kTiltX * z, p.y + kTiltY * z}; }

struct BoxColours {
    Col top, west, north;
};

// A box standing on the footprint (x, y, w, h) from height z0 to z1. Returns
// the top face's top-left corner.
P box(cairo_t* cr, double x, double y, double w, double h, double z0, double z1, const BoxColours& c) {
    P b = tilt({x, y}, z0), t = tilt({x, y}, z1);
    // West face.
    cairo_move_to(cr, b.x, b.y);
    cairo_line_to(cr, b.x, b.y + h);
    cairo_line_to(cr, t.x, t.y + h);
    cairo_line_to(cr, t.x, t.y);
    cairo_close_path(cr);
    set(cr, c.west);
    cairo_fill(cr);
    // North face.
    cairo_move_to(cr, b.x, b.y);
    cairo_line_to(cr, b.x + w, b.y);
    cairo_line_to(cr, t.x + w, t.y);
    cairo_line_to(cr, t.x, t.y);
    cairo_close_path(cr);
    set(cr, c.north);
    cairo_fill(cr);
    cairo_rectangle(cr, t.x, t.y, w, h);
    set(cr, c.top);
    cairo_fill(cr);
    return t;
}

// The side of an upright cylinder (its hull between bottom and top circles),
// shaded across its width, without the top disc.
void cylinder_side(cairo_t* cr, P c, double r, double z0, double z1, Col lit, Col dark) {
    P b = tilt(c, z0), t = tilt(c, z1);
    const double dx = t.x - b.x, dy = t.y - b.y, len = std::hypot(dx, dy);
    const double nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 1;
    circle(cr, b.x, b.y, r);
    circle(cr, t.x, t.y, r);
    cairo_move_to(cr, b.x + nx * r, b.y + ny * r);
    cairo_line_to(cr, t.x + nx * r, t.y + ny * r);
    cairo_line_to(cr, t.x - nx * r, t.y - ny * r);
    cairo_line_to(cr, b.x - nx * r, b.y - ny * r);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    fill_gradient(cr, {b.x - r, b.y - r * 0.3}, {b.x + r, b.y + r * 0.3}, lit, dark);
}

const BoxColours kBlackPlastic{rgb8(26, 26, 28), rgb8(12, 12, 13), rgb8(18, 18, 19)};
const BoxColours kGoldPin{rgb8(236, 200, 118), rgb8(150, 112, 52), rgb8(196, 156, 80)};
const BoxColours kTinLead{rgb8(206, 208, 212), rgb8(120, 122, 126), rgb8(160, 162, 166)};
const Col kGoldPad = rgb8(214, 172, 96);

// ---------------------------------------------------------------------------
// The circuit board: copper, mask openings, holes, silk screen and parts.

class Pcb {
public:
    Layer outline{CAIRO_FORMAT_A8};    // the board itself
    Layer edge{CAIRO_FORMAT_A8};       // its visible cut edge
    Layer copper{CAIRO_FORMAT_A8};     // traces, pads, vias
    Layer clearance{CAIRO_FORMAT_A8};  // gap kept around them in the pour
    Layer pour{CAIRO_FORMAT_A8};       // where the ground pour may go
    Layer open{CAIRO_FORMAT_A8};       // solder-mask openings
    Layer solder{CAIRO_FORMAT_A8};     // pads covered with reflowed solder
    Layer holes{CAIRO_FORMAT_A8};      // drilled through
    Layer tent{CAIRO_FORMAT_A8};       // via holes covered by mask
    Layer silk{CAIRO_FORMAT_A8};
    Layer low{CAIRO_FORMAT_ARGB32};    // flat parts: chips, passives
    Layer tall{CAIRO_FORMAT_ARGB32};   // connectors, headers, LED, capacitors
    Layer dust{CAIRO_FORMAT_A8};       // specks and lint on the board

    static constexpr double kClear = 1.5;
    Rng placement{8675309};  // how far each fitted part sits off its pads

    void smd_pad(double cx, double cy, double w, double h, bool soldered = true) {
        for (cairo_t* cr : {copper.cr(), open.cr()}) {
            cairo_rectangle(cr, cx - w / 2, cy - h / 2, w, h);
            cairo_fill(cr);
        }
        cairo_rectangle(clearance.cr(), cx - w / 2 - kClear, cy - h / 2 - kClear, w + 2 * kClear, h + 2 * kClear);
        cairo_fill(clearance.cr());
        if (soldered) {
            rounded_rect(solder.cr(), cx - w / 2 + 0.2, cy - h / 2 + 0.2, w - 0.4, h - 0.4, std::min(w, h) * 0.3);
            cairo_fill(solder.cr());
        }
    }

    void th_pad(double cx, double cy, double r, double drill, bool square = false, bool ground = false) {
        for (cairo_t* cr : {copper.cr(), open.cr()}) {
            if (square) cairo_rectangle(cr, cx - r, cy - r, 2 * r, 2 * r);
            else circle(cr, cx, cy, r);
            cairo_fill(cr);
        }
        if (!ground) {
            circle(clearance.cr(), cx, cy, r * (square ? 1.42 : 1.0) + kClear);
            cairo_fill(clearance.cr());
        }
        circle(holes.cr(), cx, cy, drill);
        cairo_fill(holes.cr());
    }

    void via(double x, double y, bool tented = true, bool ground = false) {
        circle(copper.cr(), x, y, 2.5);
        cairo_fill(copper.cr());
        if (!ground) {
            circle(clearance.cr(), x, y, 2.5 + kClear);
            cairo_fill(clearance.cr());
        }
        if (tented) {
            circle(tent.cr(), x, y, 1.2);
            cairo_fill(tent.cr());
        } else {
            circle(open.cr(), x, y, 2.7);
            cairo_fill(open.cr());
            circle(holes.cr(), x, y, 1.15);
            cairo_fill(holes.cr());
        }
    }

    void trace(const std::vector<P>& pts, double width, bool ground = false) {
        if (pts.size() < 2) return;
        auto path = [&](cairo_t* cr) {
            cairo_move_to(cr, pts[0].x, pts[0].y);
            for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
        };
        path(copper.cr());
        cairo_set_line_width(copper.cr(), width);
        cairo_stroke(copper.cr());
        if (!ground) {
            path(clearance.cr());
            cairo_set_line_width(clearance.cr(), width + 2 * kClear);
            cairo_stroke(clearance.cr());
        }
    }

    // Octilinear route: straight, then 45 degrees, then straight, the first
    // leg horizontal or vertical.
    static std::vector<P> route(P a, P b, bool horizontalFirst = true) {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double ax = std::abs(dx), ay = std::abs(dy), sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
        std::vector<P> pts{a};
        if (horizontalFirst) {
            if (ax > ay) pts.push_back({a.x + sx * (ax - ay), a.y});
            else pts.push_back(a);
            P d = pts.back();
            const double m = std::min(ax, ay);
            pts.push_back({d.x + sx * m, d.y + sy * m});
        } else {
            if (ay > ax) pts.push_back({a.x, a.y + sy * (ay - ax)});
            else pts.push_back(a);
            P d = pts.back();
            const double m = std::min(ax, ay);
            pts.push_back({d.x + sx * m, d.y + sy * m});
        }
        pts.push_back(b);
        return pts;
    }

    void silk_rect(double x, double y, double w, double h, double lw = 0.85) {
        cairo_rectangle(silk.cr(), x, y, w, h);
        cairo_set_line_width(silk.cr(), lw);
        cairo_stroke(silk.cr());
    }
    void silk_line(std::initializer_list<P> pts, double lw = 0.85) {
        auto it = pts.begin();
        cairo_move_to(silk.cr(), it->x, it->y);
        for (++it; it != pts.end(); ++it) cairo_line_to(silk.cr(), it->x, it->y);
        cairo_set_line_width(silk.cr(), lw);
        cairo_stroke(silk.cr());
    }
    void silk_text(const std::string& s, double size, double x, double y, Anchor a = Anchor::Centre,
                   double angle = 0.0) {
        text(silk.cr(), s, kSilkFont, size, x, y, a, angle);
    }
};

// ---------------------------------------------------------------------------
// Parts.

// Reflowed parts never sit exactly square on their pads: while alive, turns
// and nudges what is drawn on the parts layer about the part's centre.
class Seated {
public:
    Seated(Pcb& pcb, cairo_t* cr, double cx, double cy, double maxDegrees, double maxShift) : cr_(cr) {
        const double a = pcb.placement.range(-maxDegrees, maxDegrees) * kPi / 180.0;
        const double dx = pcb.placement.range(-maxShift, maxShift), dy = pcb.placement.range(-maxShift, maxShift);
        cairo_save(cr_);
        cairo_translate(cr_, cx + dx, cy + dy);
        cairo_rotate(cr_, a);
        cairo_translate(cr_, -cx, -cy);
    }
    ~Seated() { cairo_restore(cr_); }
    Seated(const Seated&) = delete;
    Seated& operator=(const Seated&) = delete;

private:
    cairo_t* cr_;
};

// A row of three pins at 0.1 inch with an optional shunt over the left
// (shunt 1) or right (shunt 2) pair. (x, y) is the footprint's top-left
// corner; the pins run left to right.
void jumper_header(Pcb& pcb, double x, double y, int shunt) {
    const double w = 3 * kPitch, h = kPitch, cy = y + h / 2;
    for (int i = 0; i < 3; ++i) pcb.th_pad(x + kPitch / 2 + i * kPitch, cy, 4.2, 1.9, i == 0);
    pcb.silk_rect(x - 1.6, y - 1.6, w + 3.2, h + 3.2);

    cairo_t* cr = pcb.tall.cr();
    const double zBase = 2.5 * kMm, zPin = 8.4 * kMm, zShunt = 8.6 * kMm;
    P t = box(cr, x, y, w, h, 0, zBase, {rgb8(40, 40, 43), rgb8(16, 16, 17), rgb8(26, 26, 28)});
    // Moulded grooves between the pin positions and a faint sheen on the top.
    cairo_set_line_width(cr, 0.7);
    for (int i = 1; i < 3; ++i) {
        cairo_move_to(cr, t.x + i * kPitch, t.y + 0.5);
        cairo_line_to(cr, t.x + i * kPitch, t.y + h - 0.5);
    }
    set(cr, rgb8(8, 8, 9));
    cairo_stroke(cr);
    cairo_rectangle(cr, t.x, t.y, w, h);
    fill_gradient(cr, {t.x, t.y}, {t.x, t.y + h}, rgb8(70, 70, 74), rgb8(20, 20, 22), 0.35);

    auto pin = [&](int i) {
        const double px = x + kPitch / 2 + i * kPitch, s = 0.64 * kMm;
        P pt = box(cr, px - s / 2, cy - s / 2, s, s, zBase, zPin, kGoldPin);
        cairo_rectangle(cr, pt.x, pt.y, s * 0.55, s * 0.55);
        set(cr, rgb8(255, 236, 180), 0.8);
        cairo_fill(cr);
    };
    auto shuntBody = [&](int first) {
        const double sx = x + kPitch / 2 + first * kPitch + kPitch / 2;  // centre of the pin pair
        const double len = 5.0 * kMm, wid = 2.45 * kMm;
        P st = box(cr, sx - len / 2, cy - wid / 2, len, wid, zBase - 1.0, zShunt,
                   {rgb8(40, 40, 44), rgb8(12, 12, 13), rgb8(24, 24, 26)});
        cairo_rectangle(cr, st.x, st.y, len, wid);
        fill_gradient(cr, {st.x, st.y}, {st.x + len * 0.3, st.y + wid}, rgb8(76, 76, 82), rgb8(30, 30, 33));
        // A grip recess and a soft highlight along the top's upper edge.
        rounded_rect(cr, st.x + len * 0.18, st.y + wid * 0.25, len * 0.64, wid * 0.5, 1.2);
        set(cr, rgb8(14, 14, 15));
        cairo_fill(cr);
        cairo_rectangle(cr, st.x + 1, st.y + 0.8, len - 2, 1.6);
        set(cr, rgb8(120, 122, 128), 0.35);
        cairo_fill(cr);
        cairo_rectangle(cr, st.x + 0.5, st.y + 0.5, 1.4, wid - 1);
        set(cr, rgb8(100, 100, 106), 0.25);
        cairo_fill(cr);
    };
    // East to west, so parts nearer the camera cover those behind them.
    for (int i = 2; i >= 0; --i) {
        const bool covered = (shunt == 1 && i <= 1) || (shunt == 2 && i >= 1);
        if (!covered) pin(i);
        if (shunt == 2 && i == 1) shuntBody(1);
        if (shunt == 1 && i == 0) shuntBody(0);
    }
}

// The shrouded 2 x 25 header standing along the right edge. (x, y) is the
// shroud's top-left corner; pin 1 is at the top of the left column.
void box_header(Pcb& pcb, double x, double y, double w, double h, double pinTopY) {
    const double colL = x + w / 2 - kPitch / 2, colR = x + w / 2 + kPitch / 2;
    for (int i = 0; i < 25; ++i) {
        pcb.th_pad(colL, pinTopY + i * kPitch, 4.3, 1.9, i == 0);
        pcb.th_pad(colR, pinTopY + i * kPitch, 4.3, 1.9, false, true);
    }
    pcb.silk_rect(x - 2, y - 2, w + 4, h + 4);
    // Pin 1 mark.
    cairo_t* s = pcb.silk.cr();
    cairo_move_to(s, x - 9, pinTopY - 4);
    cairo_line_to(s, x - 4, pinTopY);
    cairo_line_to(s, x - 9, pinTopY + 4);
    cairo_close_path(s);
    cairo_fill(s);
    pcb.silk_text("1", 7.5, x - 7, pinTopY - 10);
    pcb.silk_text("49", 7.5, x - 8, pinTopY + 24 * kPitch + 11);

    cairo_t* cr = pcb.tall.cr();
    const double zTop = 9.0 * kMm, zFloor = 3.0 * kMm, wall = 1.0 * kMm;
    const double keyY = pinTopY + 12 * kPitch, keyLen = 4.5 * kMm;
    // Outer shell.
    P t = box(cr, x, y, w, h, 0, zTop, {rgb8(30, 30, 32), rgb8(13, 13, 14), rgb8(20, 20, 21)});
    // The polarising key: a slot in the west wall, showing the floor inside.
    {
        P kb = tilt({x, keyY - keyLen / 2}, zFloor);
        cairo_rectangle(cr, kb.x, kb.y, t.x - kb.x + wall, keyLen);
        set(cr, rgb8(16, 16, 17));
        cairo_fill(cr);
        cairo_rectangle(cr, t.x, t.y + (keyY - keyLen / 2 - y), wall + 0.5, keyLen);
        set(cr, rgb8(10, 10, 11));
        cairo_fill(cr);
    }
    // The cavity: inner walls facing the camera, then the floor, clipped to the opening.
    const double ix = t.x + wall, iy = t.y + wall, iw = w - 2 * wall, ih = h - 2 * wall;
    cairo_save(cr);
    cairo_rectangle(cr, ix, iy, iw, ih);
    cairo_clip(cr);
    cairo_rectangle(cr, ix, iy, iw, ih);
    set(cr, rgb8(22, 22, 24));
    cairo_fill(cr);
    P f = tilt({x + wall, y + wall}, zFloor);
    cairo_rectangle(cr, f.x, f.y, iw, ih);
    set(cr, rgb8(11, 11, 12));
    cairo_fill(cr);
    // Pins, from the south-east so nearer ones overlap farther ones.
    for (int i = 24; i >= 0; --i)
        for (double px : {colR, colL}) {
            const double py = pinTopY + i * kPitch, s = 0.64 * kMm;
            P pt = box(cr, px - s / 2, py - s / 2, s, s, zFloor, zTop - 0.8 * kMm, kGoldPin);
            cairo_rectangle(cr, pt.x, pt.y, s * 0.6, s * 0.6);
            set(cr, rgb8(255, 238, 184), 0.85);
            cairo_fill(cr);
        }
    cairo_restore(cr);
    // Rim sheen.
    cairo_rectangle(cr, t.x, t.y, w, h);
    cairo_rectangle(cr, ix, iy, iw, ih);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fill_gradient(cr, {t.x, t.y}, {t.x + w, t.y + h * 0.3}, rgb8(90, 90, 96), rgb8(40, 40, 44), 0.45);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_rectangle(cr, t.x, t.y + (keyY - keyLen / 2 - y), wall + 0.6, keyLen);
    set(cr, rgb8(12, 12, 13));
    cairo_fill(cr);
}

// USB type B receptacle, its front at x0 facing west, footprint (x0, y0, 96, 71).
void usb_b(Pcb& pcb, double x0, double y0) {
    const double d = 16.0 * kMm, w = 12.0 * kMm, hgt = 10.9 * kMm;
    // Contacts and the two shell legs, under the body.
    for (int i = 0; i < 4; ++i)
        pcb.th_pad(x0 + d - 10 - (i % 2) * 2.0 * kMm, y0 + w / 2 - 1.25 * kMm * 1.5 + i * 1.25 * kMm, 3.5, 1.6);
    pcb.th_pad(x0 + d - 30, y0 - 0.5, 5.5, 3.0, false, true);
    pcb.th_pad(x0 + d - 30, y0 + w + 0.5, 5.5, 3.0, false, true);
    pcb.silk_line({{x0 + d + 3, y0 - 3}, {x0 + d + 3, y0 + w + 3}});

    cairo_t* cr = pcb.tall.cr();
    const Col metal = rgb8(186, 189, 194);
    P t = box(cr, x0, y0, d, w, 0, hgt, {metal, rgb8(118, 120, 126), rgb8(150, 152, 158)});
    // The front face seen edge-on: the port opening with its chamfered upper
    // corners, the plastic tongue and its contacts.
    auto front = [&](double v, double z) { return tilt({x0, y0 + v}, z); };
    const double ow = 8.45 * kMm, oh = 7.8 * kMm, ov = (w - ow) / 2, oz = 1.2 * kMm, ch = 1.4 * kMm;
    P p1 = front(ov, oz), p2 = front(ov + ow, oz), p3 = front(ov + ow, oz + oh - ch), p4 = front(ov + ow - ch, oz + oh),
      p5 = front(ov + ch, oz + oh), p6 = front(ov, oz + oh - ch);
    cairo_move_to(cr, p1.x, p1.y);
    for (P q : {p2, p3, p4, p5, p6}) cairo_line_to(cr, q.x, q.y);
    cairo_close_path(cr);
    set(cr, rgb8(8, 8, 9));
    cairo_fill(cr);
    const P tongue[] = {front(ov + 1.9 * kMm, oz + 3.0 * kMm), front(ov + ow - 1.9 * kMm, oz + 3.0 * kMm),
                        front(ov + ow - 1.9 * kMm, oz + 5.6 * kMm), front(ov + 1.9 * kMm, oz + 5.6 * kMm)};
    cairo_move_to(cr, tongue[0].x, tongue[0].y);
    for (P q : tongue) cairo_line_to(cr, q.x, q.y);
    cairo_close_path(cr);
    set(cr, rgb8(235, 235, 230));
    cairo_fill(cr);
    for (int i = 0; i < 4; ++i) {
        P c = front(ov + 2.4 * kMm + i * 1.1 * kMm, oz + 5.7 * kMm);
        cairo_rectangle(cr, c.x - 0.3, c.y - 2.0, 0.9, 4.0);
        set(cr, rgb8(220, 180, 100));
        cairo_fill(cr);
    }
    // Top of the shell: brushed sheet metal lit from the upper left.
    cairo_rectangle(cr, t.x, t.y, d, w);
    fill_gradient(cr, {t.x, t.y}, {t.x + d, t.y + w}, rgb8(232, 234, 238), rgb8(150, 152, 158), 0.9);
    Rng rng(4242);
    cairo_set_line_width(cr, 0.35);
    for (int i = 0; i < 90; ++i) {
        double yy = t.y + 1 + rng.uniform() * (w - 2);
        double xa = t.x + rng.uniform() * d * 0.6, xb = std::min(t.x + d - 1, xa + 10 + rng.uniform() * 40);
        cairo_move_to(cr, xa, yy);
        cairo_line_to(cr, xb, yy);
        set(cr, rng.uniform() < 0.5 ? rgb8(255, 255, 255) : rgb8(120, 122, 128), 0.18);
        cairo_stroke(cr);
    }
    // Folded rear edge, the seam and two stamped spring tabs.
    cairo_rectangle(cr, t.x + d - 5, t.y, 5, w);
    fill_gradient(cr, {t.x + d - 5, 0}, {t.x + d, 0}, rgb8(200, 202, 206), rgb8(110, 112, 118));
    cairo_set_line_width(cr, 0.8);
    cairo_move_to(cr, t.x + 2, t.y + w / 2);
    cairo_line_to(cr, t.x + d - 6, t.y + w / 2);
    set(cr, rgb8(96, 98, 104), 0.7);
    cairo_stroke(cr);
    for (double yy : {t.y + w * 0.27, t.y + w * 0.73}) {
        double tx = t.x + 14, tw = 26, th = 7;
        cairo_move_to(cr, tx, yy - th / 2);
        cairo_line_to(cr, tx + tw, yy - th / 2);
        cairo_line_to(cr, tx + tw, yy + th / 2);
        cairo_line_to(cr, tx, yy + th / 2);
        set(cr, rgb8(70, 72, 78), 0.9);
        cairo_set_line_width(cr, 0.9);
        cairo_stroke(cr);
        cairo_rectangle(cr, tx + 1, yy - th / 2 + 1, tw - 2, 2);
        set(cr, rgb8(255, 255, 255), 0.35);
        cairo_fill(cr);
    }
    for (double yy : {t.y + 9.0, t.y + w - 9.0}) {
        circle(cr, t.x + d - 22, yy, 2.6);
        fill_gradient(cr, {t.x + d - 25, yy - 3}, {t.x + d - 19, yy + 3}, rgb8(110, 112, 118), rgb8(240, 242, 246));
    }
    // Edge highlight along the front and upper edges of the top.
    cairo_rectangle(cr, t.x, t.y, d, 1.1);
    set(cr, rgb8(255, 255, 255), 0.55);
    cairo_fill(cr);
    cairo_rectangle(cr, t.x, t.y, 1.1, w);
    set(cr, rgb8(255, 255, 255), 0.4);
    cairo_fill(cr);
}

// Barrel power jack, its front at x0 facing west, footprint (x0, y0, 83, 53).
void dc_jack(Pcb& pcb, double x0, double y0) {
    const double d = 13.4 * kMm, w = 9.0 * kMm, hgt = 11.0 * kMm;
    pcb.th_pad(x0 + d - 6, y0 + w / 2, 5.0, 2.2);
    pcb.th_pad(x0 + d - 36, y0 + w / 2, 5.0, 2.2);
    pcb.th_pad(x0 + d - 22, y0 + w + 2, 4.5, 2.0);
    pcb.silk_line({{x0 + d + 3, y0 - 3}, {x0 + d + 3, y0 + w + 4}});

    cairo_t* cr = pcb.tall.cr();
    P t = box(cr, x0, y0, d, w, 0, hgt, {rgb8(28, 28, 30), rgb8(15, 15, 16), rgb8(22, 22, 23)});
    // Front face: the round opening, seen at a glancing angle, and its centre pin.
    const double zc = hgt * 0.5, r = 3.2 * kMm;
    P c = tilt({x0, y0 + w / 2}, zc);
    auto ellipse = [&](double cx, double cy, double rx, double ry) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
        cairo_restore(cr);
    };
    ellipse(c.x + 0.2, c.y, kTiltX * r * 1.05 + 1.1, r * 1.15);
    set(cr, rgb8(78, 78, 82));
    cairo_fill(cr);
    ellipse(c.x + 0.3, c.y, kTiltX * r * 0.9 + 0.5, r);
    set(cr, rgb8(3, 3, 3));
    cairo_fill(cr);
    ellipse(c.x + 0.6, c.y, 0.9, 1.0 * kMm);
    set(cr, rgb8(200, 200, 204));
    cairo_fill(cr);
    // Top: a moulded body with a rounded nose over the barrel and a ribbed rear.
    const double nose = 5.0 * kMm;
    cairo_rectangle(cr, t.x, t.y, nose, w);
    cairo_pattern_t* pat = cairo_pattern_create_linear(0, t.y, 0, t.y + w);
    cairo_pattern_add_color_stop_rgb(pat, 0.0, 0.06, 0.06, 0.065);
    cairo_pattern_add_color_stop_rgb(pat, 0.28, 0.30, 0.30, 0.32);
    cairo_pattern_add_color_stop_rgb(pat, 0.45, 0.14, 0.14, 0.15);
    cairo_pattern_add_color_stop_rgb(pat, 1.0, 0.04, 0.04, 0.045);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
    cairo_rectangle(cr, t.x + nose, t.y, d - nose, w);
    fill_gradient(cr, {t.x + nose, t.y}, {t.x + d, t.y + w}, rgb8(52, 52, 56), rgb8(22, 22, 24));
    cairo_set_line_width(cr, 0.8);
    for (int i = 0; i < 4; ++i) {
        double xx = t.x + d - 6 - i * 4.5;
        cairo_move_to(cr, xx, t.y + 6);
        cairo_line_to(cr, xx, t.y + w - 6);
        set(cr, rgb8(12, 12, 13), 0.9);
        cairo_stroke(cr);
        cairo_move_to(cr, xx + 1.2, t.y + 6);
        cairo_line_to(cr, xx + 1.2, t.y + w - 6);
        set(cr, rgb8(80, 80, 86), 0.5);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, t.x + nose, t.y + 1);
    cairo_line_to(cr, t.x + nose, t.y + w - 1);
    set(cr, rgb8(8, 8, 9));
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
}

// A 3 mm green LED standing on the board.
void led_3mm(Pcb& pcb, double cx, double cy) {
    pcb.th_pad(cx - 1.27 * kMm, cy, 3.4, 1.5, true);
    pcb.th_pad(cx + 1.27 * kMm, cy, 3.4, 1.5);
    // Outline with the flat on the cathode side.
    cairo_t* s = pcb.silk.cr();
    const double r = 2.0 * kMm + 1.5;
    cairo_arc(s, cx, cy, r, 0.5, 2 * kPi - 0.5);
    cairo_close_path(s);
    cairo_set_line_width(s, 0.85);
    cairo_stroke(s);

    cairo_t* cr = pcb.tall.cr();
    const double rf = 1.9 * kMm, rb = 1.5 * kMm, z0 = 1.0 * kMm, zf = 2.0 * kMm, zt = 5.8 * kMm;
    // Legs between the board and the flange.
    for (double lx : {cx - 1.27 * kMm, cx + 1.27 * kMm}) box(cr, lx - 1.2, cy - 1.2, 2.4, 2.4, 0, z0, kTinLead);
    const Col g1 = rgb8(96, 190, 92), g2 = rgb8(18, 74, 28);
    cylinder_side(cr, {cx, cy}, rf, z0, zf, g1, g2);
    P ft = tilt({cx, cy}, zf);
    circle(cr, ft.x, ft.y, rf);
    set(cr, rgb8(54, 140, 60));
    cairo_fill(cr);
    cylinder_side(cr, {cx, cy}, rb, zf, zt, g1, g2);
    // The dome, translucent green, with the lead frame's cup showing through
    // and a specular reflection of the lamp.
    P tp = tilt({cx, cy}, zt);
    circle(cr, tp.x, tp.y, rb);
    cairo_pattern_t* pat = cairo_pattern_create_radial(tp.x - 2, tp.y - 2, 0.5, tp.x, tp.y, rb);
    cairo_pattern_add_color_stop_rgb(pat, 0, 0.62, 0.92, 0.58);
    cairo_pattern_add_color_stop_rgb(pat, 0.55, 0.26, 0.68, 0.30);
    cairo_pattern_add_color_stop_rgb(pat, 1, 0.08, 0.34, 0.12);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
    cairo_rectangle(cr, tp.x - 1.4, tp.y - 2.2, 3.2, 4.4);
    set(cr, rgb8(30, 60, 30), 0.45);
    cairo_fill(cr);
    cairo_rectangle(cr, tp.x + 2.0, tp.y - 0.6, 1.6, 1.2);
    set(cr, rgb8(30, 60, 30), 0.35);
    cairo_fill(cr);
    circle(cr, tp.x - 3.0, tp.y - 3.0, 1.9);
    cairo_pattern_t* hl = cairo_pattern_create_radial(tp.x - 3.0, tp.y - 3.0, 0.1, tp.x - 3.0, tp.y - 3.0, 1.9);
    cairo_pattern_add_color_stop_rgba(hl, 0, 1, 1, 1, 0.95);
    cairo_pattern_add_color_stop_rgba(hl, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, hl);
    cairo_fill(cr);
    cairo_pattern_destroy(hl);
}

// Plastic chip body lit from the upper left, with its laser marking.
void chip_body(cairo_t* cr, double x, double y, double w, double h, double z0, double z1,
               const std::vector<std::string>& marking, double markSize, bool pin1Dot, double angle = 0.0) {
    P t = box(cr, x, y, w, h, z0, z1, {rgb8(44, 44, 47), rgb8(24, 24, 26), rgb8(32, 32, 34)});
    cairo_rectangle(cr, t.x, t.y, w, h);
    fill_gradient(cr, {t.x, t.y}, {t.x + w, t.y + h}, rgb8(66, 66, 70), rgb8(34, 34, 37), 0.55);
    if (pin1Dot) {
        circle(cr, t.x + std::min(w, h) * 0.14 + 1.2, t.y + std::min(w, h) * 0.14 + 1.2, std::min(w, h) * 0.06 + 0.6);
        set(cr, rgb8(14, 14, 15));
        cairo_fill(cr);
    }
    const double cx = t.x + w / 2, cy = t.y + h / 2;
    const double lineH = markSize * 1.25;
    for (std::size_t i = 0; i < marking.size(); ++i) {
        double off = (double(i) - (marking.size() - 1) / 2.0) * lineH;
        set(cr, rgb8(150, 150, 148), 0.55);
        text(cr, marking[i], kMarkFont, markSize, cx - std::sin(angle) * off, cy + std::cos(angle) * off,
             Anchor::Centre, angle);
    }
}

// Quad flat package centred on (cx, cy): body side and lead pitch in pixels.
void qfp(Pcb& pcb, double cx, double cy, double body, double pitch, int perSide,
         const std::vector<std::string>& marking) {
    const double leadOut = 1.0 * kMm, padLen = 1.5 * kMm, padW = pitch * 0.55;
    const double span = (perSide - 1) * pitch;
    cairo_t* cr = pcb.low.cr();
    Seated seated(pcb, cr, cx, cy, 0.5, 0.25);
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < perSide; ++i) {
            const double o = -span / 2 + i * pitch;
            const double padC = body / 2 + leadOut - padLen / 2 + 1.2;
            double px, py, pw, ph;
            if (side == 0) { px = cx + o; py = cy - padC; pw = padW; ph = padLen; }
            else if (side == 1) { px = cx + padC; py = cy + o; pw = padLen; ph = padW; }
            else if (side == 2) { px = cx - o; py = cy + padC; pw = padW; ph = padLen; }
            else { px = cx - padC; py = cy - o; pw = padLen; ph = padW; }
            pcb.smd_pad(px, py, pw, ph);
            // The gull-wing lead from the body's edge down to the pad.
            const double lw = pitch * 0.38;
            double lx0, ly0, lx1, ly1;
            if (side == 0) { lx0 = px - lw / 2; lx1 = px + lw / 2; ly0 = cy - body / 2 - leadOut; ly1 = cy - body / 2; }
            else if (side == 2) { lx0 = px - lw / 2; lx1 = px + lw / 2; ly0 = cy + body / 2; ly1 = cy + body / 2 + leadOut; }
            else if (side == 1) { ly0 = py - lw / 2; ly1 = py + lw / 2; lx0 = cx + body / 2; lx1 = cx + body / 2 + leadOut; }
            else { ly0 = py - lw / 2; ly1 = py + lw / 2; lx0 = cx - body / 2 - leadOut; lx1 = cx - body / 2; }
            box(cr, lx0, ly0, lx1 - lx0, ly1 - ly0, 0, 1.2, kTinLead);
        }
    pcb.silk_line({{cx - body / 2 - 1.5 * kMm, cy - body / 2 - 1.5 * kMm + 4},
                   {cx - body / 2 - 1.5 * kMm, cy - body / 2 - 1.5 * kMm},
                   {cx - body / 2 - 1.5 * kMm + 4, cy - body / 2 - 1.5 * kMm}});
    circle(pcb.silk.cr(), cx - body / 2 - 1.5 * kMm - 2.5, cy - body / 2 + 2, 1.2);
    cairo_fill(pcb.silk.cr());
    chip_body(cr, cx - body / 2, cy - body / 2, body, body, 0.5, 1.5 * kMm, marking, body * 0.12, true);
}

// Small-outline package with leads on the long sides. Vertical: the long
// axis runs down the picture and pin 1 is at the top left.
void soic(Pcb& pcb, double cx, double cy, int pins, double bodyW, double bodyL, double span, bool vertical,
          const std::vector<std::string>& marking, std::vector<P>* padsOut = nullptr) {
    const double pitch = 1.27 * kMm, n = pins / 2, padLen = 1.9 * kMm, padW = 0.6 * kMm;
    const double padC = span / 2 - padLen / 2 + 1.0;
    cairo_t* cr = pcb.low.cr();
    Seated seated(pcb, cr, cx, cy, 0.8, 0.3);
    for (int i = 0; i < pins; ++i) {
        const bool second = i >= n;
        const int k = second ? int(pins - 1 - i) : i;
        const double along = -(n - 1) * pitch / 2 + k * pitch;
        const double across = second ? padC : -padC;
        double px = vertical ? cx + across : cx + along, py = vertical ? cy + along : cy - across;
        if (vertical) pcb.smd_pad(px, py, padLen, padW);
        else pcb.smd_pad(px, py, padW, padLen);
        if (padsOut) padsOut->push_back({px, py});
        const double lw = 0.42 * kMm, out = (span - bodyW) / 2 - 0.6;
        if (vertical) {
            double x0 = second ? cx + bodyW / 2 : cx - bodyW / 2 - out;
            box(cr, x0, py - lw / 2, out, lw, 0, 1.4, kTinLead);
        } else {
            double y0 = second ? cy - bodyW / 2 - out : cy + bodyW / 2;
            box(cr, px - lw / 2, y0, lw, out, 0, 1.4, kTinLead);
        }
    }
    const double bw = vertical ? bodyW : bodyL, bh = vertical ? bodyL : bodyW;
    pcb.silk_line({{cx - bw / 2 - 0.5, cy - bh / 2 - 2}, {cx + bw / 2 + 0.5, cy - bh / 2 - 2}});
    pcb.silk_line({{cx - bw / 2 - 0.5, cy + bh / 2 + 2}, {cx + bw / 2 + 0.5, cy + bh / 2 + 2}});
    chip_body(cr, cx - bw / 2, cy - bh / 2, bw, bh, 0.6, 1.6 * kMm, marking, std::min(bw, bh) * 0.2, true,
              vertical ? kPi / 2 : 0.0);
}

enum class Passive { Resistor, Capacitor, Bead, Fuse };

// Chip resistor or capacitor; len and wid in millimetres (2.0 x 1.25 for 0805).
void chip_part(Pcb& pcb, double cx, double cy, double len, double wid, bool vertical, Passive kind,
               const std::string& code = "") {
    const double l = len * kMm, w = wid * kMm, padL = len * 0.45 * kMm + 1.2, padW = w + 1.0;
    const double off = l / 2 - len * 0.12 * kMm;
    for (int s : {-1, 1}) {
        if (vertical) pcb.smd_pad(cx, cy + s * off, padW, padL);
        else pcb.smd_pad(cx + s * off, cy, padL, padW);
    }
    cairo_t* cr = pcb.low.cr();
    Seated seated(pcb, cr, cx, cy, 2.5, 0.4);
    const double bw = vertical ? w : l, bh = vertical ? l : w, z1 = (kind == Passive::Capacitor ? 0.9 : 0.5) * kMm;
    Col top = rgb8(24, 24, 26);
    if (kind == Passive::Capacitor) top = rgb8(176, 146, 104);
    if (kind == Passive::Bead) top = rgb8(62, 62, 64);
    if (kind == Passive::Fuse) top = rgb8(70, 96, 62);
    BoxColours c{top, scale(top, 0.55), scale(top, 0.75)};
    P t = box(cr, cx - bw / 2, cy - bh / 2, bw, bh, 0, z1, c);
    if (kind == Passive::Resistor) {
        // The value code printed in white on the black coating.
        set(cr, rgb8(210, 210, 205), 0.85);
        if (!code.empty())
            text(cr, code, kMarkFont, std::min(bw, bh) * 0.62, t.x + bw / 2, t.y + bh / 2, Anchor::Centre,
                 vertical ? kPi / 2 : 0.0);
    }
    // Tinned end caps.
    const double cap = len * 0.2 * kMm;
    for (int s : {-1, 1}) {
        double ex = vertical ? cx - bw / 2 : (s < 0 ? cx - bw / 2 : cx + bw / 2 - cap);
        double ey = vertical ? (s < 0 ? cy - bh / 2 : cy + bh / 2 - cap) : cy - bh / 2;
        box(cr, ex, ey, vertical ? bw : cap, vertical ? cap : bh, 0, z1 + 0.3, kTinLead);
    }
}

// HC-49 crystal in its surface-mount cradle, long axis horizontal.
void crystal(Pcb& pcb, double cx, double cy) {
    const double l = 11.0 * kMm, w = 4.6 * kMm;
    pcb.smd_pad(cx - l / 2 + 2, cy, 4.5 * kMm, 2.0 * kMm);
    pcb.smd_pad(cx + l / 2 - 2, cy, 4.5 * kMm, 2.0 * kMm);
    cairo_t* cr = pcb.low.cr();
    Seated seated(pcb, cr, cx, cy, 1.0, 0.3);
    box(cr, cx - l / 2 - 1.5, cy - w / 2 - 1.0, l + 3, w + 2, 0, 0.8 * kMm, kBlackPlastic);
    const double z0 = 0.8 * kMm, z1 = 4.0 * kMm;
    P b = tilt({cx, cy}, z0), t = tilt({cx, cy}, z1);
    auto stadium = [&](P c) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, c.x - l / 2 + w / 2, c.y, w / 2, kPi / 2, 3 * kPi / 2);
        cairo_arc(cr, c.x + l / 2 - w / 2, c.y, w / 2, -kPi / 2, kPi / 2);
        cairo_close_path(cr);
    };
    stadium(b);
    stadium(t);
    cairo_move_to(cr, b.x - l / 2 + w / 2, b.y - w / 2);
    cairo_line_to(cr, t.x - l / 2 + w / 2, t.y - w / 2);
    cairo_line_to(cr, t.x - l / 2 + w / 2, t.y + w / 2);
    cairo_line_to(cr, b.x - l / 2 + w / 2, b.y + w / 2);
    cairo_close_path(cr);
    set(cr, rgb8(112, 114, 118));
    cairo_fill(cr);
    stadium(t);
    fill_gradient(cr, {t.x - l / 2, t.y - w / 2}, {t.x + l / 2, t.y + w / 2}, rgb8(240, 241, 244), rgb8(150, 152, 158));
    stadium({t.x + 0.6, t.y + 0.6});
    cairo_set_line_width(cr, 0.8);
    set(cr, rgb8(255, 255, 255), 0.5);
    cairo_stroke(cr);
    set(cr, rgb8(70, 70, 74), 0.6);
    text(cr, "12.000", kMarkFont, 5.2, t.x, t.y, Anchor::Centre);
}

// Surface-mount aluminium electrolytic capacitor: square plastic base, can on top.
void electrolytic(Pcb& pcb, double cx, double cy, double dia) {
    const double r = dia * kMm / 2, base = dia * kMm + 2.0;
    pcb.smd_pad(cx, cy - r + 1, 1.8 * kMm, 3.0 * kMm);
    pcb.smd_pad(cx, cy + r - 1, 1.8 * kMm, 3.0 * kMm);
    cairo_t* s = pcb.silk.cr();
    cairo_move_to(s, cx - base / 2 - 1.5, cy + base / 2 + 1.5);
    cairo_line_to(s, cx - base / 2 - 1.5, cy - base / 2 + 2);
    cairo_line_to(s, cx - base / 2 + 2, cy - base / 2 - 1.5);
    cairo_line_to(s, cx + base / 2 - 2, cy - base / 2 - 1.5);
    cairo_line_to(s, cx + base / 2 + 1.5, cy - base / 2 + 2);
    cairo_line_to(s, cx + base / 2 + 1.5, cy + base / 2 + 1.5);
    cairo_set_line_width(s, 0.85);
    cairo_stroke(s);
    pcb.silk_text("+", 8, cx + base / 2 + 5, cy - base / 2 + 3);

    cairo_t* cr = pcb.tall.cr();
    Seated seated(pcb, cr, cx, cy, 0.0, 0.3);
    box(cr, cx - base / 2, cy - base / 2, base, base, 0, 1.0 * kMm, kBlackPlastic);
    const double z0 = 1.0 * kMm, z1 = 5.4 * kMm;
    cylinder_side(cr, {cx, cy}, r, z0, z1, rgb8(225, 227, 232), rgb8(95, 97, 102));
    P t = tilt({cx, cy}, z1);
    circle(cr, t.x, t.y, r);
    fill_gradient(cr, {t.x - r, t.y - r}, {t.x + r, t.y + r}, rgb8(236, 238, 242), rgb8(160, 162, 168));
    // Negative-lead half moon printed in black on the can top.
    cairo_save(cr);
    circle(cr, t.x, t.y, r - 0.4);
    cairo_clip(cr);
    cairo_rectangle(cr, t.x - r, t.y + r * 0.45, 2 * r, r);
    set(cr, rgb8(20, 20, 24));
    cairo_fill(cr);
    cairo_restore(cr);
    // Rolled rim and the pressure vent cross.
    circle(cr, t.x, t.y, r * 0.82);
    cairo_set_line_width(cr, 0.9);
    set(cr, rgb8(120, 122, 128), 0.7);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 0.8);
    for (double a : {kPi / 4, 3 * kPi / 4}) {
        cairo_move_to(cr, t.x - std::cos(a) * r * 0.55, t.y - std::sin(a) * r * 0.55);
        cairo_line_to(cr, t.x + std::cos(a) * r * 0.55, t.y + std::sin(a) * r * 0.55);
    }
    set(cr, rgb8(96, 98, 104), 0.8);
    cairo_stroke(cr);
    set(cr, rgb8(210, 210, 210));
    text(cr, "100", kMarkFont, 4.8, t.x, t.y + r * 0.7, Anchor::Centre);
}

// Regulator in SOT-223: the wide tab at the top, three leads below.
void sot223(Pcb& pcb, double cx, double cy) {
    const double bw = 6.5 * kMm, bh = 3.5 * kMm;
    pcb.smd_pad(cx, cy - bh / 2 - 1.6 * kMm, 3.4 * kMm, 2.0 * kMm);
    for (int i = -1; i <= 1; ++i) pcb.smd_pad(cx + i * 2.3 * kMm, cy + bh / 2 + 1.6 * kMm, 1.1 * kMm, 2.0 * kMm);
    cairo_t* cr = pcb.low.cr();
    Seated seated(pcb, cr, cx, cy, 1.2, 0.3);
    box(cr, cx - 1.5 * kMm, cy - bh / 2 - 2.0 * kMm, 3.0 * kMm, 2.2 * kMm, 0, 1.0, kTinLead);
    for (int i = -1; i <= 1; ++i) box(cr, cx + i * 2.3 * kMm - 2, cy + bh / 2, 4, 1.6 * kMm, 0, 1.0, kTinLead);
    chip_body(cr, cx - bw / 2, cy - bh / 2, bw, bh, 0.3, 1.7 * kMm, {"1117-3.3"}, 4.6, false);
}

// Rectifier diode in SMA, cathode band on the right.
void sma_diode(Pcb& pcb, double cx, double cy) {
    const double l = 4.3 * kMm, w = 2.6 * kMm;
    pcb.smd_pad(cx - l / 2 - 1.5, cy, 2.5 * kMm, 1.7 * kMm);
    pcb.smd_pad(cx + l / 2 + 1.5, cy, 2.5 * kMm, 1.7 * kMm);
    cairo_t* cr = pcb.low.cr();
    Seated seated(pcb, cr, cx, cy, 1.5, 0.3);
    box(cr, cx - l / 2 - 4, cy - 4, 4, 8, 0, 1.0, kTinLead);
    box(cr, cx + l / 2, cy - 4, 4, 8, 0, 1.0, kTinLead);
    P t = box(cr, cx - l / 2, cy - w / 2, l, w, 0, 2.1 * kMm, {rgb8(34, 34, 36), rgb8(16, 16, 17), rgb8(24, 24, 25)});
    cairo_rectangle(cr, t.x + l - 5.5, t.y, 3, w);
    set(cr, rgb8(150, 150, 150));
    cairo_fill(cr);
    set(cr, rgb8(140, 140, 138), 0.6);
    text(cr, "SS14", kMarkFont, 4.6, t.x + l / 2 - 2, t.y + w / 2, Anchor::Centre);
    pcb.silk_line({{cx + l / 2 + 7, cy - w / 2 - 2}, {cx + l / 2 + 7, cy + w / 2 + 2}}, 1.2);
}

// SOT-23 with three or six leads.
void sot23(Pcb& pcb, double cx, double cy, int leads) {
    const double bw = 2.9 * kMm, bh = 1.6 * kMm;
    cairo_t* cr = pcb.low.cr();
    Seated seated(pcb, cr, cx, cy, 2.0, 0.3);
    auto lead = [&](double x, bool top) {
        pcb.smd_pad(x, top ? cy - bh / 2 - 1.1 * kMm : cy + bh / 2 + 1.1 * kMm, 0.6 * kMm, 1.1 * kMm);
        box(cr, x - 1.2, top ? cy - bh / 2 - 3.5 : cy + bh / 2, 2.4, 3.5, 0, 0.8, kTinLead);
    };
    if (leads == 6) {
        for (int i = -1; i <= 1; ++i) {
            lead(cx + i * 0.95 * kMm, true);
            lead(cx + i * 0.95 * kMm, false);
        }
    } else {
        lead(cx, true);
        lead(cx - 0.95 * kMm, false);
        lead(cx + 0.95 * kMm, false);
    }
    chip_body(cr, cx - bw / 2, cy - bh / 2, bw, bh, 0.3, 1.1 * kMm, {leads == 6 ? "E6" : "A1"}, 4.0, false);
}

// Four-resistor array in 1206 size, terminals on the long sides.
void resistor_array(Pcb& pcb, double cx, double cy, std::vector<P>* topPads, std::vector<P>* bottomPads) {
    const double l = 3.2 * kMm, w = 1.6 * kMm, pitch = 0.8 * kMm;
    cairo_t* cr = pcb.low.cr();
    Seated seated(pcb, cr, cx, cy, 1.5, 0.3);
    for (int i = 0; i < 4; ++i) {
        const double x = cx - 1.5 * pitch + i * pitch;
        pcb.smd_pad(x, cy - w / 2 - 0.5, 0.5 * kMm, 0.9 * kMm);
        pcb.smd_pad(x, cy + w / 2 + 0.5, 0.5 * kMm, 0.9 * kMm);
        if (topPads) topPads->push_back({x, cy - w / 2 - 0.5});
        if (bottomPads) bottomPads->push_back({x, cy + w / 2 + 0.5});
        box(cr, x - 1.1, cy - w / 2 - 0.8, 2.2, w + 1.6, 0, 0.7 * kMm, kTinLead);
    }
    P t = box(cr, cx - l / 2, cy - w / 2, l, w, 0, 0.6 * kMm, {rgb8(24, 24, 26), rgb8(12, 12, 13), rgb8(18, 18, 19)});
    set(cr, rgb8(215, 215, 210), 0.85);
    text(cr, "103", kMarkFont, 5.0, t.x + l / 2, t.y + w / 2, Anchor::Centre);
}

void mounting_hole(Pcb& pcb, double cx, double cy) {
    for (cairo_t* cr : {pcb.copper.cr(), pcb.open.cr()}) {
        circle(cr, cx, cy, 12.5);
        cairo_fill(cr);
    }
    circle(pcb.holes.cr(), cx, cy, 9.0);
    cairo_fill(pcb.holes.cr());
    // A ring of stitching vias through the annulus.
    for (int i = 0; i < 8; ++i) {
        double a = i * kPi / 4 + kPi / 8;
        circle(pcb.holes.cr(), cx + std::cos(a) * 10.9, cy + std::sin(a) * 10.9, 0.7);
        cairo_fill(pcb.holes.cr());
    }
    circle(pcb.silk.cr(), cx, cy, 15.0);
    cairo_set_line_width(pcb.silk.cr(), 0.85);
    cairo_stroke(pcb.silk.cr());
}

void fiducial(Pcb& pcb, double cx, double cy) {
    circle(pcb.copper.cr(), cx, cy, 3.0);
    cairo_fill(pcb.copper.cr());
    circle(pcb.open.cr(), cx, cy, 6.0);
    cairo_fill(pcb.open.cr());
    circle(pcb.clearance.cr(), cx, cy, 7.5);
    cairo_fill(pcb.clearance.cr());
}

// ---------------------------------------------------------------------------
// The card.

// Where the features the highlight circles point at are placed (footprints,
// in final pixels). The tilt adds a few pixels to the right and below of
// tall parts, which the circles already allow for.
constexpr double kBoardX0 = 11, kBoardY0 = 2, kBoardX1 = 599, kBoardY1 = 498;
constexpr double kPullX = 296, kPullY = 13, kPullStep = 54;  // four headers, 45 wide
constexpr double kVccX = 127, kVccY = 23;
constexpr double kLedX = 38, kLedY = 108;
constexpr double kUsbX = 0, kUsbY = 183;
constexpr double kPwrX = 28, kPwrY = 280;
constexpr double kJackX = 0, kJackY = 368;
constexpr double kDataX = 545, kDataY = 45, kDataW = 45, kDataH = 414, kDataPin1Y = 72;

void lay_out(Pcb& pcb) {
    Rng rng(20240611);

    // The board and its cut edge, seen a little from the side.
    rounded_rect(pcb.outline.cr(), kBoardX0, kBoardY0, kBoardX1 - kBoardX0, kBoardY1 - kBoardY0, 6);
    cairo_fill(pcb.outline.cr());
    {
        const double z = -1.6 * kMm;
        P o = tilt({kBoardX0, kBoardY0}, z);
        rounded_rect(pcb.edge.cr(), o.x, o.y, kBoardX1 - kBoardX0, kBoardY1 - kBoardY0, 6);
        cairo_fill(pcb.edge.cr());
    }
    // Ground pour over most of the board, kept off the edge, the signal fan
    // beside the I/O header and the area under the connectors.
    {
        cairo_t* cr = pcb.pour.cr();
        rounded_rect(cr, kBoardX0 + 3, kBoardY0 + 3, kBoardX1 - kBoardX0 - 6, kBoardY1 - kBoardY0 - 6, 4);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        const P fan[] = {{503, 70}, {520, 52}, {548, 52}, {548, 452}, {520, 452}, {503, 436}};
        cairo_move_to(cr, fan[0].x, fan[0].y);
        for (P q : fan) cairo_line_to(cr, q.x, q.y);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }

    for (P h : {P{34, 31}, P{572, 22}, P{34, 471}, P{572, 480}}) mounting_hole(pcb, h.x, h.y);
    for (P f : {P{120, 62}, P{536, 478}, P{212, 480}}) fiducial(pcb, f.x, f.y);

    // --- Pull-up / pull-down jumpers, one per port, across the top edge ---
    const char* ports[] = {"PORT A", "PORT B", "PORT C", "PORT D"};
    std::vector<std::vector<P>> arrayBottoms;
    for (int k = 0; k < 4; ++k) {
        const double x = kPullX + k * kPullStep, cx = x + 22.5, cy = kPullY + 7.5;
        pcb.silk_text(ports[k], 7.0, cx, 38.5);
        // Two four-resistor arrays per port under the header: their common
        // side goes to the jumper's centre pin.
        std::vector<P> tops, bottoms;
        resistor_array(pcb, cx - 11, 62, &tops, &bottoms);
        resistor_array(pcb, cx + 11, 62, &tops, &bottoms);
        pcb.trace({tops.front(), tops.back()}, 1.2);
        pcb.trace({{cx, tops.front().y}, {cx, cy}}, 1.6);
        // PU side to the VCC rail, PD side to ground.
        pcb.trace({{x + 37.5, cy}, {x + 37.5, 49}}, 2.0);
        pcb.via(x + 7.5, 47.5, true, true);
        pcb.trace({{x + 7.5, cy}, {x + 7.5, 47.5}}, 2.0, true);
        arrayBottoms.push_back(bottoms);
        for (std::size_t i = 0; i < bottoms.size(); ++i) {
            P b = bottoms[i];
            P v{b.x + (i % 2 ? 2.5 : -2.5), b.y + 10 + (i % 2) * 6.5};
            pcb.trace({b, {b.x, b.y + 4}, v}, 1.0);
            pcb.via(v.x, v.y);
        }
    }
    // VCC rail joining the PU pins, fed from the VCC level jumper.
    pcb.trace({{kVccX + 22.5, kVccY + 7.5}, {kVccX + 22.5, 49}, {kPullX + 3 * kPullStep + 37.5, 49}}, 2.4);
    pcb.silk_text("PD", 9.5, kPullX - 4, kPullY + 7.5, Anchor::Right);
    pcb.silk_text("PU", 9.5, kPullX + 3 * kPullStep + 45 + 8.5, kPullY + 7.5, Anchor::Left);
    for (int k = 3; k >= 0; --k) jumper_header(pcb, kPullX + k * kPullStep, kPullY, 2);

    // --- VCC level jumper: 3.3 V on the left, 5 V on the right ---
    pcb.silk_text("3.3V", 9.5, kVccX + 8, 13, Anchor::Centre);
    pcb.silk_text("5V", 9.5, kVccX + 38, 13, Anchor::Centre);
    pcb.trace({{kVccX + 7.5, kVccY + 7.5}, {kVccX + 7.5, 60}, {180, 60}}, 2.0);
    pcb.via(180, 60);
    pcb.trace({{kVccX + 37.5, kVccY + 7.5}, {kVccX + 50, kVccY + 7.5}, {kVccX + 56, kVccY + 13.5}, {kVccX + 56, 80}}, 2.0);
    pcb.via(kVccX + 56, 80);
    jumper_header(pcb, kVccX, kVccY, 2);
    pcb.silk_text("JP1", 7.0, kVccX - 8, kVccY + 7.5, Anchor::Right);

    // --- Power LED with its resistor ---
    pcb.silk_text("LED", 7.5, kLedX + 20, kLedY - 1, Anchor::Left);
    chip_part(pcb, kLedX + 2, kLedY + 28, 2.0, 1.25, false, Passive::Resistor, "331");
    pcb.trace({{kLedX + 7.5, kLedY}, {kLedX + 16, kLedY + 8}, {kLedX + 16, kLedY + 20}, {kLedX + 8.5, kLedY + 27.5}}, 1.2);
    pcb.trace({{kLedX - 4.5, kLedY + 28}, {kLedX - 12, kLedY + 28}, {kLedX - 12, kLedY + 44}, {kLedX + 58, kLedY + 44},
               {kLedX + 70, kLedY + 56}},
              1.2);
    pcb.via(kLedX + 70, kLedY + 56);
    pcb.trace({{kLedX - 7.5, kLedY}, {kLedX - 16, kLedY}}, 1.6, true);
    pcb.via(kLedX - 16, kLedY, true, true);
    led_3mm(pcb, kLedX, kLedY);

    // --- USB socket, its ESD protection and the data pair to the controller ---
    const double usbMidY = kUsbY + 35.5;
    const double mcuX = 262, mcuY = 216, mcuBody = 10.0 * kMm, mcuPitch = 0.5 * kMm;
    {
        const double px = kUsbX + 16.0 * kMm - 10;
        std::vector<P> pins;
        for (int i = 0; i < 4; ++i) pins.push_back({px - (i % 2) * 2.0 * kMm, usbMidY - 1.25 * kMm * 1.5 + i * 1.25 * kMm});
        // D- and D+ (pins 2 and 3) run as a pair to the controller's left side.
        const double padX = mcuX - mcuBody / 2 - 1.0 * kMm - 6;
        const double dmY = mcuY - 2.5 * mcuPitch, dpY = mcuY - 1.5 * mcuPitch;
        pcb.trace({pins[1], {122, pins[1].y}, {128, 212}, {150, 212}, {156, dmY}, {padX, dmY}}, 1.1);
        pcb.trace({pins[2], {124.5, pins[2].y}, {130.5, 215.5}, {151.5, 215.5}, {154.5, dpY}, {padX, dpY}}, 1.1);
        chip_part(pcb, 168, 206, 1.6, 0.8, false, Passive::Resistor, "220");
        chip_part(pcb, 168, 224, 1.6, 0.8, false, Passive::Resistor, "220");
        sot23(pcb, 132, 244, 6);
        // VBUS through the fuse and bead to the power jumper's right pin.
        pcb.trace({pins[0], {108, pins[0].y}, {114, 200}, {114, 186}}, 2.4);
        chip_part(pcb, 120, 172, 3.2, 1.6, false, Passive::Fuse);
        pcb.trace({{126, 172}, {150, 172}, {160, 162}}, 2.4);
        chip_part(pcb, 166, 156, 2.0, 1.25, true, Passive::Bead);
        pcb.trace({{166, 150}, {166, 140}}, 2.4);
        pcb.via(166, 138);
        pcb.trace({pins[3], {104, pins[3].y}, {104, 256}, {92, 268}, {kPwrX + 37.5, 268}, {kPwrX + 37.5, kPwrY + 7.5}},
                  2.4);
        pcb.silk_text("J1", 7.5, 110, 264, Anchor::Left);
        pcb.silk_text("USB", 7.5, 120, 286, Anchor::Left);
    }
    usb_b(pcb, kUsbX, kUsbY);

    // --- VEXT / VUSB power jumper ---
    pcb.silk_text("VEXT", 9.0, 25.5, 270.5, Anchor::Left);
    pcb.silk_text("VUSB", 9.0, 79.5, 270.5, Anchor::Right);
    pcb.trace({{kPwrX + 22.5, kPwrY + 7.5}, {kPwrX + 22.5, 310}, {kPwrX + 60, 310}, {kPwrX + 80, 330}, {150, 330}}, 2.4);
    jumper_header(pcb, kPwrX, kPwrY, 2);
    pcb.silk_text("JP6", 7.0, kPwrX + 22.5, 304, Anchor::Centre);

    // --- External power: jack, reverse-polarity diode, bulk capacitor, regulator ---
    const double jackMidY = kJackY + 4.5 * kMm;
    pcb.trace({{kJackX + 13.4 * kMm - 6, jackMidY}, {98, jackMidY}, {104, 404}}, 3.0);
    sma_diode(pcb, 122, 404);
    pcb.trace({{140, 404}, {150, 404}, {150, 380}, {kPwrX + 7.5 + 6, 380}, {kPwrX + 7.5, 374}, {kPwrX + 7.5, kPwrY + 7.5}},
              3.0);
    pcb.silk_text("J2", 7.5, 96, 432, Anchor::Left);
    dc_jack(pcb, kJackX, kJackY);
    pcb.silk_text("5V DC", 7.5, 96, 444, Anchor::Left);
    pcb.silk_text("D1", 7.0, 122, 420, Anchor::Centre);
    electrolytic(pcb, 168, 342, 6.3);
    pcb.silk_text("C1", 7.0, 196, 354, Anchor::Left);
    sot223(pcb, 182, 445);
    pcb.silk_text("U5", 7.0, 206, 428, Anchor::Left);
    pcb.trace({{150, 330}, {168, 330}, {168, 336}}, 2.4);
    pcb.trace({{168, 352}, {168, 372}, {182, 386}, {182, 425}}, 2.4);
    electrolytic(pcb, 236, 440, 6.3);
    pcb.trace({{182 + 2.3 * kMm, 466}, {182 + 2.3 * kMm, 474}, {236, 474}, {236, 456}}, 2.4);
    pcb.silk_text("C2", 7.0, 262, 452, Anchor::Left);
    for (int i = 0; i < 3; ++i) chip_part(pcb, 210 + i * 12, 404, 2.0, 1.25, true, Passive::Capacitor);

    // --- The USB controller, its crystal and EEPROM ---
    qfp(pcb, mcuX, mcuY, mcuBody, mcuPitch, 16, {"QVX2217", "USB-DIO", "2318 T6"});
    pcb.silk_text("U1", 7.5, mcuX - 40, mcuY - 42, Anchor::Left);
    crystal(pcb, mcuX, 302);
    pcb.silk_text("Y1", 7.0, mcuX + 44, 302, Anchor::Left);
    chip_part(pcb, mcuX - 44, 312, 1.6, 0.8, true, Passive::Capacitor);
    chip_part(pcb, mcuX + 44, 316, 1.6, 0.8, true, Passive::Capacitor);
    pcb.trace({{mcuX - 28, 302}, {mcuX - 44, 302}, {mcuX - 44, 308}}, 1.0);
    pcb.trace({{mcuX + 28, 302}, {mcuX + 34, 302}, {mcuX + 44, 312}}, 1.0);
    pcb.trace({{mcuX - 4 * mcuPitch, mcuY + mcuBody / 2 + 7}, {mcuX - 4 * mcuPitch, 276}, {mcuX - 24, 290}, {mcuX - 24, 296}},
              1.0);
    pcb.trace({{mcuX - 3 * mcuPitch, mcuY + mcuBody / 2 + 7}, {mcuX - 3 * mcuPitch, 270}, {mcuX + 20, 290}, {mcuX + 22, 296}},
              1.0);
    // Decoupling capacitors at the corners and their vias.
    for (P c : {P{mcuX - 44, mcuY - 26}, P{mcuX + 44, mcuY - 26}, P{mcuX + 44, mcuY + 26}, P{mcuX - 44, mcuY + 30}}) {
        chip_part(pcb, c.x, c.y, 1.6, 0.8, true, Passive::Capacitor);
        pcb.via(c.x + (c.x < mcuX ? -7 : 7), c.y - 4, true, true);
    }
    soic(pcb, 178, 110, 8, 3.9 * kMm, 4.9 * kMm, 6.0 * kMm, false, {"24C64", "Q318"});
    pcb.silk_text("U2", 7.0, 160, 90, Anchor::Centre);
    pcb.trace({{178 - 1.905 * kMm + 2 * 1.27 * kMm, 110 + 3.0 * kMm - 1}, {185, 140}, {200, 155}, {mcuX - 30, 155},
               {mcuX - 20, 165}, {mcuX - 20, mcuY - 36}},
              1.0);
    pcb.trace({{178 - 1.905 * kMm + 3 * 1.27 * kMm, 110 + 3.0 * kMm - 1}, {192, 138}, {203, 149}, {mcuX - 24, 149},
               {mcuX - 14, 159}, {mcuX - 14, mcuY - 36}},
              1.0);
    chip_part(pcb, 210, 96, 1.6, 0.8, true, Passive::Resistor, "472");
    chip_part(pcb, 222, 96, 1.6, 0.8, true, Passive::Resistor, "472");

    // --- Counter/timer and glue logic ---
    const double ctrX = 372, ctrY = 312, ctrBody = 10.0 * kMm, ctrPitch = 0.8 * kMm;
    qfp(pcb, ctrX, ctrY, ctrBody, ctrPitch, 11, {"RXC-25", "QUORVEX", "2316"});
    pcb.silk_text("U3", 7.5, ctrX - 40, ctrY - 42, Anchor::Left);
    for (P c : {P{ctrX - 44, ctrY - 20}, P{ctrX + 44, ctrY + 20}}) chip_part(pcb, c.x, c.y, 1.6, 0.8, true, Passive::Capacitor);
    soic(pcb, 372, 140, 14, 3.9 * kMm, 8.65 * kMm, 6.0 * kMm, false, {"74HC14"});
    pcb.silk_text("U4", 7.0, 340, 117, Anchor::Left);
    // Bus from the controller's right side down to the counter's top side,
    // nested so that no two traces cross.
    for (int i = 0; i < 8; ++i) {
        const double y0 = mcuY - 3.5 * mcuPitch * 2 + i * 2 * mcuPitch;
        const double x0 = mcuX + mcuBody / 2 + 1.0 * kMm - 2;
        const double xc = ctrX - 5 * ctrPitch + (9 - i) * ctrPitch;
        const double yTop = ctrY - ctrBody / 2 - 1.0 * kMm - 3;
        pcb.trace({{x0, y0}, {xc - 5, y0}, {xc, y0 + 5}, {xc, yTop}}, 0.9);
    }
    // Counter outputs through series resistors to the inner layers.
    for (int i = 0; i < 6; ++i) {
        const double px = ctrX - 5 * ctrPitch + (2 + i) * ctrPitch;
        const double y0 = ctrY + ctrBody / 2 + 1.0 * kMm + 3;
        const double rx = 336 + i * 13;
        pcb.trace({{px, y0}, {px, y0 + 4}, {rx, y0 + 4 + std::abs(rx - px)}, {rx, 376}}, 0.9);
        chip_part(pcb, rx, 382, 1.6, 0.8, true, Passive::Resistor, "330");
        pcb.trace({{rx, 388}, {rx, 396}}, 0.9);
        pcb.via(rx, 398);
    }
    pcb.silk_text("RN1", 7.0, 316, 382, Anchor::Right);
    // Controller to the logic chip and to vias.
    for (int i = 0; i < 5; ++i) {
        const double x0 = mcuX - 7 * mcuPitch + i * 2 * mcuPitch;
        const double y0 = mcuY - mcuBody / 2 - 1.0 * kMm - 5;
        P v{x0 + 6 + i * 0.5, y0 - 20 - (i % 2) * 6};
        pcb.trace({{x0, y0}, {x0, y0 - 8}, {v.x, v.y + 6}, v}, 0.9);
        pcb.via(v.x, v.y);
    }
    {
        const double sy = 140 + 3.0 * kMm - 1;
        for (int i = 0; i < 7; ++i) {
            const double px = 372 - 3 * 1.27 * kMm + i * 1.27 * kMm;
            P v{px + (i % 2 ? 3 : -3), sy + 14 + (i % 3) * 5};
            pcb.trace({{px, sy}, {px, sy + 6}, v}, 0.9);
            pcb.via(v.x, v.y);
        }
    }

    // --- Line transceivers and the fan-out to the 50-pin header ---
    const double xcvX = 470;
    const double xcvY[4] = {124, 216, 308, 400};
    int headerPin = 0;
    for (int j = 0; j < 4; ++j) {
        std::vector<P> pads;
        soic(pcb, xcvX, xcvY[j], 20, 7.5 * kMm, 12.8 * kMm, 10.3 * kMm, true, {"74LVC245A", "Q2319"}, &pads);
        pcb.silk_text(std::string("U") + char('6' + j), 7.0, xcvX + 30, xcvY[j] + 45, Anchor::Left);
        // Pads 10..19 are the right-hand side, bottom to top; use six of them.
        std::vector<P> right(pads.begin() + 10, pads.end());
        std::sort(right.begin(), right.end(), [](P a, P b) { return a.y < b.y; });
        const int count = j == 3 ? 7 : 6;
        const int first = j == 3 ? 1 : 2;
        const double xb = xcvX + 10.3 * kMm / 2 + 4;
        for (int m = 0; m < count && headerPin < 25; ++m, ++headerPin) {
            P pad = right[std::size_t(first + m)];
            const double hy = kDataPin1Y + headerPin * kPitch;
            const double dy = hy - pad.y;
            std::vector<P> r{{pad.x, pad.y}, {xb, pad.y}, {xb + std::abs(dy), hy}, {kDataX + kDataW / 2 - kPitch / 2, hy}};
            pcb.trace(r, 1.1);
        }
        // Left-hand side: short stubs to vias into the inner layers.
        std::vector<P> left(pads.begin(), pads.begin() + 10);
        for (std::size_t m = 1; m < 9; ++m) {
            P pad = left[m];
            P v{pad.x - 14 - (m % 2) * 7, pad.y};
            pcb.trace({pad, v}, 0.9);
            pcb.via(v.x, v.y);
        }
        chip_part(pcb, xcvX + 4, xcvY[j] + 45, 1.6, 0.8, false, Passive::Capacitor);
        pcb.via(xcvX - 8, xcvY[j] + 45, true, true);
    }
    // Ground pins of the header tie into the pour; stitching vias along the fan.
    box_header(pcb, kDataX, kDataY, kDataW, kDataH, kDataPin1Y);
    pcb.silk_text("J3", 8.0, kDataX - 10, 250, Anchor::Centre, -kPi / 2);

    // --- Identity and the odds and ends of a real board ---
    pcb.silk_text("Quorvex", 15.0, 330, 440, Anchor::Centre);
    pcb.silk_text("RX-5520", 12.0, 330, 458, Anchor::Centre);
    pcb.silk_text("USB DIGITAL I/O + COUNTER   REV C", 6.5, 330, 472, Anchor::Centre);
    {
        cairo_t* s = pcb.silk.cr();
        cairo_rectangle(s, 400, 452, 44, 18);
        cairo_fill(s);
    }
    pcb.silk_text("S/N", 6.5, 404, 445, Anchor::Left);
    // Spare capacitor footprints left unfitted.
    for (P c : {P{300, 404}, P{300, 418}}) {
        pcb.smd_pad(c.x - 5, c.y, 4.5, 6, false);
        pcb.smd_pad(c.x + 5, c.y, 4.5, 6, false);
        pcb.silk_rect(c.x - 9.5, c.y - 4.5, 19, 9, 0.7);
    }
    // Stitching vias scattered over the pour.
    for (int i = 0; i < 70; ++i) {
        double x = rng.range(30, 530), y = rng.range(70, 490);
        bool nearPart = (x > 200 && x < 420 && y > 150 && y < 380) || (x > 430 && x < 520) || (x < 110 && y > 160) ||
                        (x > 130 && x < 270 && y > 320);
        if (nearPart) continue;
        pcb.via(x, y, true, true);
    }
    for (int i = 0; i < 6; ++i) pcb.via(516 + (i % 2) * 8, 70 + i * 72, true, true);

    // No board is photographed perfectly clean.
    cairo_t* d = pcb.dust.cr();
    for (int i = 0; i < 40; ++i) {
        circle(d, rng.range(15, 595), rng.range(5, 495), rng.range(0.25, 0.7));
        cairo_set_source_rgba(d, 0, 0, 0, rng.range(0.3, 0.8));
        cairo_fill(d);
    }
    for (int i = 0; i < 4; ++i) {
        P a{rng.range(40, 560), rng.range(40, 460)};
        cairo_move_to(d, a.x, a.y);
        cairo_curve_to(d, a.x + rng.range(-10, 10), a.y + rng.range(-10, 10), a.x + rng.range(-14, 14),
                       a.y + rng.range(-14, 14), a.x + rng.range(-18, 18), a.y + rng.range(-18, 18));
        cairo_set_line_width(d, 0.3);
        cairo_set_source_rgba(d, 0, 0, 0, 0.55);
        cairo_stroke(d);
    }
}

// ---------------------------------------------------------------------------
// Light, surface and camera.

struct Rgb3 {
    Plane r, g, b;
};

Rgb3 compose(Pcb& pcb) {
    const Plane board = pcb.outline.alpha(), edge = pcb.edge.alpha();
    Plane copper = pcb.copper.alpha();
    const Plane clearance = pcb.clearance.alpha(), pourArea = pcb.pour.alpha();
    const Plane open = pcb.open.alpha(), solder = pcb.solder.alpha(), holes = pcb.holes.alpha();
    const Plane tent = pcb.tent.alpha();
    Plane silk = pcb.silk.alpha();
    const Plane lowA = pcb.low.alpha(), tallA = pcb.tall.alpha(), dust = pcb.dust.alpha();
    Plane lowR, lowG, lowB, tallR, tallG, tallB;
    pcb.low.colour(lowR, lowG, lowB);
    pcb.tall.colour(tallR, tallG, tallB);

    const int W = kHW, H = kHH;
    for (std::size_t i = 0; i < copper.v.size(); ++i)
        copper.v[i] = std::max(copper.v[i], pourArea.v[i] * (1.0f - clearance.v[i]));

    // Silk-screen ink: slightly ragged edges and uneven coverage.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float s = silk.at(x, y);
            if (s <= 0) continue;
            float n = fbm(float(x), float(y), 6.0f, 3, 77u);
            s = std::clamp((s - 0.5f + 0.55f * n) * 2.2f + 0.5f, 0.0f, 1.0f);
            silk.at(x, y) = s * (1.0f - open.at(x, y));
        }

    // Surface height: copper lifts the mask, silk sits on it, tented via
    // holes dimple it. Blurred, it gives the mask's soft relief.
    Plane height(W, H);
    for (std::size_t i = 0; i < height.v.size(); ++i)
        height.v[i] = copper.v[i] * 1.0f + silk.v[i] * 0.5f - tent.v[i] * 0.9f - holes.v[i] * 1.5f;
    blur(height, 2.2f * kS / 3.0f);

    // Shadows and contact darkening from the parts.
    Plane lowShadow(W, H), tallShadow(W, H), contact(W, H);
    for (std::size_t i = 0; i < lowA.v.size(); ++i) {
        contact.v[i] = std::max(lowA.v[i], tallA.v[i]);
    }
    {
        const int lsx = int(1.5 * kS), lsy = int(2.0 * kS), tsx = int(5.0 * kS), tsy = int(6.5 * kS);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                lowShadow.at(x, y) = lowA.get(x - lsx, y - lsy);
                tallShadow.at(x, y) = std::max(tallA.get(x - tsx, y - tsy), tallA.get(x - tsx / 2, y - tsy / 2));
            }
    }
    blur(lowShadow, 1.8f * kS);
    blur(tallShadow, 4.5f * kS);
    blur(contact, 1.0f * kS);

    const Col maskFr4 = rgb8(14, 66, 36), maskCu = rgb8(36, 104, 46), bare = rgb8(104, 112, 70);
    const Col gold = kGoldPad, solderCol = rgb8(196, 198, 202), silkCol = rgb8(236, 236, 226);
    const Col bg = rgb8(34, 33, 32), edgeCol = rgb8(170, 176, 140), holeCol = rgb8(10, 10, 10);

    // Lamp from the upper left; the glossy mask mirrors a soft box there.
    const double Lx = -0.45, Ly = -0.55, Lz = 0.70;
    double hx = Lx, hy = Ly, hz = Lz + 1.0;
    {
        double n = std::sqrt(hx * hx + hy * hy + hz * hz);
        hx /= n; hy /= n; hz /= n;
    }
    const double flatSpec = std::pow(hz, 60.0);

    Rgb3 out{Plane(W, H), Plane(W, H), Plane(W, H)};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const double fx = double(x) / kS, fy = double(y) / kS;  // final-pixel position
            const float b = board.at(x, y);
            // Normal from the relief.
            const double gx = (height.get(x + 1, y) - height.get(x - 1, y)) * 0.5 * 2.6;
            const double gy = (height.get(x, y + 1) - height.get(x, y - 1)) * 0.5 * 2.6;
            double nx = -gx, ny = -gy, nz = 1.0;
            const double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nl; ny /= nl; nz /= nl;
            const double diffuse = std::max(0.0, nx * Lx + ny * Ly + nz * Lz) / Lz;
            const double nh = std::max(0.0, nx * hx + ny * hy + nz * hz);
            const double spec = std::pow(nh, 60.0) - flatSpec;

            // The bare board: glass weave under the mask, mask thickness blotches.
            const double weave = 0.5 + 0.5 * std::sin(fx * 2 * kPi / 3.4) * std::sin(fy * 2 * kPi / 3.4 + 1.3);
            const double blotch = fbm(float(fx), float(fy), 60.0f, 4, 11u);
            const double cu = copper.at(x, y);
            Col c = mix(maskFr4, maskCu, cu);
            c = scale(c, 1.0 + (1 - cu) * (weave - 0.5) * 0.07 + blotch * 0.10);
            c = scale(c, 0.85 + 0.15 * diffuse);
            // Glossy reflection of the soft box, shifted by the relief so trace
            // edges catch it.
            const double sx = fx + nx * 40, sy = fy + ny * 40;
            const double box = std::exp(-std::pow((sx - 160) / 230.0, 2) - std::pow((sy - 110) / 150.0, 2));
            double gloss = 0.13 * box + 0.30 * std::max(0.0, spec);

            // Exposed copper: gold finish, or solder on fitted pads.
            const double o = open.at(x, y);
            if (o > 0) {
                const double grain = fbm(float(x), float(y), 2.0f, 2, 5u);
                Col metal = mix(gold, solderCol, solder.at(x, y));
                metal = scale(metal, 0.92 + grain * 0.18 + 0.15 * (diffuse - 1.0));
                Col exposed = mix(bare, metal, cu);
                c = mix(c, exposed, o);
                gloss += o * (0.10 * box + 0.55 * std::max(0.0, spec) * (0.5 + solder.at(x, y)));
            }
            const double sk = silk.at(x, y);
            if (sk > 0) {
                const double ink = 0.93 + 0.07 * fbm(float(x), float(y), 3.0f, 2, 33u);
                c = mix(c, scale(silkCol, ink * (0.9 + 0.1 * diffuse)), sk);
                gloss *= 1.0 - 0.7 * sk;
            }
            c.r += gloss * 0.92;
            c.g += gloss * 0.97;
            c.b += gloss * 1.0;
            // Drill holes: the camera sees down the plated barrel's far wall
            // where the hole's lower end, shifted by the tilt, does not line
            // up with its upper end; elsewhere it sees the dark below.
            const double ho = holes.at(x, y);
            if (ho > 0) {
                const double through = ho * holes.get(x + int(kTiltX * 1.6 * kMm * kS + 0.5), y + int(kTiltY * 1.6 * kMm * kS + 0.5));
                c = mix(c, scale(gold, 0.55), ho - through);
                c = mix(c, holeCol, through);
            }

            // Off the board: the desk it lies on and the board's cut edge.
            const double deskNoise = fbm(float(fx), float(fy), 8.0f, 3, 91u);
            Col desk = scale(bg, 1.0 + 0.25 * deskNoise);
            if (edge.at(x, y) > 0) desk = mix(desk, edgeCol, edge.at(x, y) * 0.85);
            c = mix(desk, c, b);

            // Shadows on the board (and desk).
            const double sh = 1.0 - 0.50 * lowShadow.at(x, y) - 0.55 * tallShadow.at(x, y) - 0.30 * contact.at(x, y);
            c = scale(c, std::max(0.25, sh));

            // Parts over the board; flat parts still take the tall ones' shadows.
            const double la = lowA.at(x, y);
            if (la > 0) {
                const double tsh = 1.0 - 0.5 * tallShadow.at(x, y);
                c.r = c.r * (1 - la) + lowR.at(x, y) * tsh;
                c.g = c.g * (1 - la) + lowG.at(x, y) * tsh;
                c.b = c.b * (1 - la) + lowB.at(x, y) * tsh;
            }
            const double ta = tallA.at(x, y);
            if (ta > 0) {
                c.r = c.r * (1 - ta) + tallR.at(x, y);
                c.g = c.g * (1 - ta) + tallG.at(x, y);
                c.b = c.b * (1 - ta) + tallB.at(x, y);
            }
            c = mix(c, rgb8(196, 196, 188), dust.at(x, y) * 0.7);
            // Fine surface texture on everything (plastic grain, mask orange peel).
            const double tex = 1.0 + 0.035 * fbm(float(x), float(y), 1.6f, 2, 123u);
            c = scale(c, tex);

            out.r.at(x, y) = float(c.r);
            out.g.at(x, y) = float(c.g);
            out.b.at(x, y) = float(c.b);
        }
    }
    return out;
}

// The camera: lens softness, reduction to the final size, vignetting, a
// slight uneven colour cast, tone curve and sensor noise.
// The camera's finish of pixel (x, y) of img, which lies at (fx, fy) in the
// picture at its own size: the vignette and the tint follow the picture, then
// sensor noise (shared by the channels, plus a little chroma noise) and a
// gentle S-curve.
void finish_pixel(RgbImage& img, int x, int y, double fx, double fy, double r, double g, double b, Rng& rng) {
    const double dx = (fx - kW * 0.42) / (kW * 0.62), dy = (fy - kH * 0.40) / (kH * 0.62);
    const double vig = 1.05 - 0.22 * (dx * dx + dy * dy);
    const double tint = fbm(float(fx), float(fy), 140.0f, 2, 555u);
    const double c[3] = {r * vig * (1.01 + 0.04 * tint), g * vig, b * vig * (0.99 - 0.04 * tint)};
    const double shared = rng.normal() * 0.0095;
    for (int k = 0; k < 3; ++k) {
        double v = std::clamp(c[k] + shared + rng.normal() * 0.006, 0.0, 1.0);
        v = v + 0.22 * (v * v * (3 - 2 * v) - v);
        img.pixels[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 3 + std::size_t(k)] =
            std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    }
}

// The lens's softness, at working resolution; once for both sizes.
void soften(Rgb3& hi) {
    for (Plane* p : {&hi.r, &hi.g, &hi.b}) blur(*p, 1.0f);
}

// The photograph at its own size: each pixel the mean of kS x kS working pixels.
RgbImage develop(const Rgb3& hi) {
    Plane r(kW, kH), g(kW, kH), b(kW, kH);
    const double inv = 1.0 / (kS * kS);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            double sr = 0, sg = 0, sb = 0;
            for (int j = 0; j < kS; ++j)
                for (int i = 0; i < kS; ++i) {
                    sr += hi.r.at(x * kS + i, y * kS + j);
                    sg += hi.g.at(x * kS + i, y * kS + j);
                    sb += hi.b.at(x * kS + i, y * kS + j);
                }
            r.at(x, y) = float(sr * inv);
            g.at(x, y) = float(sg * inv);
            b.at(x, y) = float(sb * inv);
        }

    Rng rng(31337);
    RgbImage img;
    img.width = kW;
    img.height = kH;
    img.pixels.resize(std::size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) finish_pixel(img, x, y, x, y, r.at(x, y), g.at(x, y), b.at(x, y), rng);
    return img;
}


// The same photograph at twice the size: each pixel covers 1.5 x 1.5 working
// pixels (one whole and one half in each direction), and the camera's
// vignette, tint and noise follow the picture, not the pixel grid.
RgbImage develop2x(const Rgb3& hi) {
    constexpr int W2 = kW * 2, H2 = kH * 2;
    static_assert(kS == 3, "two output pixels span three working pixels");
    // Weights of the working pixels 3k, 3k+1, 3k+2 for the output pixels 2k and 2k+1.
    auto sample = [&](const Plane& p, int x, int y) {
        const int bx = (x / 2) * 3, by = (y / 2) * 3;
        const double wx[2][3] = {{1.0, 0.5, 0.0}, {0.0, 0.5, 1.0}};
        double sum = 0;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const double w = wx[x % 2][i] * wx[y % 2][j];
                if (w > 0) sum += w * p.at(bx + i, by + j);
            }
        return sum / 2.25;
    };
    Rng rng(27183);
    RgbImage img;
    img.width = W2;
    img.height = H2;
    img.pixels.resize(std::size_t(W2) * H2 * 3);
    for (int y = 0; y < H2; ++y)
        for (int x = 0; x < W2; ++x)
            finish_pixel(img, x, y, x * 0.5, y * 0.5, sample(hi.r, x, y), sample(hi.g, x, y), sample(hi.b, x, y), rng);
    return img;
}

}  // namespace

BoardPhotos render_board_photos() {
    Pcb pcb;
    lay_out(pcb);
    Rgb3 hi = compose(pcb);
    soften(hi);
    return {develop(hi), develop2x(hi)};
}

}  // namespace assets
