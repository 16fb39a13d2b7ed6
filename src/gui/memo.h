#pragma once
// TMemo: a multi-line text box. Its lines are wrapped at the text area's width
// once per change of text, size or font; painting only draws the cached lines
// from the top line down. A vertical scroll bar on the right scrolls by line,
// by page and by dragging its thumb; the wheel and the keys scroll too.

#include <algorithm>
#include <string>
#include <vector>

#include "gui/custom_panel.h"
#include "gui/form.h"
#include "gui/scroll_bar.h"
#include "gui/string_list.h"

class TMemo : public TCustomControl, private TScrollBarHost {
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  std::string_view ClassName() const override { return "TMemo"; }

  // The memo's own list; changing it relays the text out and repaints.
  TStringList& Lines() { return FLines; }
  const TStringList& Lines() const { return FLines; }
  // The lines joined by "\n" (no line feed after the last one). SetText splits
  // at "\n", "\r\n" and "\r" and scrolls back to the top.
  std::string Text() const;
  void SetText(const std::string& Value);

  bool ReadOnly = false;
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v);

  // The first line shown, counted in wrapped lines; kept within
  // 0..LineCount() - VisibleLineCount().
  int TopLine();
  void SetTopLine(int Value);
  // Lines after wrapping.
  int LineCount();
  // Whole lines that fit in the text area.
  int VisibleLineCount() const;
  // The wrapped lines themselves.
  const std::string& WrappedLine(int Index);
  // How many times the text has been wrapped; painting must not add to it.
  int LayoutPasses() const { return FLayoutPasses; }

  // Client rectangles: the text area and the vertical scroll bar (empty
  // without one).
  TRect TextArea() const;
  TRect ScrollBarRect() const override;
  TScrollBarLayout ScrollBarLayout();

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
  struct TWrappedLine {
    std::string Text;
    int Width = 0;
  };

  void LinesChanged();
  void EnsureLayout();
  void WrapParagraph(const std::string& Paragraph, int Width);
  int LineHeight() const;
  bool HasVerticalBar() const { return FScrollBars == ssVertical || FScrollBars == ssBoth; }
  int MaxTopLine();
  void ScrollBy(int Lines);
  // What the scroll bar asks: positions are wrapped lines.
  int ScrollPos() override { return TopLine(); }
  int ScrollMax() override { return MaxTopLine(); }
  int ScrollPage() override { return std::max(1, VisibleLineCount()); }
  void ScrollLines(int Delta) override { ScrollBy(Delta); }
  void ScrollPages(int Delta) override { ScrollBy(Delta * ScrollPage()); }
  void ScrollTo(int Pos) override { SetTopLine(Pos); }
  void TypeText(const std::string& Utf8);

  TStringList FLines;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  TAlignment FAlignment = taLeftJustify;
  TFormBorderStyle FBorderStyle = bsSingle;
  int FTopLine = 0;

  std::vector<TWrappedLine> FWrapped;
  bool FLayoutValid = false;
  int FLayoutWidth = -1;
  int FLayoutPasses = 0;
  mutable int FLineHeight = 0;  // 0: not measured since the font changed

  TVerticalScrollBar FBar{*this, *this};
};
