#pragma once
// TScrollingText: what the library's text boxes (TMemo, TRichEdit) have in
// common. The box holds its text as a list of lines, draws an optional sunken
// border and, inside it, a text area with a vertical scroll bar at its right
// edge. The text scrolls by wrapped line: the first line shown is the top
// line. The box hands its mouse, wheel, timer and scrolling keys to the bar;
// how the lines are laid out, how many fit and how they are drawn is up to
// the derived box.

#include <string>

#include "gui/controls/form.h"
#include "gui/widgets/scroll_bar.h"
#include "gui/core/string_list.h"
#include "gui/controls/wincontrol.h"

class TScrollingText : public TCustomControl, private TScrollBarHost {
 public:
  ~TScrollingText() override;
  void DescribeAccessible(TAccessibleInfo& Info, int Part = 0) override;
  // The vertical scroll bar, while it shows.
  std::vector<int> AccessibleParts() override;

  // The box's own list; a change lays the text out again and repaints.
  TStringList& Lines() { return FLines; }
  const TStringList& Lines() const { return FLines; }

  bool ReadOnly = false;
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
  // How many times the text has been laid out; painting must not add to it.
  int LayoutPasses() const { return FLayoutPasses; }

  // The caret of a read-only box, a character offset into the text (its
  // lines joined by line feeds): the arrow, page, Home and End keys move it
  // by character, wrapped line and page, and the text scrolls to keep it in
  // view, so that a reader can go through the text line by line. It is
  // drawn only while the box has the focus.
  int CaretPos() const { return FCaret; }
  void SetCaretPos(int Value);
  // Where each wrapped line begins, as character offsets into the text.
  virtual std::vector<int> WrappedLineStarts() = 0;

  // Client rectangles: the text area and the vertical scroll bar (empty
  // without one).
  TRect TextArea() const;
  TRect ScrollBarRect() const override;
  TScrollBarLayout ScrollBarLayout() { return FBar.Layout(); }

  void WndProc(TMessage& Message) override;

 protected:
  explicit TScrollingText(TComponent* AOwner);

  // The smallest top line from which the rest of the text fits.
  virtual int MaxTopLine() = 0;
  // Called on every change of Lines().
  virtual void LinesChanged() = 0;
  // Draws the text in Area, the text area; the border is drawn before and the
  // scroll bar after.
  virtual void PaintText(TCanvas& Canvas, const TRect& Area) = 0;

  // The wrapped line that holds the caret (0 without text).
  int CaretLine();
  // Draws the caret, a line as high as Height at X, Y of the client area.
  void PaintCaret(TCanvas& Canvas, int X, int Y, int Height);

  // Replaces the lines with Text split at "\n", "\r\n" and "\r", and scrolls
  // back to the top.
  void SetLinesFromText(const std::string& Text);
  // The layout must be made again before it is used; repaints.
  void InvalidateLayout();
  void ScrollBy(int Lines);

  void Paint() override;
  // The scrolling keys go to the bar, which sets Key to 0 when it takes one.
  void KeyDown(int& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

  // What the scroll bar asks: positions are wrapped lines. A page is as many
  // lines as the derived box shows at once (ScrollPage).
  int ScrollPos() override { return TopLine(); }
  int ScrollMax() override { return MaxTopLine(); }
  void ScrollLines(int Delta) override { ScrollBy(Delta); }
  void ScrollPages(int Delta) override { ScrollBy(Delta * ScrollPage()); }
  void ScrollTo(int Pos) override { SetTopLine(Pos); }

  TStringList FLines;
  int FTopLine = 0;
  // The layout cache: whether it is current, and for which text area width.
  bool FLayoutValid = false;
  int FLayoutWidth = -1;
  int FLayoutPasses = 0;

 private:
  bool HasVerticalBar() const { return FScrollBars == ssVertical || FScrollBars == ssBoth; }
  // Moves the caret for a key of a read-only box; false for a key that is no caret key.
  bool MoveCaret(int Key, TShiftState Shift);
  void ShowCaretLine();
  int TextLength() const;

  int FCaret = 0;

  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  TFormBorderStyle FBorderStyle = bsSingle;

  TVerticalScrollBar FBar{*this, *this};
};
