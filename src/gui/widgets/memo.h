#pragma once
// TMemo: a multi-line text box. Its lines are wrapped at the text area's width
// once per change of text, size or font; painting only draws the cached lines
// from the top line down. A vertical scroll bar on the right scrolls by line,
// by page and by dragging its thumb; the wheel and the keys scroll too.

#include <algorithm>
#include <string>
#include <vector>

#include "gui/controls/custom_panel.h"  // TAlignment
#include "gui/widgets/scrolling_text.h"

class TMemo : public TScrollingText {
 public:
  explicit TMemo(TComponent* AOwner) : TScrollingText(AOwner) {}
  std::string_view ClassName() const override { return "TMemo"; }

  // The lines joined by "\n" (no line feed after the last one). SetText splits
  // at "\n", "\r\n" and "\r" and scrolls back to the top.
  std::string Text() const;
  void SetText(const std::string& Value) { SetLinesFromText(Value); }

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);

  // Lines after wrapping.
  int LineCount();
  // Whole lines that fit in the text area.
  int VisibleLineCount() const;
  // The wrapped lines themselves.
  const std::string& WrappedLine(int Index);
  std::vector<int> WrappedLineStarts() override;

 protected:
  void PaintText(TCanvas& Canvas, const TRect& Area) override;
  void KeyDown(int& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  void FontChanged() override;
  void LinesChanged() override { InvalidateLayout(); }
  int MaxTopLine() override;

 private:
  struct TWrappedLine {
    std::string Text;
    int Width = 0;
    // Where the line begins: in the text as a whole, in characters.
    int Start = 0;
  };

  void EnsureLayout();
  // Start: where the paragraph begins in the text as a whole, in characters.
  void WrapParagraph(const std::string& Paragraph, int Width, int Start);
  int LineHeight() const;
  int ScrollPage() override { return std::max(1, VisibleLineCount()); }
  void TypeText(const std::string& Utf8);

  TAlignment FAlignment = taLeftJustify;
  std::vector<TWrappedLine> FWrapped;
  mutable int FLineHeight = 0;  // 0: not measured since the font changed
};
