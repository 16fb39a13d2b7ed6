#pragma once
// TRichEdit: a text box that shows a rich-text (RTF) document with its fonts,
// sizes, bold, italic, underline, colours and paragraphs. Each paragraph is
// laid out once per width of the text area and cached; painting only draws the
// cached layouts from the top line down. Scrolling is by wrapped line, with the
// same vertical scroll bar, wheel and keys as TMemo. Lines may be of different
// heights, so a page is as many whole lines as fit from the top line.

#include <algorithm>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "gui/text/rtf_reader.h"
#include "gui/widgets/scrolling_text.h"

// Lines() holds the paragraphs' texts, one a line. Setting them shows them as
// plain text in the box's font, one paragraph a line.
class TRichEdit : public TScrollingText {
 public:
  explicit TRichEdit(TComponent* AOwner);
  ~TRichEdit() override;
  std::string_view ClassName() const override { return "TRichEdit"; }

  // Replaces the document: read as RTF, or, with PlainText, as lines of text
  // (split at "\n", "\r\n" and "\r"). Scrolls back to the top. Reading never
  // fails; a malformed document shows what could be read of it.
  void LoadFromString(const std::string& Text);
  // As LoadFromString with everything the stream still holds.
  void LoadFromStream(std::istream& Stream);

  // The document as read: fonts, colours, paragraphs of styled runs.
  const TRtfDocument& Document() const { return FDocument; }

  // Whether LoadFromString reads plain text instead of RTF.
  bool PlainText = false;

  // Lines after wrapping, over all paragraphs.
  int LineCount();
  // The smallest top line from which the rest of the text fits.
  int MaxTopLine() override;
  // Whole lines that fit in the text area from the top line down (at least 1
  // when there is text).
  int VisibleLineCount();
  // A wrapped line: its paragraph, its place in the document (top and height
  // in pixels, from the top of the first line) and its text.
  struct TLineInfo {
    int Paragraph = 0;
    int Top = 0;
    int Height = 0;
    std::string Text;
  };
  TLineInfo LineInfo(int Index);
  std::vector<int> WrappedLineStarts() override;
  // LayoutPasses() counts the paragraphs laid out.

  // The pixel size of a run's font: the document's half-points at the font's
  // resolution (96 dots per inch: 12 points are 16 pixels).
  int PixelSizeOf(const TRtfCharFormat& Format) const;

 protected:
  void PaintText(TCanvas& Canvas, const TRect& Area) override;
  void KeyDown(int& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void FontChanged() override;
  void LinesChanged() override;

 private:
  struct TParagraphLayout;  // the text engine's layout of one paragraph
  struct TLineBox {
    int Paragraph;
    int Top;     // document pixels
    int Height;
  };

  // Plain: the paragraphs are in the box's own font, not in their formats.
  void SetDocument(TRtfDocument Document, bool Plain);
  void EnsureLayout();
  int ScrollPage() override { return std::max(1, VisibleLineCount()); }
  // Back by a page of lines of different heights.
  void ScrollPages(int Delta) override;

  bool FSettingLines = false;  // the lines follow a loaded document
  TRtfDocument FDocument;
  bool FPlainDocument = false;

  std::vector<std::unique_ptr<TParagraphLayout>> FLayouts;
  // The scheme and the background colour the layouts' colours were set for.
  int FColourScheme = -1;
  TColor FColourBackground = clNone;
  std::vector<TLineBox> FLineBoxes;
};
