#pragma once
// The library's one text engine context (96 dots per inch, fixed rendering
// options), for the library's own text code: fonts, canvases, rich text.

typedef struct _PangoContext PangoContext;

PangoContext* TextContext();
