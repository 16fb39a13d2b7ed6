#include "gui/widgets/rich_edit.h"
#include "gui/graphics/text_context.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdlib>
#include <istream>
#include <iterator>

#include "gui/core/color_scheme.h"
#include "gui/graphics/canvas.h"
#include "gui/core/utf8.h"

namespace {

TRtfDocument PlainDocument(const std::vector<std::string>& Lines) {
  TRtfDocument doc;
  for (const std::string& line : Lines) {
    TRtfParagraph p;
    std::string text = Utf8OrLatin1(line);
    if (!text.empty()) p.Runs.push_back({std::move(text), {}});
    doc.Paragraphs.push_back(std::move(p));
  }
  return doc;
}

// The em size in pixels of the box's own font. A negative height is the em
// size itself; a positive one is a cell height, leading included: the largest
// em whose line fits in it.
double EmPixelsOf(const std::string& family, const TFont& font) {
  const int height = font.Height();
  if (height < 0) return -static_cast<double>(height);
  if (height == 0) return 11.0;
  PangoLayout* probe = pango_layout_new(TextContext());
  pango_layout_set_text(probe, "Hg", -1);
  auto lineHeight = [&](int em) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family.c_str());
    pango_font_description_set_absolute_size(d, em * PANGO_SCALE);
    pango_font_description_set_weight(d, font.Style().Contains(fsBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(probe, d);
    pango_font_description_free(d);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(probe, &w, &h);
    return h;
  };
  int em = height;
  while (em > 1 && lineHeight(em) > height) --em;
  g_object_unref(probe);
  return em;
}

int TwipsToPixels(int twips, int ppi) { return MulDiv(twips, ppi, 1440); }

void Insert(PangoAttrList* list, PangoAttribute* a, std::size_t start, std::size_t end) {
  a->start_index = static_cast<guint>(start);
  a->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, a);
}

}  // namespace

// One paragraph's layout: its text and attributes are set once; the lines
// are broken again only when the width changes. The runs' colours are kept
// as the document gives them and set apart from the fonts, so that the
// scheme's version of them can be put in again when the scheme changes.
struct TRichEdit::TParagraphLayout {
  struct TColourSpan {
    std::size_t Start, End;
    TColor Color;
  };
  PangoLayout* Layout = nullptr;
  PangoAttrList* Fonts = nullptr;  // the attributes but the colours
  std::vector<TColourSpan> Colours;
  int Left = 0;         // pixels from the text area's left edge
  int SpaceBefore = 0;  // pixels
  int SpaceAfter = 0;
  int Width = -2;       // the wrap width the lines were broken at; -1 none
  int Height = 0;       // of the layout, without the spacing
  ~TParagraphLayout() {
    if (Layout != nullptr) g_object_unref(Layout);
    if (Fonts != nullptr) pango_attr_list_unref(Fonts);
  }
  // The fonts and the colours as the scheme shows them on Background.
  void SetAttributes(TColor Background) {
    PangoAttrList* attrs = pango_attr_list_copy(Fonts);
    for (const TColourSpan& s : Colours) {
      const TColor c = ColorToRGB(SchemeTextColor(s.Color, Background));
      Insert(attrs,
             pango_attr_foreground_new(static_cast<guint16>(GetRValue(c) * 257), static_cast<guint16>(GetGValue(c) * 257),
                                       static_cast<guint16>(GetBValue(c) * 257)),
             s.Start, s.End);
    }
    pango_layout_set_attributes(Layout, attrs);
    pango_attr_list_unref(attrs);
  }
};

TRichEdit::TRichEdit(TComponent* AOwner) : TScrollingText(AOwner) {}

TRichEdit::~TRichEdit() = default;

void TRichEdit::LoadFromString(const std::string& Text) {
  if (PlainText) {
    SetLinesFromText(Text);
    return;
  }
  FTopLine = 0;
  SetDocument(ReadRtf(Text), false);
}

