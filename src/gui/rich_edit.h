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

#include "gui/form.h"
#include "gui/rtf_reader.h"
#include "gui/scroll_bar.h"
#include "gui/string_list.h"

class TRichEdit : public TCustomControl, private TScrollBarHost {
 public:
  explicit TRichEdit(TComponent* AOwner);
  ~TRichEdit() override;
  std::string_view ClassName() const override { return "TRichEdit"; }

  // The paragraphs' texts, one a line. Setting them shows them as plain text
  // in the box's font, one paragraph a line.
  TStringList& Lines() { return FLines; }
  const TStringList& Lines() const { return FLines; }

  // Replaces the document: read as RTF, or, with PlainText, as lines of text
  // (split at "\n", "\r\n" and "\r"). Scrolls back to the top. Reading never
  // fails; a malformed document shows what could be read of it.
  void LoadFromString(const std::string& Text);
  // As LoadFromString with everything the stream still holds.
  void LoadFromStream(std::istream& Stream);

  // The document as read: fonts, colours, paragraphs of styled runs.
  const TRtfDocument& Document() const { return FDocument; }

  bool ReadOnly = false;
  // Whether LoadFromString reads plain text instead of RTF.
  bool PlainText = false;
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle v);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v);

  // The first line shown, counted in wrapped lines; kept within
  // 0..MaxTopLine().
  int TopLine();
  void SetTopLine(int Value);
  // Lines after wrapping, over all paragraphs.
  int LineCount();
  // The smallest top line from which the rest of the text fits.
  int MaxTopLine();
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
  // How many times a paragraph has been laid out; painting must not add to it.
  int LayoutPasses() const { return FLayoutPasses; }

  // Client rectangles: the text area and the vertical scroll bar (empty
  // without one).
  TRect TextArea() const;
  TRect ScrollBarRect() const override;
  TScrollBarLayout ScrollBarLayout() { return FBar.Layout(); }

  // The pixel size of a run's font: the document's half-points at the font's
  // resolution (96 dots per inch: 12 points are 16 pixels).
  int PixelSizeOf(const TRtfCharFormat& Format) const;

  void WndProc(TMessage& Message) override;

 protected:
  void Paint() override;
  void KeyDown(int& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void FontChanged() override;

 private:
  struct TParagraphLayout;  // the text engine's layout of one paragraph
  struct TLineBox {
    int Paragraph;
    int Top;     // document pixels
    int Height;
  };

  void LinesChanged();
  // Plain: the paragraphs are in the box's own font, not in their formats.
  void SetDocument(TRtfDocument Document, bool Plain);
  void InvalidateLayout();
  void EnsureLayout();
  bool HasVerticalBar() const { return FScrollBars == ssVertical || FScrollBars == ssBoth; }
  void ScrollBy(int Lines);
  int ScrollPos() override { return TopLine(); }
  int ScrollMax() override { return MaxTopLine(); }
  int ScrollPage() override { return std::max(1, VisibleLineCount()); }
  void ScrollLines(int Delta) override { ScrollBy(Delta); }
  void ScrollPages(int Delta) override;
  void ScrollTo(int Pos) override { SetTopLine(Pos); }

  TStringList FLines;
  bool FSettingLines = false;  // the lines follow a loaded document
  TRtfDocument FDocument;
  bool FPlainDocument = false;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  TFormBorderStyle FBorderStyle = bsSingle;
  int FTopLine = 0;

  std::vector<std::unique_ptr<TParagraphLayout>> FLayouts;
  std::vector<TLineBox> FLineBoxes;
  bool FLayoutValid = false;
  int FLayoutWidth = -1;
  int FLayoutPasses = 0;

  TVerticalScrollBar FBar{*this, *this};
};
