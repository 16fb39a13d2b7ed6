#include "gui/graphics/font.h"
#include "gui/graphics/text_context.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "gui/core/utf8.h"

namespace {

// One pango context for the whole program, at 96 dots per inch and with fixed
// rendering options: text looks and measures the same on every machine, and
// nothing is taken from the desktop's settings.
PangoContext* gContext = nullptr;

// Hands the fonts back at exit, so the sanitizer build's leak check sees only
// real leaks. cairo's own static caches stay: they are still reachable, and
// resetting them while any cairo object lives aborts the process.
void ReleaseTextContext() {
  if (gContext == nullptr) return;
  g_object_unref(gContext);
  gContext = nullptr;
}

// The texts' language (TFont::SetTextLanguage); empty leaves pango's own.
std::string gTextLanguage;

void ApplyLanguage(PangoContext* context) {
  if (gTextLanguage.empty()) return;
  std::string tag = gTextLanguage;
  for (char& c : tag) c = c == '_' ? '-' : c;
  pango_context_set_language(context, pango_language_from_string(tag.c_str()));
}

PangoContext* MakeContext() {
  PangoFontMap* map = pango_cairo_font_map_new();
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96.0);
  PangoContext* context = pango_font_map_create_context(map);
  g_object_unref(map);  // the context keeps it
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // NOTE: hinted metrics give whole-pixel ascent, descent and advances, so
  // the line height of "MS Sans Serif" -11 is exactly 13 and widths are integers.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_base_gravity(context, PANGO_GRAVITY_SOUTH);
  ApplyLanguage(context);
  return context;
}

// The warm-up's worker, while it runs; it makes the context that
// TextContextImpl hands out. Only the thread that started it touches it.
PangoContext* gWarmContext = nullptr;
struct WarmUpThread {
  std::thread worker;
  // A program that ends before it used any text still waits for the worker.
  ~WarmUpThread() {
    if (worker.joinable()) worker.join();
    if (gWarmContext != nullptr) g_object_unref(gWarmContext);
    gWarmContext = nullptr;
  }
} gWarmUp;

PangoContext* TextContextImpl() {
  if (gContext != nullptr) return gContext;
  if (gWarmUp.worker.joinable()) {
    gWarmUp.worker.join();
    gContext = gWarmContext;
    gWarmContext = nullptr;
  }
  if (gContext == nullptr) gContext = MakeContext();
  static const bool registered = [] { return std::atexit(ReleaseTextContext) == 0; }();
  (void)registered;
  return gContext;
}


struct DescriptionDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using DescriptionPtr = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

