#pragma once
// A reader for the rich-text (RTF) subset that the library's rich text box
// shows: groups, the font and colour tables, character formatting (font, size,
// bold, italic, underline, colour), paragraphs with their alignment, spacing
// and indents, and the ways RTF spells characters (\'hh in Windows-1252, \uN
// with its fallback, escaped \ { }, a few named characters). Everything else is
// skipped: unknown control words, ignorable destinations {\* ...} and the
// destinations that hold no visible text (document information, style sheet,
// pictures, headers and footers).
//
// The reader never fails: on malformed input (unbalanced braces, a control
// word cut off at the end, numbers too large for a parameter, bytes that are
// no valid text) it keeps every character it could read and ends cleanly.
// Reading takes time about in proportion to the input's length, however deep
// its groups nest: it keeps the states of at most 256 open groups.

#include <string>
#include <string_view>
#include <vector>

#include "gui/core/types.h"
#include "gui/core/utf8.h"  // Cp1252ToUtf8: how the reader spells an 8-bit byte

// The character formatting of a run of text.
struct TRtfCharFormat {
  // The name in the document's font table, empty when the text selects no
  // font of the table (the box's own font then serves).
  std::string FontName;
  // Size in half-points (\fs); RTF's default is 24, 12 points.
  int HalfPoints = 24;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  // 0x00BBGGRR from the colour table, or clNone for the automatic colour (the
  // box's own font colour).
  TColor Color = clNone;
  friend bool operator==(const TRtfCharFormat&, const TRtfCharFormat&) = default;
};

struct TRtfRun {
  std::string Text;  // UTF-8; "\t" for a tab, "\n" for a line break (\line)
  TRtfCharFormat Format;
};

enum TRtfAlignment { raLeft, raCenter, raRight, raJustify };

struct TRtfParagraph {
  // Runs in order; neighbours never share a format, and none is empty.
  std::vector<TRtfRun> Runs;
  // The character format at the paragraph's end: an empty paragraph is as
  // high as a line in it.
  TRtfCharFormat EndFormat;
  TRtfAlignment Alignment = raLeft;
  // Twips (1/1440 inch): space before and after, left and right indent, and
  // the first line's indent relative to the left indent (may be negative).
  int SpaceBefore = 0;
  int SpaceAfter = 0;
  int LeftIndent = 0;
  int RightIndent = 0;
  int FirstIndent = 0;

  // The paragraph's text without formatting.
  std::string Text() const;
};

struct TRtfFont {
  int Number = 0;  // the N of \fN
  std::string Name;  // at most 255 bytes; a longer name is cut
  std::string Family;  // "nil", "roman", "swiss", "modern", "script", "decor", "tech", "bidi"
  int Charset = 0;
};

struct TRtfDocument {
  std::vector<TRtfFont> Fonts;
  // The colour table; clNone marks an entry without components (automatic).
  std::vector<TColor> Colors;
  // Each \par ends a paragraph; text after the last one forms a last
  // paragraph only when there is some.
  std::vector<TRtfParagraph> Paragraphs;

  // The paragraphs' texts, one a line.
  std::vector<std::string> Lines() const;
};

// Reads an RTF document. Text outside the document's group is read as well.
// Line breaks in the source are not text, as RTF has it: only \par and \line
// break lines.
TRtfDocument ReadRtf(std::string_view Rtf);