void TRichEdit::LoadFromStream(std::istream& Stream) {
  std::string text((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
  LoadFromString(text);
}

void TRichEdit::SetDocument(TRtfDocument Document, bool Plain) {
  FDocument = std::move(Document);
  FPlainDocument = Plain;
  FSettingLines = true;
  FLines.SetLines(FDocument.Lines());
  FSettingLines = false;
  FLayouts.clear();
  InvalidateLayout();
}

void TRichEdit::LinesChanged() {
  if (FSettingLines) return;
  // Lines set from outside are plain text in the box's own font.
  FDocument = PlainDocument(FLines.Lines());
  FPlainDocument = true;
  FLayouts.clear();
  InvalidateLayout();
}

void TRichEdit::FontChanged() {
  TScrollingText::FontChanged();
  // Runs without a font or size of their own take the box's.
  FLayouts.clear();
  InvalidateLayout();
}

int TRichEdit::PixelSizeOf(const TRtfCharFormat& Format) const {
  return std::max(1, MulDiv(Format.HalfPoints, Font().PixelsPerInch(), 144));
}

void TRichEdit::EnsureLayout() {
  const int width = TextArea().Width();
  if (FLayoutValid && width == FLayoutWidth) return;
  const int ppi = Font().PixelsPerInch();
  const bool plain = FPlainDocument;

  // The box's own font: the base of every paragraph.
  const std::string baseFamily = TFont::SubstituteName(Font().Name());
  const double basePixels = EmPixelsOf(baseFamily, Font());
  auto description = [&](const TRtfCharFormat* f) {
    PangoFontDescription* d = pango_font_description_new();
    std::string family = f && !f->FontName.empty() ? TFont::SubstituteName(f->FontName) : baseFamily;
    pango_font_description_set_family(d, family.c_str());
    double px = f ? PixelSizeOf(*f) : basePixels;
    pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
    bool bold = f ? f->Bold : Font().Style().Contains(fsBold);
    bool italic = f ? f->Italic : Font().Style().Contains(fsItalic);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
  };

  if (FLayouts.size() != FDocument.Paragraphs.size()) {
    FLayouts.clear();
    FColourScheme = static_cast<int>(ColorScheme());
    FColourBackground = ColorToRGB(ShownColor());
    const TColor colourBackground = FColourBackground;
    for (const TRtfParagraph& para : FDocument.Paragraphs) {
      auto pl = std::make_unique<TParagraphLayout>();
      pl->Layout = pango_layout_new(TextContext());
      // NOTE: a plain document is in the box's own font throughout; a rich
      // one gives every run its own font, size and style, and an empty
      // paragraph the height of its end mark.
      PangoFontDescription* d = description(plain ? nullptr : &para.EndFormat);
      pango_layout_set_font_description(pl->Layout, d);
      pango_font_description_free(d);
      std::string text;
      PangoAttrList* attrs = pango_attr_list_new();
      if (plain && Font().Style().Contains(fsUnderline))
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
      for (const TRtfRun& run : para.Runs) {
        std::size_t start = text.size();
        text += run.Text;
        std::size_t end = text.size();
        if (plain) continue;
        const TRtfCharFormat& f = run.Format;
        PangoFontDescription* rd = description(&f);
        Insert(attrs, pango_attr_font_desc_new(rd), start, end);
        pango_font_description_free(rd);
        if (f.Underline) Insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
        if (f.Color != clNone) pl->Colours.push_back({start, end, f.Color});
      }
      pango_layout_set_text(pl->Layout, text.data(), static_cast<int>(text.size()));
      pl->Fonts = attrs;
      pl->SetAttributes(colourBackground);
      switch (para.Alignment) {
        case raLeft: pango_layout_set_alignment(pl->Layout, PANGO_ALIGN_LEFT); break;
        case raCenter: pango_layout_set_alignment(pl->Layout, PANGO_ALIGN_CENTER); break;
        case raRight: pango_layout_set_alignment(pl->Layout, PANGO_ALIGN_RIGHT); break;
        case raJustify:
          pango_layout_set_alignment(pl->Layout, PANGO_ALIGN_LEFT);
          pango_layout_set_justify(pl->Layout, TRUE);
          break;
      }
      pl->SpaceBefore = TwipsToPixels(para.SpaceBefore, ppi);
      pl->SpaceAfter = TwipsToPixels(para.SpaceAfter, ppi);
      FLayouts.push_back(std::move(pl));
    }
  }

  FLineBoxes.clear();
  int y = 0;
  for (std::size_t i = 0; i < FLayouts.size(); ++i) {
    TParagraphLayout& pl = *FLayouts[i];
    const TRtfParagraph& para = FDocument.Paragraphs[i];
    const int left = TwipsToPixels(para.LeftIndent, ppi);
    const int right = TwipsToPixels(para.RightIndent, ppi);
    const int first = TwipsToPixels(para.FirstIndent, ppi);
    // A hanging first line starts left of the others, which the text engine
    // indents instead.
    pl.Left = std::max(0, left + std::min(0, first));
    int wrap = -1;
    if (WordWrap()) wrap = std::max(1, width - pl.Left - std::max(0, right));
    if (wrap != pl.Width) {
      pango_layout_set_indent(pl.Layout, first * PANGO_SCALE);
      if (wrap < 0) {
        pango_layout_set_width(pl.Layout, -1);
      } else {
        pango_layout_set_width(pl.Layout, wrap * PANGO_SCALE);
        pango_layout_set_wrap(pl.Layout, PANGO_WRAP_WORD_CHAR);
      }
      pl.Width = wrap;
      int w = 0, h = 0;
      pango_layout_get_pixel_size(pl.Layout, &w, &h);
      pl.Height = h;
      ++FLayoutPasses;
    }
    // Lines take the paragraph's spacing: the first the space before, the
    // last the space after, so the boxes tile the document without gaps.
    const int paraTop = y;
    const int paraBottom = paraTop + pl.SpaceBefore + pl.Height + pl.SpaceAfter;
    PangoLayoutIter* it = pango_layout_get_iter(pl.Layout);
    int top = paraTop;
    while (true) {
      int y0 = 0, y1 = 0;
      pango_layout_iter_get_line_yrange(it, &y0, &y1);
      if (!pango_layout_iter_next_line(it)) break;
      int bottom = std::max(top, paraTop + pl.SpaceBefore + PANGO_PIXELS(y1));
      FLineBoxes.push_back({static_cast<int>(i), top, bottom - top});
      top = bottom;
    }
    pango_layout_iter_free(it);
    FLineBoxes.push_back({static_cast<int>(i), top, std::max(0, paraBottom - top)});
    y = paraBottom;
  }
  FLayoutValid = true;
  FLayoutWidth = width;
}

std::vector<int> TRichEdit::WrappedLineStarts() {
  EnsureLayout();
  std::vector<int> starts;
  starts.reserve(FLineBoxes.size());
  int base = 0;
  for (const auto& pl : FLayouts) {
    const char* text = pango_layout_get_text(pl->Layout);
    const int lines = pango_layout_get_line_count(pl->Layout);
    for (int k = 0; k < lines; ++k) {
      const PangoLayoutLine* line = pango_layout_get_line_readonly(pl->Layout, k);
      starts.push_back(base + static_cast<int>(g_utf8_pointer_to_offset(text, text + line->start_index)));
    }
    base += static_cast<int>(g_utf8_strlen(text, -1)) + 1;  // and the line feed
  }
  return starts;
}

int TRichEdit::LineCount() {
  EnsureLayout();
  return static_cast<int>(FLineBoxes.size());
}

TRichEdit::TLineInfo TRichEdit::LineInfo(int Index) {
  EnsureLayout();
  const TLineBox& box = FLineBoxes.at(static_cast<std::size_t>(Index));
  TLineInfo info{box.Paragraph, box.Top, box.Height, {}};
  int k = Index;
  while (k > 0 && FLineBoxes[static_cast<std::size_t>(k - 1)].Paragraph == box.Paragraph) --k;
  PangoLayout* layout = FLayouts[static_cast<std::size_t>(box.Paragraph)]->Layout;
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, Index - k);
  if (line != nullptr) {
    const char* text = pango_layout_get_text(layout);
    info.Text.assign(text + line->start_index, static_cast<std::size_t>(line->length));
  }
  return info;
}

int TRichEdit::MaxTopLine() {
  EnsureLayout();
  if (FLineBoxes.empty()) return 0;
  const int total = FLineBoxes.back().Top + FLineBoxes.back().Height;
  const int room = TextArea().Height();
  // The first line from which the rest fits; the last line at least.
  auto it = std::lower_bound(FLineBoxes.begin(), FLineBoxes.end(), total - room,
                             [](const TLineBox& b, int top) { return b.Top < top; });
  int t = static_cast<int>(it - FLineBoxes.begin());
  return std::min(t, static_cast<int>(FLineBoxes.size()) - 1);
}

int TRichEdit::VisibleLineCount() {
  EnsureLayout();
  const int top = TopLine();
  if (FLineBoxes.empty()) return 0;
  const int limit = FLineBoxes[static_cast<std::size_t>(top)].Top + TextArea().Height();
  int n = 0;
  for (std::size_t i = static_cast<std::size_t>(top); i < FLineBoxes.size(); ++i) {
    if (FLineBoxes[i].Top + FLineBoxes[i].Height > limit) break;
    ++n;
  }
  return std::max(1, n);
}

void TRichEdit::ScrollPages(int Delta) {
  for (; Delta > 0; --Delta) ScrollBy(std::max(1, VisibleLineCount()));
  for (; Delta < 0; ++Delta) {
    // Back by as many whole lines as end where the top line begins.
    int top = TopLine();
    if (top == 0) return;
    const int room = TextArea().Height();
    const int end = FLineBoxes[static_cast<std::size_t>(top)].Top;
    int t = top - 1;
    while (t > 0 && end - FLineBoxes[static_cast<std::size_t>(t - 1)].Top <= room) --t;
    SetTopLine(t);
  }
}

void TRichEdit::PaintText(TCanvas& c, const TRect& area) {
  EnsureLayout();
  // The runs' colours follow the scheme and the box's colour as they are now.
  if (const TColor bg = ColorToRGB(ShownColor());
      FColourScheme != static_cast<int>(ColorScheme()) || FColourBackground != bg) {
    FColourScheme = static_cast<int>(ColorScheme());
    FColourBackground = bg;
    for (auto& pl : FLayouts) pl->SetAttributes(bg);
  }
  if (!FLineBoxes.empty() && !area.IsEmpty() && c.Bound()) {
    const int top = TopLine();
    const int scroll = FLineBoxes[static_cast<std::size_t>(top)].Top;
    // Runs without a colour of their own are in the box's font colour.
    const TColor ink = ColorToRGB(Enabled() ? ShownFontColor() : clGrayText);
    cairo_t* cr = c.Handle();
    cairo_save(cr);
    cairo_rectangle(cr, area.Left, area.Top, area.Width(), area.Height());
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_source_rgb(cr, GetRValue(ink) / 255.0, GetGValue(ink) / 255.0, GetBValue(ink) / 255.0);
    // The caret, while the box has the focus: its paragraph and its byte there.
    std::size_t caretPara = FLayouts.size();
    int caretIndex = 0;
    if (ReadOnly && Focused()) {
      int left = CaretPos();
      for (std::size_t i = 0; i < FLayouts.size(); ++i) {
        const char* text = pango_layout_get_text(FLayouts[i]->Layout);
        const int n = static_cast<int>(g_utf8_strlen(text, -1));
        if (left <= n) {
          caretPara = i;
          caretIndex = static_cast<int>(g_utf8_offset_to_pointer(text, left) - text);
          break;
        }
        left -= n + 1;
      }
    }
    TRect caret;
    int y = 0;
    for (std::size_t i = 0; i < FLayouts.size(); ++i) {
      const TParagraphLayout& pl = *FLayouts[i];
      const int paraTop = y + pl.SpaceBefore - scroll;
      y += pl.SpaceBefore + pl.Height + pl.SpaceAfter;
      if (paraTop + pl.Height <= 0) continue;
      if (paraTop >= area.Height()) break;
      cairo_move_to(cr, area.Left + pl.Left, area.Top + paraTop);
      pango_cairo_show_layout(cr, pl.Layout);
      if (i == caretPara) {
        PangoRectangle pos;
        pango_layout_index_to_pos(pl.Layout, caretIndex, &pos);
        caret = Bounds(area.Left + pl.Left + PANGO_PIXELS(pos.x), area.Top + paraTop + PANGO_PIXELS(pos.y), 1,
                       std::max(1, PANGO_PIXELS(pos.height)));
      }
    }
    if (!caret.IsEmpty()) PaintCaret(c, caret.Left, caret.Top, caret.Height());
    cairo_restore(cr);
  }
}

void TRichEdit::KeyDown(int& Key, TShiftState Shift) {
  TScrollingText::KeyDown(Key, Shift);
  if (Key == platform::kReturn) {
    // The document keeps Enter even when read-only: a form's default button
    // answers Enter only while the focus is elsewhere.
    if (!ReadOnly) {
      FDocument.Paragraphs.push_back({});
      if (FDocument.Paragraphs.size() > 1) {
        const TRtfParagraph& prev = FDocument.Paragraphs[FDocument.Paragraphs.size() - 2];
        FDocument.Paragraphs.back().EndFormat = prev.EndFormat;
      }
      SetDocument(std::move(FDocument), FPlainDocument);
      SetTopLine(MaxTopLine());
    }
    Key = 0;
  } else if (Key == platform::kBack && !ReadOnly) {
    // Editing happens at the end of the document: Backspace takes back the
    // last character, or joins the last paragraph to the one before.
    auto& paras = FDocument.Paragraphs;
    if (!paras.empty()) {
      auto& runs = paras.back().Runs;
      if (runs.empty()) {
        paras.pop_back();
      } else {
        std::string& t = runs.back().Text;
        t.erase(Utf8LastCharStart(t));
        if (t.empty()) runs.pop_back();
      }
      SetDocument(std::move(FDocument), FPlainDocument);
      SetTopLine(MaxTopLine());
    }
    Key = 0;
  }
}

void TRichEdit::KeyPress(char32_t& Key) {
  TScrollingText::KeyPress(Key);
  if (ReadOnly || Key < 0x20 || Key == 0x7F || !IsUnicodeScalar(Key)) return;
  // Typed text takes the format of the text it follows.
  if (FDocument.Paragraphs.empty()) FDocument.Paragraphs.emplace_back();
  TRtfParagraph& p = FDocument.Paragraphs.back();
  if (p.Runs.empty()) p.Runs.push_back({{}, p.EndFormat});
  p.Runs.back().Text += EncodeUtf8(Key);
  SetDocument(std::move(FDocument), FPlainDocument);
  SetTopLine(MaxTopLine());
}