struct LayoutDeleter {
  void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

DescriptionPtr MakeDescription(const std::string& family, double pixels, TFontStyles style) {
  DescriptionPtr d(pango_font_description_new());
  pango_font_description_set_family(d.get(), family.c_str());
  pango_font_description_set_absolute_size(d.get(), pixels * PANGO_SCALE);
  pango_font_description_set_weight(d.get(),
                                    style.Contains(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d.get(),
                                   style.Contains(fsItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// The pixel height of one line of text in a font, measured in context.
int MeasureLine(PangoContext* context, const std::string& family, double pixels, TFontStyles style,
                const char* text) {
  DescriptionPtr d = MakeDescription(family, pixels, style);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, d.get());
  pango_layout_set_text(layout, text, -1);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return h;
}

int LineHeightAt(const std::string& family, double pixels, TFontStyles style) {
  return MeasureLine(TextContextImpl(), family, pixels, style, "Hg");
}

// The em size in pixels for a font height. A negative height is the em size
// itself. A positive height is a cell height, leading included: the largest
// whole em size whose line fits in it.
double EmPixels(const std::string& family, int height, TFontStyles style) {
  if (height < 0) return -static_cast<double>(height);
  if (height == 0) return 11.0;
  static std::map<std::tuple<std::string, int, TFontStyles>, int> cache;
  const auto key = std::make_tuple(family, height, style);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  constexpr double kProbe = 1000.0;
  const int cell = LineHeightAt(family, kProbe, style);
  int em = cell > 0 ? static_cast<int>(height * kProbe / cell) + 1 : height;
  while (em > 1 && LineHeightAt(family, em, style) > height) --em;
  cache.emplace(key, em);
  return em;
}

// Text after prefix processing, with the byte offsets of the characters that a
// single "&" marked for underlining.
struct PrefixedText {
  std::string text;
  std::vector<std::pair<int, int>> underlined;  // [start, end) byte ranges
};

PrefixedText ProcessText(std::string_view in, const TTextFormat& format) {
  PrefixedText out;
  out.text.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    char c = in[i];
    if (format.SingleLine && (c == '\r' || c == '\n')) {
      // A CR LF pair is one break.
      if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
      out.text.push_back(' ');
      ++i;
      continue;
    }
    if (format.Prefix && c == '&') {
      if (i + 1 >= in.size()) {
        ++i;  // a lone trailing "&" marks nothing and is not shown
        continue;
      }
      if (in[i + 1] == '&') {
        out.text.push_back('&');
        i += 2;
        continue;
      }
      const std::size_t len =
          std::min<std::size_t>(Utf8LeadLength(static_cast<unsigned char>(in[i + 1])), in.size() - i - 1);
      const int start = static_cast<int>(out.text.size());
      out.text.append(in.substr(i + 1, len));
      out.underlined.emplace_back(start, static_cast<int>(out.text.size()));
      i += 1 + len;
      continue;
    }
    out.text.push_back(c);
    ++i;
  }
  return out;
}

LayoutPtr MakeLayout(const TFont& font, std::string_view text, const TTextFormat& format) {
  const std::string family = TFont::SubstituteName(font.Name());
  DescriptionPtr d = MakeDescription(family, EmPixels(family, font.Height(), font.Style()), font.Style());
  LayoutPtr layout(pango_layout_new(TextContextImpl()));
  pango_layout_set_font_description(layout.get(), d.get());

  // The text engine ends a text at a NUL byte, and warns; end it there first.
  text = text.substr(0, text.find('\0'));
  // Invalid UTF-8 would make pango refuse the whole text; show it byte for
  // byte as Latin-1 instead, which is what older texts in this program are.
  // The text is made valid before the "&" marks are read, and read once.
  PrefixedText pt = IsValidUtf8(text) ? ProcessText(text, format) : ProcessText(Utf8OrLatin1(text), format);
  pango_layout_set_text(layout.get(), pt.text.data(), static_cast<int>(pt.text.size()));

  PangoAttrList* attrs = pango_attr_list_new();
  if (font.Style().Contains(fsUnderline))
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.Style().Contains(fsStrikeOut))
    pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  for (auto [start, end] : pt.underlined) {
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = static_cast<guint>(start);
    a->end_index = static_cast<guint>(end);
    pango_attr_list_insert(attrs, a);
  }
  pango_layout_set_attributes(layout.get(), attrs);
  pango_attr_list_unref(attrs);

  switch (format.Align) {
    case TTextFormat::AlignLeft: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT); break;
    case TTextFormat::AlignCenter: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER); break;
    case TTextFormat::AlignRight: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT); break;
  }
  if (format.WrapWidth >= 0 && !format.SingleLine) {
    pango_layout_set_width(layout.get(), format.WrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  return layout;
}

}  // namespace

TFont::TFont(const TFont& o)
    : TObject(),
      FName(o.FName),
      FHeight(o.FHeight),
      FPixelsPerInch(o.FPixelsPerInch),
      FStyle(o.FStyle),
      FColor(o.FColor),
      FCharset(o.FCharset) {}

void TFont::Changed() {
  if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& value) {
  if (value == FName) return;
  FName = value;
  Changed();
}

void TFont::SetHeight(int value) {
  if (value == FHeight) return;
  FHeight = value;
  Changed();
}

int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, FPixelsPerInch, 72)); }

void TFont::SetPixelsPerInch(int value) {
  if (value <= 0 || value == FPixelsPerInch) return;
  FPixelsPerInch = value;
  Changed();
}

void TFont::SetStyle(TFontStyles value) {
  if (value == FStyle) return;
  FStyle = value;
  Changed();
}

void TFont::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  Changed();
}

void TFont::SetCharset(int value) {
  if (value == FCharset) return;
  FCharset = value;
  Changed();
}

