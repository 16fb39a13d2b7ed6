#pragma once
// The font of a canvas or control, and the text engine every piece of text in
// the library goes through (measuring, wrapping, drawing; UTF-8).

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include <string_view>

#include "gui/core/types.h"

typedef struct _cairo cairo_t;

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of TFontStyle values.
class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (TFontStyle s : styles) FBits |= Bit(s);
  }
  constexpr bool Contains(TFontStyle s) const { return (FBits & Bit(s)) != 0; }
  constexpr TFontStyles& Include(TFontStyle s) {
    FBits |= Bit(s);
    return *this;
  }
  constexpr TFontStyles& Exclude(TFontStyle s) {
    FBits &= static_cast<std::uint8_t>(~Bit(s));
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  friend constexpr bool operator==(TFontStyles, TFontStyles) = default;
  friend constexpr auto operator<=>(TFontStyles, TFontStyles) = default;

 private:
  static constexpr std::uint8_t Bit(TFontStyle s) { return static_cast<std::uint8_t>(1u << s); }
  std::uint8_t FBits = 0;
};

// How a piece of text is laid out by TFont::TextExtent and TFont::PaintText.
struct TTextFormat {
  enum TAlign { AlignLeft, AlignCenter, AlignRight };
  // Alignment of the lines against each other (and against WrapWidth when set).
  TAlign Align = AlignLeft;
  // Break lines at word boundaries to fit this many pixels; -1: break only at
  // line feeds.
  int WrapWidth = -1;
  // "&" underlines the next character and "&&" shows one "&".
  bool Prefix = false;
  // Line breaks show as spaces: the text is one line.
  bool SingleLine = false;
};

constexpr int DEFAULT_CHARSET = 1;

class TFont : public TObject {
 public:
  TFont() = default;
  // Copies take the values, never the OnChange binding; assignment is Assign.
  TFont(const TFont& o);
  TFont& operator=(const TFont& o) {
    Assign(o);
    return *this;
  }

  std::string_view ClassName() const override { return "TFont"; }

  const std::string& Name() const { return FName; }
  void SetName(const std::string& value);
  // Pixels. Negative: the character height without internal leading (the em
  // size); positive: the whole cell height, leading included.
  int Height() const { return FHeight; }
  void SetHeight(int value);
  // Points, derived from Height and PixelsPerInch.
  int Size() const;
  void SetSize(int points);
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);
  int Charset() const { return FCharset; }
  void SetCharset(int value);

  void Assign(const TFont& source);

  // Fired after any property changes.
  TNotifyEvent OnChange;

  // The installed family that stands in for a font name ("MS Sans Serif" ->
  // "Liberation Sans"); names without a stand-in pass through unchanged.
  static std::string SubstituteName(std::string_view name);
  // The height in pixels of one line of text in this font.
  static int TextHeightOf(const TFont& font);
  // Starts the text machinery (the font configuration, the library's text
  // context) and loads the fonts given on a worker thread, while the caller
  // goes on opening windows; the first use of text waits for it to finish.
  // Only a head start: without it (or when no thread can start) the same
  // happens on first use.
  static void WarmUp(const std::vector<TFont>& fonts);
  // The language the texts are in (a tag such as "de" or "zh_CN"; empty for
  // none), so that the fonts fontconfig finds for characters a font lacks
  // suit it: Japanese or Chinese forms of the same character. Set it before
  // the first text is measured or drawn.
  static void SetTextLanguage(const std::string& tag);

  // The pixel size of the text in the given format: X the width, Y the height.
  TPoint TextExtent(std::string_view text, const TTextFormat& format = {}) const;
  // Draws the text in the font's colour with the top-left corner of its layout
  // box at (x, y) in cr's user space.
  void PaintText(cairo_t* cr, double x, double y, std::string_view text,
                 const TTextFormat& format = {}) const;
  // Distance from the top of a line to its baseline, in pixels.
  int Ascent() const;
  // How many characters of the text no installed font can show.
  int UnknownGlyphs(std::string_view text) const;

 private:
  void Changed();

  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  int FPixelsPerInch = 96;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
  int FCharset = DEFAULT_CHARSET;
};
