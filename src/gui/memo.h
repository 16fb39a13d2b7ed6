#pragma once
// TMemo: a multi-line text box. Its lines are wrapped at the text area's width
// once per change of text, size or font; painting only draws the cached lines
// from the top line down. A vertical scroll bar on the right scrolls by line,
// by page and by dragging its thumb; the wheel and the keys scroll too.

#include <string>
#include <vector>

#include "gui/custom_panel.h"
#include "gui/form.h"
#include "gui/string_list.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The vertical scroll bar's parts, in client coordinates of its control.
struct TScrollBarLayout {
  TRect Bar, UpArrow, DownArrow, Track;
  // Empty when the bar is disabled (everything fits) or too short for a thumb.
  TRect Thumb;
  bool Enabled = false;
};

// Where the parts of a vertical scroll bar lie in Bar for a position Pos in
// 0..Max, Page positions being visible at once.
TScrollBarLayout LayOutVerticalScrollBar(const TRect& Bar, int Pos, int Max, int Page);

class TMemo : public TCustomControl {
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
  TRect ScrollBarRect() const;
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
  enum TBarPart { bpNone, bpUpArrow, bpDownArrow, bpPageUp, bpPageDown, bpThumb };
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
  TBarPart PartAt(int X, int Y);
  // One step of the pressed part; false when the part has nothing left to do.
  bool StepPressedPart();
  void StopRepeat();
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

  TBarPart FPressedPart = bpNone;
  bool FPressedInside = false;
  int FDragOffset = 0;
  TPoint FLastMouse;
  bool FRepeating = false;
  int FWheelRest = 0;
};