void TFont::Assign(const TFont& source) {
  if (&source == this) return;
  if (FName == source.FName && FHeight == source.FHeight &&
      FPixelsPerInch == source.FPixelsPerInch && FStyle == source.FStyle &&
      FColor == source.FColor && FCharset == source.FCharset)
    return;
  FName = source.FName;
  FHeight = source.FHeight;
  FPixelsPerInch = source.FPixelsPerInch;
  FStyle = source.FStyle;
  FColor = source.FColor;
  FCharset = source.FCharset;
  Changed();
}

std::string TFont::SubstituteName(std::string_view name) {
  // Free families with metrics close to the ones the layouts were made with.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kTable = {{
      {"MS Sans Serif", "Liberation Sans"},
      {"MS Shell Dlg", "Liberation Sans"},
      {"Arial", "Liberation Sans"},
      {"Tahoma", "DejaVu Sans"},
      {"Verdana", "DejaVu Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
  }};
  for (const auto& [from, to] : kTable) {
    if (from.size() == name.size() &&
        g_ascii_strncasecmp(from.data(), name.data(), name.size()) == 0)
      return std::string(to);
  }
  return std::string(name);
}

int TFont::TextHeightOf(const TFont& font) { return font.TextExtent("Hg").Y; }

void TFont::WarmUp(const std::vector<TFont>& fonts) {
  if (gContext != nullptr || gWarmUp.worker.joinable()) return;
  struct Sample {
    std::string family;
    double pixels;
    TFontStyles style;
  };
  std::vector<Sample> samples;
  for (const TFont& f : fonts) {
    // A cell height needs measuring to find its em size; the nearest em size
    // loads the same font files.
    const int h = f.Height();
    samples.push_back({SubstituteName(f.Name()), h < 0 ? -static_cast<double>(h) : std::max(1, h * 3 / 4),
                       f.Style()});
  }
  try {
    gWarmUp.worker = std::thread([samples = std::move(samples)] {
      PangoContext* context = MakeContext();
      // Measuring a line loads each font's files, shapes with it and fills
      // the glyph caches that the first frame's text will use.
      for (const Sample& s : samples) {
        MeasureLine(context, s.family, s.pixels, s.style,
                    "Hg 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ &-.,:()");
      }
      gWarmContext = context;
    });
  } catch (const std::system_error&) {
    // No thread to spare: the context is made on first use instead.
  }
}

TPoint TFont::TextExtent(std::string_view text, const TTextFormat& format) const {
  LayoutPtr layout = MakeLayout(*this, text, format);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout.get(), &w, &h);
  // With a wrap width pango reports that width for aligned text; the caller
  // wants the width the text really needs.
  if (format.WrapWidth >= 0 && !format.SingleLine) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    int widest = 0;
    for (GSList* l = pango_layout_get_lines_readonly(layout.get()); l != nullptr; l = l->next) {
      PangoRectangle line;
      pango_layout_line_get_pixel_extents(static_cast<PangoLayoutLine*>(l->data), nullptr, &line);
      widest = std::max(widest, line.width);
    }
    w = widest;
    h = logical.height;
  }
  return {w, h};
}

int TFont::UnknownGlyphs(std::string_view text) const {
  LayoutPtr layout = MakeLayout(*this, text, {});
  return pango_layout_get_unknown_glyphs_count(layout.get());
}

void TFont::SetTextLanguage(const std::string& tag) {
  gTextLanguage = tag;
  if (gContext == nullptr) return;
  if (tag.empty()) pango_context_set_language(gContext, pango_language_get_default());
  else ApplyLanguage(gContext);
}

void TFont::PaintText(cairo_t* cr, double x, double y, std::string_view text,
                      const TTextFormat& format) const {
  LayoutPtr layout = MakeLayout(*this, text, format);
  const TColor c = ColorToRGB(FColor);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // The canvas draws shapes without antialiasing; glyphs keep the font options.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

int TFont::Ascent() const {
  LayoutPtr layout = MakeLayout(*this, "Hg", {});
  return pango_layout_get_baseline(layout.get()) / PANGO_SCALE;
}

PangoContext* TextContext() { return TextContextImpl(); }
