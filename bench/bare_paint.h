#pragma once
// What the bare windows of the benchmark paint, the same in each: a plain
// background (a pale yellow for the popup-sized second window, unlike what
// lies beneath it) and one line of text drawn by cairo and pango.

#include <cairo.h>
#include <pango/pangocairo.h>

inline void PaintBareFrame(cairo_surface_t* target, bool popup) {
  cairo_t* cr = cairo_create(target);
  if (popup) {
    cairo_set_source_rgb(cr, 1, 1, 0.88);
  } else {
    cairo_set_source_rgb(cr, 1, 1, 1);
  }
  cairo_paint(cr);

  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans 12");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "One line of text drawn by cairo and pango", -1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 16, 16);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(target);
}
